// Regular expressions over Shift_JIS text, in Perl's notation:
//   m/regex/opts       match (any non-alphanumeric ASCII delimiter)
//   s/regex/text/opts  substitution
//   tr/list/list/opts  character translation
// Options: g (every match), i (ASCII letters ignore case), m (^ and $ at
// every line), s ("." takes line breaks too), x (blanks and # comments in the
// regex are ignored), k (accepted; matching is always by Shift_JIS
// character); tr takes c (complement), d (delete) and s (squeeze).
//
// Matching is by character: a match never starts on the trail byte of a
// double-byte character, "." takes a whole double-byte character, and class
// ranges compare Shift_JIS codes. The engine is Oniguruma; compiled patterns
// are kept by their text in a small cache.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pino {

// A bad pattern or a result index out of range; the message is the reason
// the command reports.
class EBRegExpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One operation at a time; the results of the last one stay readable.
class TBRegExp {
 public:
  // First match of an m/…/ pattern. Results: the whole match, then each group.
  bool Match(std::string_view pattern, std::string_view target);
  // s/…/…/: replaces in `target`; true when something was replaced. Results:
  // the first match and its groups.
  bool Subst(std::string_view pattern, std::string& target);
  // tr/…/…/: translates `target` in place; true when a character was found.
  // Leaves no results.
  bool Trans(std::string_view pattern, std::string& target);
  // Splits at the matches of an m/…/ pattern into at most `limit` items (the
  // last holds the rest; 0 or less: no limit). Results: the items.
  bool Split(std::string_view pattern, std::string_view target, int limit);

  // Match or substitution: groups + 1; split: items; otherwise 0.
  int ResultCount() const { return static_cast<int>(spans_.size()); }
  // The index-th group (0 the whole match) or split item; raises
  // "index out of range" outside 0 … ResultCount() - 1.
  std::string ResultText(int index) const;
  // Every group or item, each followed by CR LF.
  std::string GetResultText() const;

 private:
  void KeepGroups(std::string_view target, std::vector<std::pair<size_t, size_t>> spans);

  std::string text_;  // the text the spans point into
  std::vector<std::pair<size_t, size_t>> spans_;  // start, end; npos: an unset group
};

// A plain pattern as the match and split commands take it: returned as is
// when it already is m/…/ ("m" then a delimiter that is not a letter, digit
// or blank), else wrapped as m/…/ with each unescaped "/" escaped.
std::string WrapMatchPattern(std::string_view pattern);

}  // namespace pino
