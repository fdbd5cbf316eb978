#include "textdata/wildcard.h"

#include <algorithm>

#include "platform/text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Code of the character at pos: a double-byte character is lead * 256 + trail.
unsigned CharCode(std::string_view text, size_t pos, size_t len) {
  unsigned code = static_cast<unsigned char>(text[pos]);
  if (len == 2) code = code * 256 + static_cast<unsigned char>(text[pos + 1]);
  return code;
}

int CharCount(std::string_view text) {
  int n = 0;
  for (size_t p = 0; p < text.size(); p += CharLen(text, p)) ++n;
  return n;
}

[[noreturn]] void ThrowBadBracketEscape() {
  throw ETextError("ワイルドカードの[ ]中で\\記号を使うときは、\\t,\\nしか許されていません。");
}

// The word list of "[=...]" is tried in this order: for each i, the first of
// the shortest words after position i (or the word at i when none follows)
// is moved to the front.
void OrderWords(std::vector<std::string>& words) {
  const size_t n = words.size();
  for (size_t i = 0; i < n; ++i) {
    size_t pick = i;
    if (i + 1 < n) {
      pick = i + 1;
      int best = CharCount(words[pick]);
      for (size_t j = i + 2; j < n; ++j) {
        int len = CharCount(words[j]);
        if (len < best) {
          best = len;
          pick = j;
        }
      }
    }
    std::rotate(words.begin(), words.begin() + pick, words.begin() + pick + 1);
  }
}

// Reads a bracket; pos is just after "[" and ends after "]" (or at the end).
TWSeq ReadBracket(std::string_view src, size_t& pos) {
  TWSeq node;
  node.kind = TWSeq::kKakko;
  if (pos < src.size() && src[pos] == '!') {
    node.negate = true;
    ++pos;
  }
  if (pos < src.size()) {
    switch (src[pos]) {
      case '*': node.mode = 1; ++pos; break;
      case '+': node.mode = 2; ++pos; break;
      case '=': node.mode = 3; ++pos; break;
      default: break;
    }
  }
  if (node.mode == 3) {
    std::string word;
    while (pos < src.size() && src[pos] != ']') {
      size_t len = CharLen(src, pos);
      if (src[pos] == '|') {
        node.words.push_back(word);
        word.clear();
      } else {
        word.append(src.substr(pos, len));
      }
      pos += len;
    }
    node.words.push_back(word);
    if (pos < src.size()) ++pos;
    OrderWords(node.words);
    return node;
  }
  while (pos < src.size() && src[pos] != ']') {
    if (src[pos] == '\\') {
      ++pos;
      if (pos >= src.size()) ThrowBadBracketEscape();
      if (src[pos] == 'n') {
        node.ranges.emplace_back(10, 13);
      } else if (src[pos] == 't') {
        node.ranges.emplace_back(9, 9);
      } else {
        ThrowBadBracketEscape();
      }
      ++pos;
      continue;
    }
    size_t len = CharLen(src, pos);
    unsigned low = CharCode(src, pos, len);
    pos += len;
    unsigned high = low;
    // "a-z" is a range; a "-" before "]", "\" or the end is a character.
    if (pos + 1 < src.size() && src[pos] == '-' && src[pos + 1] != ']' && src[pos + 1] != '\\') {
      ++pos;
      size_t len2 = CharLen(src, pos);
      high = CharCode(src, pos, len2);
      pos += len2;
      if (high < low) std::swap(low, high);
    }
    node.ranges.emplace_back(low, high);
  }
  if (pos < src.size()) ++pos;
  return node;
}

TWSeq Simple(TWSeq::Kind kind) {
  TWSeq node;
  node.kind = kind;
  return node;
}

TWSeq Literal(std::string_view ch) {
  TWSeq node;
  node.kind = TWSeq::kChar;
  node.text.assign(ch);
  return node;
}

// Number of text elements (characters) that spell the word starting at pos,
// or npos when the text there is not the word.
size_t WordAt(std::string_view text, size_t pos, const std::string& word) {
  size_t wp = 0;
  size_t tp = pos;
  while (wp < word.size()) {
    if (tp >= text.size()) return std::string_view::npos;
    size_t wl = CharLen(word, wp);
    size_t tl = CharLen(text, tp);
    if (wl != tl || text.compare(tp, tl, std::string_view(word).substr(wp, wl)) != 0) return std::string_view::npos;
    wp += wl;
    tp += tl;
  }
  return tp - pos;
}

// Backtracking matcher over the compiled elements. Positions are byte offsets
// into the text; in head mode a "?" may step past the end, which the later
// elements then see as "no character".
class Matcher {
 public:
  Matcher(const std::vector<TWSeq>& nodes, std::string_view text, bool head)
      : nodes_(nodes), text_(text), head_(head) {}

  bool Run(size_t& end) {
    size_t pi = 0;
    size_t ti = 0;
    for (;;) {
      bool ok;
      if (pi == nodes_.size()) {
        if (head_ || ti == text_.size()) {
          end = ti;
          return true;
        }
        ok = false;
      } else {
        ok = Step(pi, ti);
      }
      if (!ok && !Resume(pi, ti)) return false;
    }
  }

  // Pickups of the successful run, as byte ranges.
  std::vector<std::string> Pickups() const {
    std::vector<std::string> out;
    for (auto [from, to] : picks_) {
      from = std::min(from, text_.size());
      to = std::min(to, text_.size());
      out.emplace_back(from < to ? text_.substr(from, to - from) : std::string_view());
    }
    return out;
  }

 private:
  struct Frame {
    size_t node;       // the choice element
    size_t base;       // text position at the choice
    size_t next;       // star: 1 once stopping at base was tried; word list: next word
    size_t picks;      // pickup state to restore
    size_t openStart;
    bool open;
  };

  size_t Next(size_t ti) const { return ti < text_.size() ? ti + CharLen(text_, ti) : ti + 1; }

  // First visit of a choice state? (A state that failed once fails again:
  // what follows does not depend on how it was reached.) One bit per text
  // position, for each choice element that is reached.
  bool FirstVisit(size_t pi, size_t ti) {
    if (ti > text_.size()) return true;  // only in head mode, where the star gives up at once
    if (slot_.empty()) {
      slot_.assign(nodes_.size(), -1);
      int k = 0;
      for (size_t i = 0; i < nodes_.size(); ++i) {
        const TWSeq& n = nodes_[i];
        if (n.kind == TWSeq::kAsterisk || (n.kind == TWSeq::kKakko && n.mode == 3)) slot_[i] = k++;
      }
      visited_.resize(static_cast<size_t>(k));
    }
    std::vector<bool>& bits = visited_[static_cast<size_t>(slot_[pi])];
    if (bits.empty()) bits.assign(text_.size() + 1, false);
    if (bits[ti]) return false;
    bits[ti] = true;
    return true;
  }

  void PushChoice(size_t pi, size_t ti) {
    stack_.push_back(Frame{pi, ti, 0, picks_.size(), openStart_, open_});
  }

  // Takes the next alternative of the innermost choice that has one.
  bool Resume(size_t& pi, size_t& ti) {
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      picks_.resize(f.picks);
      openStart_ = f.openStart;
      open_ = f.open;
      const TWSeq& node = nodes_[f.node];
      if (node.kind == TWSeq::kAsterisk) {
        // A star at base either stops here (the shortest run first) or
        // takes one more character, which is the star's state at the next
        // position, tried once only.
        if (f.next == 0) {
          f.next = 1;
          ti = f.base;
          pi = f.node + 1;
          return true;
        }
        size_t nt = Next(f.base);
        if (nt <= text_.size() && FirstVisit(f.node, nt)) {
          f.base = nt;
          f.next = 1;
          ti = nt;
          pi = f.node + 1;
          return true;
        }
      } else {
        while (f.next < node.words.size()) {
          size_t len = WordAt(text_, f.base, node.words[f.next++]);
          if (len != std::string_view::npos) {
            ti = f.base + len;
            pi = f.node + 1;
            return true;
          }
        }
      }
      stack_.pop_back();
    }
    return false;
  }

  // Applies the element at pi; false when it does not match here.
  bool Step(size_t& pi, size_t& ti) {
    const TWSeq& node = nodes_[pi];
    const size_t size = text_.size();
    switch (node.kind) {
      case TWSeq::kChar: {
        if (ti >= size) return false;
        size_t len = CharLen(text_, ti);
        if (text_.compare(ti, len, node.text) != 0) return false;
        ti += len;
        ++pi;
        return true;
      }
      case TWSeq::kQuestion:
        if (ti >= size && !head_) return false;
        ti = Next(ti);
        ++pi;
        return true;
      case TWSeq::kNumber:
        if (ti >= size || text_[ti] < '0' || text_[ti] > '9') return false;
        ti = Next(ti);
        ++pi;
        return true;
      case TWSeq::kPickupFrom:
        openStart_ = ti;
        open_ = true;
        ++pi;
        return true;
      case TWSeq::kPickupTo:
        if (open_ && head_) picks_.emplace_back(openStart_, ti);
        ++pi;
        return true;
      case TWSeq::kAsterisk: {
        // Last element, or only ")" after it: the run takes the rest of the
        // text.
        if (pi + 1 == nodes_.size() ||
            (pi + 2 == nodes_.size() && nodes_[pi + 1].kind == TWSeq::kPickupTo)) {
          ti = size;
          ++pi;
          return true;
        }
        if (ti > size || !FirstVisit(pi, ti)) return false;
        PushChoice(pi, ti);
        return Resume(pi, ti);
      }
      case TWSeq::kKakko:
        return StepBracket(node, pi, ti);
    }
    return false;
  }

  bool StepBracket(const TWSeq& node, size_t& pi, size_t& ti) {
    const size_t size = text_.size();
    if (node.mode == 0) {
      if (ti >= size) return false;
      size_t len = CharLen(text_, ti);
      if (node.InClass(CharCode(text_, ti, len)) == node.negate) return false;
      ti += len;
      ++pi;
      return true;
    }
    if (node.mode == 3) {
      if (head_) {
        for (const std::string& word : node.words) {
          size_t len = WordAt(text_, ti, word);
          if (len != std::string_view::npos) {
            ti += len;
            ++pi;
            return true;
          }
        }
        return false;
      }
      if (!FirstVisit(pi, ti)) return false;
      PushChoice(pi, ti);
      return Resume(pi, ti);
    }
    // "[*...]" and "[+...]": class characters up to the stop character.
    size_t count = 0;
    while (ti < size) {
      size_t len = CharLen(text_, ti);
      if (!node.text.empty() && text_.compare(ti, len, node.text) == 0) break;
      if (node.InClass(CharCode(text_, ti, len)) == node.negate) break;
      ti += len;
      ++count;
    }
    if (node.mode == 2 && count == 0) return false;
    ++pi;
    return true;
  }

  const std::vector<TWSeq>& nodes_;
  std::string_view text_;
  bool head_;
  std::vector<Frame> stack_;
  std::vector<int> slot_;
  std::vector<std::vector<bool>> visited_;
  std::vector<std::pair<size_t, size_t>> picks_;
  size_t openStart_ = 0;
  bool open_ = false;
};

// The shared greedy scan over compiled elements, for every pattern without a
// word list ("[=...]" gives a choice of ends that a later start does not
// keep in order, so those patterns take the search above). It gives what the
// search gives: the shortest run for each "*", the first way that works.
class GreedyMatcher {
 public:
  GreedyMatcher(const std::vector<TWSeq>& nodes, std::string_view text, bool head)
      : nodes_(nodes), text_(text), head_(head) {}

  bool Run(size_t& end) {
    end = GreedyWildScan(*this, text_.size(), !head_);
    return end != std::string_view::npos;
  }

  std::vector<std::string> Pickups() const {
    std::vector<std::string> out;
    for (auto [from, to] : picks_) {
      from = std::min(from, text_.size());
      to = std::min(to, text_.size());
      out.emplace_back(from < to ? text_.substr(from, to - from) : std::string_view());
    }
    return out;
  }

  size_t Elements() const { return nodes_.size(); }

  // A "*" that is last, or has only ")" after it, takes the rest of the text
  // in one step; one past the end of the text (in head mode, after a "?")
  // has nothing to take.
  bool IsStar(size_t j, size_t i) const { return nodes_[j].kind == TWSeq::kAsterisk && !FinalStar(j) && i <= text_.size(); }

  size_t Advance(size_t i) const { return i + CharLen(text_, i); }

  void Mark() {
    markPicks_ = picks_.size();
    markOpenStart_ = openStart_;
    markOpen_ = open_;
  }

  void Rewind() {
    picks_.resize(markPicks_);
    openStart_ = markOpenStart_;
    open_ = markOpen_;
  }

  size_t Step(size_t j, size_t ti) {
    constexpr size_t kNo = std::string_view::npos;
    const TWSeq& node = nodes_[j];
    const size_t size = text_.size();
    switch (node.kind) {
      case TWSeq::kChar: {
        if (ti >= size) return kNo;
        const size_t len = CharLen(text_, ti);
        return text_.compare(ti, len, node.text) == 0 ? ti + len : kNo;
      }
      case TWSeq::kQuestion:
        if (ti >= size) return head_ ? ti + 1 : kNo;
        return ti + CharLen(text_, ti);
      case TWSeq::kNumber:
        if (ti >= size || text_[ti] < '0' || text_[ti] > '9') return kNo;
        return ti + 1;
      case TWSeq::kPickupFrom:
        openStart_ = ti;
        open_ = true;
        return ti;
      case TWSeq::kPickupTo:
        if (open_ && head_) picks_.emplace_back(openStart_, ti);
        return ti;
      case TWSeq::kAsterisk:
        return FinalStar(j) ? size : kNo;
      case TWSeq::kKakko:
        break;
    }
    if (node.mode == 0) {
      if (ti >= size) return kNo;
      const size_t len = CharLen(text_, ti);
      return node.InClass(CharCode(text_, ti, len)) == node.negate ? kNo : ti + len;
    }
    // "[*...]" and "[+...]": class characters up to the stop character.
    size_t count = 0;
    while (ti < size) {
      const size_t len = CharLen(text_, ti);
      if (!node.text.empty() && text_.compare(ti, len, node.text) == 0) break;
      if (node.InClass(CharCode(text_, ti, len)) == node.negate) break;
      ti += len;
      ++count;
    }
    return node.mode == 2 && count == 0 ? kNo : ti;
  }

 private:
  bool FinalStar(size_t j) const {
    return j + 1 == nodes_.size() || (j + 2 == nodes_.size() && nodes_[j + 1].kind == TWSeq::kPickupTo);
  }

  const std::vector<TWSeq>& nodes_;
  std::string_view text_;
  bool head_;
  std::vector<std::pair<size_t, size_t>> picks_;
  size_t openStart_ = 0;
  bool open_ = false;
  size_t markPicks_ = 0;
  size_t markOpenStart_ = 0;
  bool markOpen_ = false;
};

bool HasWordList(const std::vector<TWSeq>& nodes) {
  return std::any_of(nodes.begin(), nodes.end(), [](const TWSeq& n) { return n.kind == TWSeq::kKakko && n.mode == 3; });
}

}  // namespace

bool TWSeq::InClass(unsigned code) const {
  for (const auto& [low, high] : ranges) {
    if (code >= low && code <= high) return true;
  }
  return false;
}

void TWString::Compile(std::string_view src) {
  nodes_.clear();
  size_t pos = 0;
  while (pos < src.size()) {
    char c = src[pos];
    size_t len = CharLen(src, pos);
    if (len == 2) {
      nodes_.push_back(Literal(src.substr(pos, 2)));
      pos += 2;
      continue;
    }
    ++pos;
    switch (c) {
      case '*': nodes_.push_back(Simple(TWSeq::kAsterisk)); break;
      case '?': nodes_.push_back(Simple(TWSeq::kQuestion)); break;
      case '#': nodes_.push_back(Simple(TWSeq::kNumber)); break;
      case '(': nodes_.push_back(Simple(TWSeq::kPickupFrom)); break;
      case ')': nodes_.push_back(Simple(TWSeq::kPickupTo)); break;
      case '[': nodes_.push_back(ReadBracket(src, pos)); break;
      case '\\':
        if (pos >= src.size()) {
          nodes_.push_back(Literal("\\"));
        } else if (src[pos] == 'n') {
          nodes_.push_back(Literal("\r"));
          nodes_.push_back(Literal("\n"));
          ++pos;
        } else if (src[pos] == 't') {
          nodes_.push_back(Literal("\t"));
          ++pos;
        } else {
          size_t l = CharLen(src, pos);
          nodes_.push_back(Literal(src.substr(pos, l)));
          pos += l;
        }
        break;
      default: nodes_.push_back(Literal(src.substr(pos - 1, 1))); break;
    }
  }
  // A run bracket stops at the literal character after it ("(" and ")" are
  // looked through); any other wildcard there cannot be told apart from the
  // run.
  for (size_t i = 0; i < nodes_.size(); ++i) {
    TWSeq& node = nodes_[i];
    if (node.kind != TWSeq::kKakko || (node.mode != 1 && node.mode != 2)) continue;
    size_t j = i + 1;
    while (j < nodes_.size() && (nodes_[j].kind == TWSeq::kPickupFrom || nodes_[j].kind == TWSeq::kPickupTo)) ++j;
    if (j == nodes_.size()) continue;
    if (nodes_[j].kind != TWSeq::kChar) {
      throw ETextError("ワイルドカード[*...]に続けてワイルドカードを書くことは出来ません。");
    }
    node.text = nodes_[j].text;
  }
}

bool TWString::Match(std::string_view text) const {
  size_t end = 0;
  if (!HasWordList(nodes_)) return GreedyMatcher(nodes_, text, false).Run(end);
  Matcher m(nodes_, text, false);
  return m.Run(end);
}

bool TWString::MatchHead(std::string_view text, size_t& headLength, std::vector<std::string>* pickups) const {
  size_t end = 0;
  if (!HasWordList(nodes_)) {
    GreedyMatcher m(nodes_, text, true);
    if (!m.Run(end)) return false;
    headLength = std::min(end, text.size());
    if (pickups) *pickups = m.Pickups();
    return true;
  }
  Matcher m(nodes_, text, true);
  if (!m.Run(end)) return false;
  headLength = std::min(end, text.size());
  if (pickups) *pickups = m.Pickups();
  return true;
}

bool WildMatch(std::string_view text, std::string_view pattern) { return TWString(pattern).Match(text); }

std::string WildMatchCut(std::string_view pattern, std::string& text, std::vector<std::string>* pickups) {
  TWString compiled(pattern);
  size_t head = 0;
  std::vector<std::string> found;
  if (!compiled.MatchHead(text, head, &found)) return std::string();
  std::string matched = text.substr(0, head);
  text.erase(0, head);
  if (pickups) *pickups = std::move(found);
  return matched;
}

namespace {

// The characters of a text as Unicode code points (so the NEC and IBM forms
// of one character are equal), ASCII letters upper-cased.
std::vector<char32_t> MaskUnits(std::string_view text) {
  std::vector<char32_t> units;
  units.reserve(text.size());
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::string utf8 = ascii ? std::string() : platform::Cp932ToUtf8(text);
  std::string_view s = ascii ? text : std::string_view(utf8);
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    if (cp >= 'a' && cp <= 'z') cp -= 'a' - 'A';
    units.push_back(cp);
    i += len;
  }
  return units;
}

}  // namespace

bool MatchesMask(std::string_view text, std::string_view mask) {
  // Units compared one by one; "?" also matches the end of the text.
  struct Units {
    const std::vector<char32_t> t, m;
    size_t Elements() const { return m.size(); }
    bool IsStar(size_t j, size_t) const { return m[j] == '*'; }
    size_t Step(size_t j, size_t i) const {
      if (m[j] == '?') return i + 1;
      return i < t.size() && m[j] == t[i] ? i + 1 : std::string_view::npos;
    }
    size_t Advance(size_t i) const { return i + 1; }
    void Mark() {}
    void Rewind() {}
  } units{MaskUnits(text), MaskUnits(mask)};
  return GreedyWildScan(units, units.t.size(), true) != std::string_view::npos;
}

bool HasWildcardChars(std::string_view text) {
  for (size_t p = 0; p < text.size(); p += CharLen(text, p)) {
    char c = text[p];
    if (c == '*' || c == '?' || c == '[') return true;
  }
  return false;
}

}  // namespace pino
