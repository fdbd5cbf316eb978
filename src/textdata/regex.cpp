#include "textdata/regex.h"

#include <algorithm>
#include <array>
#include <list>
#include <memory>
#include <unordered_map>

#include "textdata/onig_library.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

constexpr size_t kUnset = std::string::npos;

bool IsAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A delimiter: printable ASCII that is not a letter, digit, blank or "\".
bool IsDelimiter(unsigned char c) { return c > ' ' && c < 0x7F && !IsAsciiAlnum(c) && c != '\\'; }

bool IsRegexMeta(char c) { return std::string_view(".*+?()[]{}|^$").find(c) != std::string_view::npos; }

// The pattern taken apart.
struct TParsed {
  char op = 'm';  // 'm', 's' or 't' (tr)
  std::string regex;        // m, s: the regex; t: the search list
  std::string replacement;  // s: the replacement; t: the replacement list
  bool global = false, ignoreCase = false, multiLine = false, singleLine = false, extended = false;
  bool complement = false, deleteFound = false, squeeze = false;
};

// Reads one part up to the unescaped delimiter; `pos` ends after it. In a
// regex an escaped delimiter loses its "\" unless it is a regex operator
// (then "\" keeps it literal); in other parts it always does. Every other
// escape is kept for the part's own reader.
bool ReadPart(std::string_view text, size_t& pos, char delim, bool isRegex, std::string& out) {
  while (pos < text.size()) {
    const size_t len = CharLen(text, pos);
    if (len == 1 && text[pos] == delim) {
      ++pos;
      return true;
    }
    if (len == 1 && text[pos] == '\\' && pos + 1 < text.size()) {
      if (text[pos + 1] == delim) {
        if (isRegex && IsRegexMeta(delim)) out += '\\';
        out += delim;
        pos += 2;
        continue;
      }
      const size_t next = CharLen(text, pos + 1);
      out.append(text.substr(pos, 1 + next));
      pos += 1 + next;
      continue;
    }
    out.append(text.substr(pos, len));
    pos += len;
  }
  return false;
}

TParsed ParsePattern(std::string_view text) {
  TParsed p;
  size_t pos = 0;
  if (text.size() >= 2 && text[0] == 'm' && IsDelimiter(text[1])) {
    p.op = 'm';
    pos = 1;
  } else if (text.size() >= 2 && text[0] == 's' && IsDelimiter(text[1])) {
    p.op = 's';
    pos = 1;
  } else if (text.size() >= 3 && text[0] == 't' && text[1] == 'r' && IsDelimiter(text[2])) {
    p.op = 't';
    pos = 2;
  } else {
    throw EBRegExpError("正規表現は m/…/、s/…/…/、tr/…/…/ のどれかの形で書いてください。");
  }
  const char delim = text[pos++];
  if (!ReadPart(text, pos, delim, p.op != 't', p.regex))
    throw EBRegExpError("正規表現の最後に区切り文字がありません。");
  if (p.op != 'm' && !ReadPart(text, pos, delim, false, p.replacement))
    throw EBRegExpError("正規表現の最後に区切り文字がありません。");
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    const bool regexOp = p.op != 't';
    if (c == 'k') continue;
    if (regexOp && c == 'g') p.global = true;
    else if (regexOp && c == 'i') p.ignoreCase = true;
    else if (regexOp && c == 'm') p.multiLine = true;
    else if (regexOp && c == 's') p.singleLine = true;
    else if (regexOp && c == 'x') p.extended = true;
    else if (!regexOp && c == 'c') p.complement = true;
    else if (!regexOp && c == 'd') p.deleteFound = true;
    else if (!regexOp && c == 's') p.squeeze = true;
    else
      throw EBRegExpError("正規表現のオプション\"" + std::string(text.substr(pos, CharLen(text, pos))) +
                          "\"は使えません。");
  }
  return p;
}

void InitOniguruma() {
  static const bool done = [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_SJIS};
    onig_initialize(encodings, 1);
    return true;
  }();
  (void)done;
}

// A compiled regex with its parsed pattern.
struct TCompiled {
  TParsed parsed;
  regex_t* reg = nullptr;
  int groups = 0;
  TCompiled() = default;
  TCompiled(const TCompiled&) = delete;
  TCompiled& operator=(const TCompiled&) = delete;
  ~TCompiled() {
    if (reg) onig_free(reg);
  }
};

std::string OnigMessage(int code, OnigErrorInfo* info) {
  UChar buf[ONIG_MAX_ERROR_MESSAGE_LEN];
  const int n = onig_error_code_to_str(buf, code, info);
  return std::string(reinterpret_cast<const char*>(buf), n > 0 ? static_cast<size_t>(n) : 0);
}

std::shared_ptr<TCompiled> Compile(TParsed parsed) {
  InitOniguruma();
  auto c = std::make_shared<TCompiled>();
  OnigOptionType options = ONIG_OPTION_CAPTURE_GROUP;
  if (parsed.ignoreCase) options |= ONIG_OPTION_IGNORECASE | ONIG_OPTION_IGNORECASE_IS_ASCII;
  if (parsed.multiLine) options |= ONIG_OPTION_NEGATE_SINGLELINE;
  if (parsed.singleLine) options |= ONIG_OPTION_MULTILINE;
  if (parsed.extended) options |= ONIG_OPTION_EXTEND;
  const auto* begin = reinterpret_cast<const UChar*>(parsed.regex.data());
  OnigErrorInfo info{};
  const int r = onig_new(&c->reg, begin, begin + parsed.regex.size(), options, ONIG_ENCODING_SJIS,
                         ONIG_SYNTAX_PERL, &info);
  if (r != ONIG_NORMAL) {
    c->reg = nullptr;
    throw EBRegExpError(OnigMessage(r, &info));
  }
  c->groups = onig_number_of_captures(c->reg);
  c->parsed = std::move(parsed);
  return c;
}

// Compiled patterns by their text; the least recently used goes first.
class TRegexCache {
 public:
  // The compiled m/…/ (op 'm') or s/…/…/ (op 's') pattern.
  std::shared_ptr<TCompiled> Get(std::string_view pattern, char op) {
    const std::string key(pattern);
    if (auto it = index_.find(key); it != index_.end()) {
      CheckOp(it->second->second->parsed, op);
      order_.splice(order_.begin(), order_, it->second);
      return it->second->second;
    }
    TParsed parsed = ParsePattern(pattern);
    CheckOp(parsed, op);
    auto compiled = Compile(std::move(parsed));
    order_.emplace_front(key, compiled);
    index_[key] = order_.begin();
    if (order_.size() > kCapacity) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return compiled;
  }

 private:
  static void CheckOp(const TParsed& parsed, char op) {
    if (parsed.op == op) return;
    throw EBRegExpError(op == 's' ? "置換の正規表現は s/…/…/ の形で書いてください。"
                                  : "正規表現は m/…/ の形で書いてください。");
  }
  static constexpr size_t kCapacity = 64;
  using Entry = std::pair<std::string, std::shared_ptr<TCompiled>>;
  std::list<Entry> order_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

TRegexCache& Cache() {
  static TRegexCache cache;
  return cache;
}

std::shared_ptr<TCompiled> CompiledFor(std::string_view pattern, char op) { return Cache().Get(pattern, op); }

// Character boundaries of one text, asked in rising order: a match must start
// on one.
class TBoundaries {
 public:
  explicit TBoundaries(std::string_view text) : text_(text) {}
  // Moves up to `pos`; true when `pos` is a boundary.
  bool IsBoundary(size_t pos) {
    while (at_ < pos) at_ += CharLen(text_, at_);
    return at_ == pos;
  }
  // The first boundary after `pos`.
  size_t NextAfter(size_t pos) {
    if (IsBoundary(pos)) return pos < text_.size() ? pos + CharLen(text_, pos) : pos + 1;
    return at_;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// One search over a text with a region of its own.
class TSearcher {
 public:
  TSearcher(const TCompiled& c, std::string_view text)
      : c_(c), text_(text), bounds_(text), region_(onig_region_new()) {}
  ~TSearcher() { onig_region_free(region_, 1); }
  TSearcher(const TSearcher&) = delete;
  TSearcher& operator=(const TSearcher&) = delete;

  // The first match that starts on a character boundary at or after `from`
  // (itself a boundary).
  bool Find(size_t from) {
    const auto* str = reinterpret_cast<const UChar*>(text_.data());
    const UChar* end = str + text_.size();
    while (from <= text_.size()) {
      const int r = onig_search(c_.reg, str, end, str + from, end, region_, ONIG_OPTION_NONE);
      if (r == ONIG_MISMATCH) return false;
      if (r < 0) throw EBRegExpError(OnigMessage(r, nullptr));
      const size_t at = static_cast<size_t>(r);
      if (bounds_.IsBoundary(at)) return true;
      from = bounds_.NextAfter(at);
    }
    return false;
  }
  size_t Begin(int group) const { return region_->beg[group] < 0 ? kUnset : static_cast<size_t>(region_->beg[group]); }
  size_t End(int group) const { return region_->end[group] < 0 ? kUnset : static_cast<size_t>(region_->end[group]); }
  int Groups() const { return c_.groups; }

 private:
  const TCompiled& c_;
  std::string_view text_;
  TBoundaries bounds_;
  OnigRegion* region_;
};

// Appends the replacement of one match: $& $0-$9 ${n} \1-\9 and \n \t \r \\.
void AppendReplacement(std::string& out, std::string_view rep, std::string_view text, const TSearcher& s) {
  auto group = [&](int n) {
    if (n < 0 || n > s.Groups() || s.Begin(n) == kUnset) return;
    out.append(text.substr(s.Begin(n), s.End(n) - s.Begin(n)));
  };
  size_t i = 0;
  while (i < rep.size()) {
    const size_t len = CharLen(rep, i);
    const char c = rep[i];
    if (len == 1 && c == '$' && i + 1 < rep.size()) {
      const char n = rep[i + 1];
      if (n == '&') {
        group(0);
        i += 2;
        continue;
      }
      if (n >= '0' && n <= '9') {
        group(n - '0');
        i += 2;
        continue;
      }
      if (n == '{') {
        size_t j = i + 2;
        int value = 0;
        while (j < rep.size() && rep[j] >= '0' && rep[j] <= '9' && value < 100000) value = value * 10 + (rep[j++] - '0');
        if (j < rep.size() && rep[j] == '}' && j > i + 2) {
          group(value);
          i = j + 1;
          continue;
        }
      }
    } else if (len == 1 && c == '\\' && i + 1 < rep.size()) {
      const char n = rep[i + 1];
      if (n >= '1' && n <= '9') group(n - '0');
      else if (n == 'n') out += '\n';
      else if (n == 't') out += '\t';
      else if (n == 'r') out += '\r';
      else {
        const size_t nl = CharLen(rep, i + 1);
        out.append(rep.substr(i + 1, nl));
        i += 1 + nl;
        continue;
      }
      i += 2;
      continue;
    }
    out.append(rep.substr(i, len));
    i += len;
  }
}

// ---- tr ---------------------------------------------------------------------

unsigned CodeAt(std::string_view text, size_t pos, size_t len) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  return len == 2 ? (b0 << 8) | static_cast<unsigned char>(text[pos + 1]) : b0;
}

void AppendCode(std::string& out, unsigned code) {
  if (code > 0xFF) out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

bool IsCharCode(unsigned code) {
  if (code <= 0xFF) return !IsLeadByte(static_cast<unsigned char>(code));
  const unsigned lead = code >> 8, trail = code & 0xFF;
  return IsLeadByte(static_cast<unsigned char>(lead)) && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
}

// Characters below a code: the single-byte ones (lead bytes are none) and
// the double-byte ones (a lead byte, a trail byte 0x40-0xFC other than 0x7F).
uint64_t CharCodesBelow(unsigned code) {
  // below[b]: characters below b (b <= 0x100) or below b * 256 (b > 0x100 / 256).
  static const std::array<uint64_t, 257> below = [] {
    std::array<uint64_t, 257> t{};
    uint64_t n = 0;
    for (unsigned b = 0; b < 0x100; ++b) {
      t[b] = n;
      n += IsLeadByte(static_cast<unsigned char>(b)) ? 0 : 1;
    }
    t[0x100] = n;
    return t;
  }();
  static const std::array<uint64_t, 257> belowLead = [] {
    std::array<uint64_t, 257> t{};
    uint64_t n = 196;  // every single-byte character
    for (unsigned l = 0; l < 0x100; ++l) {
      t[l] = n;
      n += IsLeadByte(static_cast<unsigned char>(l)) ? 188 : 0;
    }
    t[0x100] = n;
    return t;
  }();
  if (code <= 0x100) return below[code];
  const unsigned lead = code >> 8, trail = code & 0xFF;
  uint64_t n = belowLead[lead];
  if (IsLeadByte(static_cast<unsigned char>(lead)) && trail > 0x40) {
    const unsigned top = std::min(trail, 0xFDu);
    n += top - 0x40 - (top > 0x7F ? 1 : 0);
  }
  return n;
}

// A tr list: its items in order, a range kept as its two ends. A range
// stands for the codes between its ends that are characters, and its ends
// themselves (so ぁ-ん and ァ-ン line up although ァ-ン spans the gap at
// 0x837F); nothing is written out code by code, so a list of many wide
// ranges costs no more than its text.
class TrList {
 public:
  explicit TrList(std::string_view list) {
    struct Item {
      unsigned code;
      bool escaped;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < list.size();) {
      size_t len = CharLen(list, i);
      if (len == 1 && list[i] == '\\' && i + 1 < list.size()) {
        const char n = list[i + 1];
        const size_t nl = CharLen(list, i + 1);
        unsigned code = CodeAt(list, i + 1, nl);
        if (nl == 1 && n == 'n') code = '\n';
        else if (nl == 1 && n == 't') code = '\t';
        else if (nl == 1 && n == 'r') code = '\r';
        items.push_back({code, true});
        i += 1 + nl;
        continue;
      }
      items.push_back({CodeAt(list, i, len), false});
      i += len;
    }
    for (size_t i = 0; i < items.size(); ++i) {
      unsigned lo = items[i].code, hi = lo;
      if (i + 2 < items.size() && items[i + 1].code == '-' && !items[i + 1].escaped) {
        hi = items[i + 2].code;
        if (lo > hi) throw EBRegExpError("tr の範囲指定が逆順です。");
        i += 2;
      }
      Segment seg{lo, hi, size_};
      size_ += Rank(seg, hi) + 1;
      segments_.push_back(seg);
    }
  }

  uint64_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

  // The code at an index (< Size()).
  unsigned At(uint64_t index) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), index,
                               [](uint64_t k, const Segment& s) { return k < s.start; });
    const Segment& seg = *(it - 1);
    const uint64_t want = index - seg.start;
    // The last code of the range with `want` codes of the range below it.
    unsigned lo = seg.lo, hi = seg.hi;
    while (lo < hi) {
      const unsigned mid = lo + (hi - lo + 1) / 2;
      if (Rank(seg, mid) <= want) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  // For each code the first index it has in the list (-1: none). Every code
  // is given its index once, by the first range that holds it: a range
  // steps only over the characters no earlier range took (its two ends, which
  // need not be characters, are looked at by themselves).
  std::vector<int64_t> FirstIndexes() const {
    constexpr unsigned kCodes = 0x10000;
    std::vector<int64_t> first(kCodes, -1);
    // skip[c]: c when c is a character no range took yet, else a code
    // nearer to the next such one (path halving shortens the chains).
    std::vector<unsigned> skip(kCodes + 1);
    for (unsigned c = 0; c < kCodes; ++c) skip[c] = IsCharCode(c) ? c : c + 1;
    skip[kCodes] = kCodes;
    auto next = [&](unsigned c) {
      while (skip[c] != c) {
        skip[c] = skip[skip[c]];
        c = skip[c];
      }
      return c;
    };
    for (const Segment& seg : segments_) {
      auto give = [&](unsigned c) {
        if (first[c] < 0) first[c] = static_cast<int64_t>(seg.start + Rank(seg, c));
        skip[c] = c + 1;
      };
      give(seg.lo);
      if (seg.hi != seg.lo) give(seg.hi);
      for (unsigned c = next(seg.lo); c < seg.hi; c = next(c)) give(c);
    }
    return first;
  }

 private:
  struct Segment {
    unsigned lo, hi;
    uint64_t start;  // index of its first code in the list
  };

  static bool InRange(const Segment& s, unsigned c) { return c == s.lo || c == s.hi || IsCharCode(c); }

  // Codes of the range below c (lo <= c <= hi).
  static uint64_t Rank(const Segment& s, unsigned c) {
    if (c == s.lo) return 0;
    return CharCodesBelow(c) - CharCodesBelow(s.lo + 1) + 1;
  }

  std::vector<Segment> segments_;
  uint64_t size_ = 0;
};

size_t Translate(const TParsed& p, std::string& target) {
  const TrList search(p.regex);
  const TrList repl(p.replacement);
  const std::vector<int64_t> index = search.FirstIndexes();
  std::string out;
  out.reserve(target.size());
  size_t found = 0;
  bool lastTranslated = false;
  unsigned lastOut = 0;
  for (size_t pos = 0; pos < target.size();) {
    const size_t len = CharLen(target, pos);
    const unsigned code = CodeAt(target, pos, len);
    pos += len;
    const int64_t at = index[code];
    const bool inList = at >= 0;
    if (inList == p.complement) {
      AppendCode(out, code);
      lastTranslated = false;
      continue;
    }
    ++found;
    unsigned to = code;
    if (!p.complement && static_cast<uint64_t>(at) < repl.Size()) {
      to = repl.At(static_cast<uint64_t>(at));
    } else if (p.deleteFound) {
      continue;
    } else if (!repl.Empty()) {
      to = repl.At(repl.Size() - 1);
    }
    if (p.squeeze && lastTranslated && lastOut == to) continue;
    AppendCode(out, to);
    lastTranslated = true;
    lastOut = to;
  }
  target = std::move(out);
  return found;
}

}  // namespace

// ---- TBRegExp -------------------------------------------------------------

bool TBRegExp::Match(std::string_view pattern, std::string_view target) {
  spans_.clear();
  auto c = CompiledFor(pattern, 'm');
  TSearcher s(*c, target);
  if (!s.Find(0)) return false;
  std::vector<std::pair<size_t, size_t>> spans;
  for (int g = 0; g <= c->groups; ++g) spans.emplace_back(s.Begin(g), s.End(g));
  KeepGroups(target, std::move(spans));
  return true;
}

// Keeps only the part of the text that the groups cover (a group inside a
// lookaround may lie outside the whole match).
void TBRegExp::KeepGroups(std::string_view target, std::vector<std::pair<size_t, size_t>> spans) {
  size_t lo = target.size(), hi = 0;
  for (const auto& [b, e] : spans) {
    if (b == kUnset) continue;
    lo = std::min(lo, b);
    hi = std::max(hi, e);
  }
  if (lo > hi) lo = hi = 0;
  text_.assign(target.substr(lo, hi - lo));
  for (auto& [b, e] : spans) {
    if (b == kUnset) continue;
    b -= lo;
    e -= lo;
  }
  spans_ = std::move(spans);
}

bool TBRegExp::Subst(std::string_view pattern, std::string& target) {
  spans_.clear();
  auto c = CompiledFor(pattern, 's');
  const std::string& rep = c->parsed.replacement;
  TSearcher s(*c, target);
  std::string out;
  std::vector<std::pair<size_t, size_t>> first;
  size_t copied = 0, from = 0;
  while (from <= target.size() && s.Find(from)) {
    const size_t b = s.Begin(0), e = s.End(0);
    if (first.empty()) {
      out.reserve(target.size());
      for (int g = 0; g <= c->groups; ++g) first.emplace_back(s.Begin(g), s.End(g));
    }
    out.append(target, copied, b - copied);
    AppendReplacement(out, rep, target, s);
    copied = e;
    if (!c->parsed.global) break;
    // An empty match moves on by one character, so it never matches twice
    // at one place.
    from = e > b ? e : (e < target.size() ? e + CharLen(target, e) : e + 1);
  }
  if (first.empty()) return false;
  out.append(target, copied, std::string::npos);
  KeepGroups(target, std::move(first));
  target = std::move(out);
  return true;
}

bool TBRegExp::Trans(std::string_view pattern, std::string& target) {
  spans_.clear();
  const TParsed p = ParsePattern(pattern);
  if (p.op != 't') throw EBRegExpError("文字の入れ換えは tr/…/…/ の形で書いてください。");
  return Translate(p, target) > 0;
}

bool TBRegExp::Split(std::string_view pattern, std::string_view target, int limit) {
  spans_.clear();
  auto c = CompiledFor(pattern, 'm');
  text_.assign(target);
  if (target.empty()) return false;
  TSearcher s(*c, text_);
  size_t itemStart = 0, from = 0;
  while ((limit <= 0 || spans_.size() + 1 < static_cast<size_t>(limit)) && from <= text_.size() && s.Find(from)) {
    const size_t b = s.Begin(0), e = s.End(0);
    if (b == e) {
      // An empty match splits between characters, never before the first
      // character of an item nor after the last character of the text.
      if (b >= text_.size()) break;
      from = b + CharLen(text_, b);
      if (b == itemStart) continue;
    } else {
      from = e;
    }
    spans_.emplace_back(itemStart, b);
    itemStart = e;
  }
  spans_.emplace_back(itemStart, text_.size());
  return true;
}

std::string TBRegExp::ResultText(int index) const {
  if (index < 0 || index >= ResultCount()) throw EBRegExpError("index out of range");
  const auto& span = spans_[static_cast<size_t>(index)];
  if (span.first == kUnset) return {};
  return text_.substr(span.first, span.second - span.first);
}

std::string TBRegExp::GetResultText() const {
  std::string out;
  for (int i = 0; i < ResultCount(); ++i) {
    const auto& span = spans_[static_cast<size_t>(i)];
    if (span.first != kUnset) out.append(text_, span.first, span.second - span.first);
    out += "\r\n";
  }
  return out;
}

std::string WrapMatchPattern(std::string_view pattern) {
  if (pattern.size() >= 2 && pattern[0] == 'm' && IsDelimiter(static_cast<unsigned char>(pattern[1])))
    return std::string(pattern);
  std::string out = "m/";
  for (size_t i = 0; i < pattern.size();) {
    const size_t len = CharLen(pattern, i);
    if (len == 1 && pattern[i] == '\\' && i + 1 < pattern.size()) {
      const size_t next = CharLen(pattern, i + 1);
      out.append(pattern.substr(i, 1 + next));
      i += 1 + next;
      continue;
    }
    if (len == 1 && pattern[i] == '/') out += '\\';
    out.append(pattern.substr(i, len));
    i += len;
  }
  out += '/';
  return out;
}

}  // namespace pino
