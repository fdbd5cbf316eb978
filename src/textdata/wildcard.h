// Wildcard patterns over Shift_JIS text.
//
// Pattern syntax: "*" any run of characters, "?" one character, "#" one
// digit, "(" and ")" mark a pickup, "[...]" a character class ("[!...]"
// negated; "[*...]" zero or more, "[+...]" one or more of the class up to the
// literal character that follows the bracket; "[=a|b]" one of the words),
// "\n" CR LF, "\t" TAB, "\" before any other character makes it literal.
// Every character of the text is one literal element: a text may hold "*",
// "[" or "\" freely.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pino {

// One element of a compiled pattern.
struct TWSeq {
  enum Kind : unsigned char { kChar, kQuestion, kAsterisk, kNumber, kPickupFrom, kPickupTo, kKakko };
  Kind kind = kChar;
  // kChar: the character (one or two bytes). kKakko in modes 1 and 2: the
  // character that ends the run (empty when nothing follows the bracket).
  std::string text;
  // kKakko only.
  bool negate = false;
  unsigned char mode = 0;  // 0 one character, 1 "*", 2 "+", 3 "=" word list
  std::vector<std::pair<unsigned, unsigned>> ranges;  // character codes, low <= high
  std::vector<std::string> words;                     // mode 3, in trial order

  bool InClass(unsigned code) const;
};

// A compiled pattern. Compile once, match many texts.
class TWString {
 public:
  TWString() = default;
  explicit TWString(std::string_view pattern) { Compile(pattern); }

  // Builds the elements. Raises ETextError for a bad escape inside brackets
  // and for a wildcard right after a "[*...]" or "[+...]" bracket.
  void Compile(std::string_view pattern);

  // True when the pattern matches the whole text (every way of spreading the
  // "*" runs and word choices is tried).
  bool Match(std::string_view text) const;

  // Matches at the head of the text: each "*" takes the shortest run that
  // lets the rest of the pattern match, and the first word of a "[=...]" list
  // that fits is kept. On success returns true, sets headLength (bytes of the
  // text matched) and, when given, the pickups in pattern order.
  bool MatchHead(std::string_view text, size_t& headLength, std::vector<std::string>* pickups) const;

  const std::vector<TWSeq>& Nodes() const { return nodes_; }

 private:
  std::vector<TWSeq> nodes_;
};

// The scan every wildcard matcher here shares (patterns, table-condition
// masks, file masks): elements are taken in order; a "*" keeps the one point
// to go back to (the last "*" met and the text position it has reached), and
// a mismatch sends the scan back there with that "*" taking one character
// more. An earlier "*" is never taken up again: every other element moves on
// from a later start to a later (or the same) end, so a later start for the
// last "*" can only narrow what follows it. A text is scanned about once per
// "*" rather than once per way of spreading the runs.
//
// `m` provides:
//   size_t Elements()            the pattern's element count
//   bool IsStar(j, i)            element j is a "*" that may stand at i
//   size_t Step(j, i)            element j applied at i: the next position,
//                                or npos when it does not match there
//   size_t Advance(i)            one character on from i (i < textSize)
//   void Mark() / void Rewind()  state to keep at a "*" and to restore on
//                                going back to it
// Returns the text position where the pattern ended, or npos. With
// `wholeText` the pattern must end at or past textSize.
template <class M>
size_t GreedyWildScan(M& m, size_t textSize, bool wholeText) {
  constexpr size_t npos = std::string_view::npos;
  const size_t n = m.Elements();
  size_t i = 0, j = 0;
  size_t star = npos, mark = 0;
  for (;;) {
    if (j == n) {
      if (!wholeText || i >= textSize) return i;
    } else if (m.IsStar(j, i)) {
      star = j++;
      mark = i;
      m.Mark();
      continue;
    } else {
      const size_t next = m.Step(j, i);
      if (next != npos) {
        i = next;
        ++j;
        continue;
      }
    }
    if (star == npos || mark >= textSize) return npos;
    mark = m.Advance(mark);
    i = mark;
    j = star + 1;
    m.Rewind();
  }
}

// True when the pattern matches the whole text.
bool WildMatch(std::string_view text, std::string_view pattern);

// When the pattern matches at the head of the text, returns the matched head,
// leaves the rest in text and puts the pickups into the list (when given);
// otherwise returns an empty text and leaves text and list alone.
std::string WildMatchCut(std::string_view pattern, std::string& text, std::vector<std::string>* pickups);

// The small glob of the table conditions: "*" any run, "?" one character (or
// the end of the text), ASCII letters compared without case.
bool MatchesMask(std::string_view text, std::string_view mask);

// True when the text holds "*", "?" or "[" as a character of its own (not a
// trail byte): the text is then meant as a pattern.
bool HasWildcardChars(std::string_view text);

}  // namespace pino
