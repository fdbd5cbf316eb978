/*
 * Turns CP932 program text into the interpreter's working form and reads tokens out of it.
 * PreprocessSource looks up each character in the TConvToHalf table so that full-width symbols,
 * digits and letters act as their ASCII forms. It drops comments, copies literal bodies unchanged,
 * puts a line mark before each line after a CR, and throws EPino when a delimiter is left open.
 * StartProgram resets the interpreter state, registers built-in words, preprocesses the source and
 * stores it in slot 0. DefineLabels then registers each "*" label. The readers move a caller's
 * position through text, always stepping over whole double-byte characters.
 */
#include "core/source_conv.h"

#include <cstdint>
#include <string>

#include "core/errors.h"
#include "core/pino_base.h"
#include "textdata/sjis_string.h"

namespace pino {
namespace {

// Printable ASCII from 0x20 to 0x7E in order, so the byte c sits at index c - 0x20.
constexpr char kPrintable[] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Returns a one-byte view into static storage, so the conversion tables can hold it as a
// string_view. Only valid for c from 0x20 to 0x7E.
std::string_view Ascii(char c) { return std::string_view(kPrintable + (c - 0x20), 1); }

// The full-width yen sign, also an escape character.
constexpr std::string_view kYen = "￥";

// True for an ASCII backslash at i, or for the two bytes of the full-width yen starting at i.
bool IsEscapeAt(std::string_view t, size_t i) {
  return CharAt(t, i) == '\\' || t.substr(i, 2) == kYen;
}

// At most n bytes from `from`, never ending inside a double-byte character.
std::string_view Excerpt(std::string_view t, size_t from, size_t n) {
  // Stops before a character that would pass the limit. For example, with n = 20 and a double-byte
  // character at offsets 19 and 20, the result is 19 bytes long.
  size_t e = from;
  while (e < t.size()) {
    size_t len = CharLen(t, e);
    if (e + len - from > n) break;
    e += len;
  }
  return t.substr(from, e - from);
}

// ASCII digits only. Full-width digits count only after conversion.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------
// Conversion table

TConvToHalf::TConvToHalf() {
  // Keys of one byte go into single_, indexed by that byte. Keys of two bytes must have lead byte
  // 0x81 or 0x82: lead 0x81 fills the first 256 slots of lead81_82_, and lead 0x82 fills the next
  // 256.
  auto put = [this](std::string_view key, std::string_view repl) {
    unsigned char lead = static_cast<unsigned char>(key[0]);
    if (key.size() == 1) {
      single_[lead] = repl;
    } else {
      lead81_82_[(lead - 0x81) * 256 + static_cast<unsigned char>(key[1])] = repl;
    }
  };
  // Every replacement is a string literal, so the views stored in the tables never dangle.
  static constexpr struct {
    const char* key;
    const char* repl;
  } kPairs[] = {
      {"！", "!"}, {"”", "\""}, {"＃", "#"}, {"＄", "$"}, {"％", "%"}, {"＆", "&"}, {"’", "'"},
      {"※", "'"},
      {"（", "("}, {"）", ")"}, {"＝", "="}, {"－", "-"}, {"＾", "^"}, {"～", "~"}, {"￥", "\\"},
      {"｜", "|"}, {"｛", "{"}, {"｝", "}"}, {"＠", "@"}, {"‘", "`"},
      {"；", ";"}, {"：", ":"}, {"＋", "+"}, {"＊", "*"}, {"／", "/"},
      {"×", "*"}, {"÷", "/"},
      {"？", "?"}, {"＿", "_"}, {"＜", "<"}, {"＞", ">"},
      {"≠", "<>"}, {"≦", "<="}, {"≧", ">="},
      {"，", ","}, {"．", "."},
      {"　", " "},
      {"、", ","}, {"。", ";"},
      {"「", "\""}, {"」", "\""},
      {"『", "`"}, {"』", "`"},
      {"\xA2", "\""}, {"\xA3", "\""},  // half-width ｢ ｣
  };
  for (const auto& p : kPairs) put(p.key, p.repl);
  // ０-９ (0x824F-0x8258), Ａ-Ｚ (0x8260-0x8279), ａ-ｚ (0x8281-0x829A).
  for (int k = 0; k < 10; ++k) lead81_82_[256 + 0x4F + k] = Ascii(static_cast<char>('0' + k));
  // Letters follow the same pattern as the digits. For example, Ｂ (0x8261) lands at 256 + 0x61 and
  // maps to "B".
  for (int k = 0; k < 26; ++k) {
    lead81_82_[256 + 0x60 + k] = Ascii(static_cast<char>('A' + k));
    lead81_82_[256 + 0x81 + k] = Ascii(static_cast<char>('a' + k));
  }
}

// Only the first character of ch counts. A double-byte character with no table entry comes back as
// its own two bytes. A lead byte with no trail byte is looked up in single_ like any other single
// byte.
std::string_view TConvToHalf::Conv(std::string_view ch) const {
  if (ch.empty()) return ch;
  unsigned char c = static_cast<unsigned char>(ch[0]);
  if (IsLeadByte(c) && ch.size() >= 2) {
    if (c == 0x81 || c == 0x82) {
      std::string_view r = lead81_82_[(c - 0x81) * 256 + static_cast<unsigned char>(ch[1])];
      if (!r.empty()) return r;
    }
    return ch.substr(0, 2);
  }
  std::string_view r = single_[c];
  return r.empty() ? ch.substr(0, 1) : r;
}

// Built once, on the first call, and shared by every caller afterwards.
const TConvToHalf& ConvToHalf() {
  static const TConvToHalf conv;
  return conv;
}

std::string_view ConvChar(const TConvToHalf& conv, std::string_view ch) { return conv.Conv(ch); }

// Converts one whole character at a time, so "ＡＢ" becomes "AB" and a trail byte is never looked up
// alone.
std::string ConvTextToHalf(const TConvToHalf& conv, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t len = CharLen(text, i);
    out.append(conv.Conv(text.substr(i, len)));
    i += len;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Program conversion

void PreprocessSource(TPinoBase& base, std::string& text) {
  const TConvToHalf& conv = ConvToHalf();
  std::string_view src(text);
  // Everything after the first NUL byte is dropped.
  if (size_t zero = src.find('\0'); zero != std::string_view::npos) src = src.substr(0, zero);
  const size_t n = src.size();

  std::string out;
  // The extra room is for the line marks added below.
  out.reserve(n + n / 8 + 16);

  bool inStr = false, inBq = false, inHere = false;
  bool inBrace = false, inBlock = false, inLine = false;
  std::string_view hereEnd;
  // Records where each construct opened, for the error reported if it is never closed.
  struct Opening {
    int line = 0;
    size_t after = 0;  // offset of the first byte after the opening delimiter
  } braceOpen, strOpen, bqOpen, hereOpen;
  int line = 1;

  // A line break ends its line whatever stands before it: a lead byte
  // followed by CR or LF is a byte of its own, never the start of a
  // double-byte character that would swallow the break.
  auto charAt = [&](size_t k) {
    size_t len = CharLen(src, k);
    if (len == 2 && (src[k + 1] == '\r' || src[k + 1] == '\n')) len = 1;
    return src.substr(k, len);
  };
  auto replAt = [&](size_t k) { return k < n ? conv.Conv(charAt(k)) : std::string_view(); };

  size_t i = 0;
  while (i < n) {
    // Only CR, alone or followed by LF, ends a line here; a lone LF passes through as an ordinary
    // character. The mark written is the count of lines before the new line, so the second line
    // gets "1:". Inside a literal no mark is written, but the counter still advances.
    if (src[i] == '\r') {
      ++i;
      if (i < n && src[i] == '\n') ++i;
      out += "\r\n";
      if (!inStr && !inBq && !inHere) {
        out += std::to_string(line);
        out += ':';
      }
      ++line;
      // A line comment ends with its line. Brace and block comments carry on.
      inLine = false;
      continue;
    }
    // ch keeps the original bytes, which are what literals copy. r is the half-width form, used to
    // spot delimiters written full-width.
    const std::string_view ch = charAt(i);
    const std::string_view r = conv.Conv(ch);
    const size_t next = i + ch.size();

    // A here-text ends only on exactly the bytes of hereEnd, not on the converted form.
    if (inHere) {
      out.append(ch);
      i = next;
      if (ch == hereEnd) {
        inHere = false;
      } else if (IsEscapeAt(src, next - ch.size()) && next < n && src[next] != '\r') {
        // An escaped character never ends the here-text.
        std::string_view esc = charAt(next);
        out.append(esc);
        i = next + esc.size();
      }
      continue;
    }
    // Every character that converts to a double quote closes the string, such as 」 or ”, and the
    // closing quote is always written as ASCII.
    if (inStr) {
      if (ch == "\\" || ch == kYen) {
        out.append(ch);
        i = next;
        // The escaped character is taken as it is; a line break after the
        // escape is still a line break (counted, and the string goes on).
        if (i < n && src[i] != '\r') {
          std::string_view esc = charAt(i);
          out.append(esc);
          i += esc.size();
        }
        continue;
      }
      if (r == "\"") {
        inStr = false;
        out += '"';
      } else {
        out.append(ch);
      }
      i = next;
      continue;
    }
    // A doubled backquote stays inside the literal as an escaped backquote. A single one closes
    // it, and 』 counts as a backquote.
    if (inBq) {
      if (r == "`") {
        if (replAt(next) == "`") {
          out += "``";
          i = next + charAt(next).size();
          continue;
        }
        inBq = false;
        out += '`';
      } else {
        out.append(ch);
      }
      i = next;
      continue;
    }

    // Outside literals; possibly inside comments.
    const bool inComment = inBrace || inBlock || inLine;
    // Outside literals, a yen becomes a backslash. Inside comments it is dropped.
    if (ch == "\\" || ch == kYen) {
      if (!inComment) out += '\\';
      i = next;
      continue;
    }
    // Any opening quote form, such as 「 or the half-width ｢, is written as ASCII ".
    if (r == "\"") {
      if (!inComment) {
        inStr = true;
        strOpen = {line, next};
        out += '"';
      }
      i = next;
      continue;
    }
    if (r == "`") {
      if (!inComment) {
        // Two backquotes in a row are written as they stand and do not open a literal.
        if (replAt(next) == "`") {
          out += "``";
          i = next + charAt(next).size();
          continue;
        }
        inBq = true;
        bqOpen = {line, next};
        out += '`';
      }
      i = next;
      continue;
    }
    // @@ followed by a character on the same line opens a here-text that ends at the next copy of
    // that character. @@ at the end of a line is written as it stands.
    if (r == "@" && !inComment && replAt(next) == "@") {
      const size_t afterAts = next + charAt(next).size();
      out += "@@";
      i = afterAts;
      if (afterAts < n && src[afterAts] != '\r' && src[afterAts] != '\n') {
        hereEnd = charAt(afterAts);
        out.append(hereEnd);
        i = afterAts + hereEnd.size();
        inHere = true;
        hereOpen = {line, i};
      }
      continue;
    }
    // Brace comments do not nest: a second { is ignored and the first } closes the comment. Braces
    // mean nothing inside a line comment.
    if (r == "{" && !inLine) {
      if (!inBrace) {
        inBrace = true;
        braceOpen = {line, next};
      }
      i = next;
      continue;
    }
    if (r == "}" && !inLine) {
      inBrace = false;
      i = next;
      continue;
    }
    if (r == "/" && !inBrace) {
      std::string_view nr = replAt(next);
      if (nr == "*" && !inBlock) {
        inBlock = true;
        i = next + charAt(next).size();
        continue;
      }
      if (nr == "/" && !inBlock && !inLine) {
        inLine = true;
        i = next + charAt(next).size();
        continue;
      }
    }
    if (r == "*" && inBlock && !inBrace && replAt(next) == "/") {
      inBlock = false;
      i = next + charAt(next).size();
      continue;
    }
    // Characters that convert to an apostrophe, ’ and ※, also start a line comment.
    if (r == "'" && !inBrace && !inBlock) {
      inLine = true;
      i = next;
      continue;
    }
    // Comment text is dropped, but the line breaks inside it are kept, so the marks stay in step
    // with the source lines.
    if (!inComment) out.append(r);
    i = next;
  }

  // Points the error at the line where the construct opened. The message quotes up to 20 bytes
  // that follow the opening delimiter.
  auto fail = [&](const Opening& open, std::string message) {
    base.pc = ProgPos();
    base.currentLine = open.line;
    message += "『";
    message.append(Excerpt(src, open.after, 20));
    message += "』の近く";
    throw EPino(FormatErrorMsg(base, message));
  };
  // Checks run in this order, and only the first failure is reported.
  if (inBrace) fail(braceOpen, "{ }が対応していません。");
  if (inStr) fail(strOpen, "「」または\"\"が対応していません。");
  if (inBq) fail(bqOpen, "『』または''''が対応していません。");
  if (inHere) {
    std::string m = "@@";
    m.append(hereEnd);
    m += "...";
    m.append(hereEnd);
    m += "が対応していません。";
    fail(hereOpen, std::move(m));
  }
  // The caller's text is replaced only when no delimiter is left open.
  text = std::move(out);
}

// ---------------------------------------------------------------------------
// Labels

namespace {

// A "*" starts a label at the start of a line: only blanks before it on its
// line (after the line mark), or nothing before it at all.
bool IsLabelStart(std::string_view t, size_t i) {
  // For example, in "\r\n12:  *a" the blanks are skipped, the ":" is preceded by the digits "12",
  // and those are preceded by a line break, so the result is true. A ":" with no digits before it,
  // or with digits reaching back to the start of the text, is not a line mark.
  size_t j = i;
  while (j > 0 && (t[j - 1] == ' ' || t[j - 1] == '\t')) --j;
  if (j == 0) return true;
  if (t[j - 1] == ':') {
    size_t k = j - 1;
    while (k > 0 && IsDigit(t[k - 1])) --k;
    if (k == j - 1 || k == 0) return false;
    j = k;
  }
  return t[j - 1] == '\r' || t[j - 1] == '\n';
}

// Steps whole characters, so a trail byte that equals c is never matched.
size_t FindAligned(std::string_view t, char c, size_t from = 0) {
  for (size_t i = from; i < t.size(); i += CharLen(t, i))
    if (t[i] == c) return i;
  return std::string_view::npos;
}

// The label line runs from after "*" to the end of the line and has the form name(pattern). When
// ")" is missing, the rest of the line is the pattern.
void DefineLabelAt(TPinoBase& base, const ProgText& text, size_t star, const std::string& fileName) {
  std::string_view t = *text;
  size_t e = star + 1;
  while (e < t.size() && t[e] != '\r' && t[e] != '\n' && t[e] != '\0') e += CharLen(t, e);
  // The last CharLen step can pass the end of the text, so e is clamped back to its size.
  if (e > t.size()) e = t.size();
  std::string_view labelLine = TrimBlanks(t.substr(star + 1, e - star - 1));

  std::string_view name = labelLine, pattern;
  if (size_t open = FindAligned(labelLine, '('); open != std::string_view::npos) {
    name = TrimBlanks(labelLine.substr(0, open));
    size_t close = FindAligned(labelLine, ')', open + 1);
    size_t end = close == std::string_view::npos ? labelLine.size() : close;
    pattern = TrimBlanks(labelLine.substr(open + 1, end - open - 1));
  }
  // A label without a name could never be called.
  if (name.empty()) return;

  // The body starts on the next line, after its line mark.
  size_t p = e;
  // The body starts after the line break and after the next line's "N:" mark, if it has one.
  if (p < t.size() && t[p] == '\r') ++p;
  if (p < t.size() && t[p] == '\n') ++p;
  size_t q = p;
  while (q < t.size() && IsDigit(t[q])) ++q;
  if (q > p && q < t.size() && t[q] == ':') p = q + 1;

  // A name that already exists as a global word is an error. pc points at the "*" while the
  // message is built, then at the body.
  if (base.words.Global().Find(name, false)) {
    // The error names the label's own line.
    base.pc = ProgPos(text, star);
    std::string message =
        FormatErrorMsg(base, "ラベル\"%s\"の定義に失敗しました。既に単語として使われています。", name);
    base.pc = ProgPos(text, p);
    throw EPino(message);
  }
  // Registers the label with the body position as its target and the text in parentheses as its
  // pattern.
  PHashNode node = THashNode::Create(std::string(name), true, ProgPos(text, p), kWordLabel, 0, fileName,
                                     std::string(), std::string(pattern));
  base.words.Add(node);
}

}  // namespace

// Stops at the first NUL byte. Comments are already gone by now, so only literals need skipping;
// otherwise a "*" inside a string would be taken as a label.
void DefineLabels(TPinoBase& base, const ProgText& text, const std::string& fileName) {
  if (!text) return;
  std::string_view t = *text;
  size_t i = 0;
  while (i < t.size() && t[i] != '\0') {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (IsLeadByte(c)) {
      i += CharLen(t, i);
      continue;
    }
    if (c == '"' || c == '`' || IsHereTextStart(t, i)) {
      size_t p = i;
      GuardedReadQuoted(base, t, p);
      // Steps at least one byte, even when the quoted read does not advance.
      i = p > i ? p : i + 1;
      continue;
    }
    if (c == '*' && IsLabelStart(t, i)) DefineLabelAt(base, text, i, fileName);
    ++i;
  }
}

// Built-in words are registered before labels are defined, so a label that reuses a built-in name
// fails in DefineLabelAt. A missing source is treated as empty text.
bool StartProgram(TPinoBase& base, const std::function<void(TPinoBase&)>& registerBuiltinWords) {
  ErrorLog().Clear();
  base.pc = ProgPos();
  base.currentLine = 0;
  base.cursorX = 10;
  base.cursorY = 10;
  base.words.Clear();
  base.conditionTruth = -1;
  base.conditionValue = -1;
  base.conditionFlag = false;
  if (registerBuiltinWords) registerBuiltinWords(base);
  std::string text = base.source ? *base.source : std::string();
  PreprocessSource(base, text);
  ProgText converted = MakeProgText(std::move(text));
  // Slot 0 and base.source both end up holding the converted text.
  base.sourceSlots[0] = converted;
  base.slotCount = 1;
  DefineLabels(base, converted, base.fileName);
  base.source = converted;
  return JPosEx("母艦浮上", *converted) == 0;
}

// ---------------------------------------------------------------------------
// Readers

bool IsHereTextStart(std::string_view t, size_t i) {
  // @@ must be followed by a character other than NUL, CR or LF.
  if (CharAt(t, i) != '@' || CharAt(t, i + 1) != '@') return false;
  char x = CharAt(t, i + 2);
  return x != '\0' && x != '\r' && x != '\n';
}

// LF, "!", "." and "[" do not end a word, but the single byte 0xA4 does.
bool IsWordEnd(char c) {
  switch (c) {
    case '\0': case '\t': case '\r': case ' ': case '"': case '#': case '%': case '&': case '(': case ')':
    case '*': case '+': case ',': case '-': case '/': case ':': case ';': case '<': case '=': case '>':
    case '?': case '\\': case '^': case '`':
      return true;
    default:
      return static_cast<unsigned char>(c) == 0xA4;
  }
}

// Always steps past the current character first, so when called on a CR it moves on to the next CR
// or NUL. It stops on the CR, not past it.
void SkipToLineEnd(std::string_view text, size_t& pos) {
  if (pos < text.size() && text[pos] != '\0') pos += CharLen(text, pos);
  while (pos < text.size() && text[pos] != '\r' && text[pos] != '\0') pos += CharLen(text, pos);
  if (pos > text.size()) pos = text.size();
}

void SkipBlanks(std::string_view text, size_t& pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
}

// Counts bytes, not characters.
std::string RightChars(std::string_view text, int n) {
  if (n <= 0) return {};
  size_t k = static_cast<size_t>(n);
  if (k >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - k));
}

// Skips only tabs and spaces before the word. Reading a lead byte with its trail byte together
// means a trail byte never ends the word. Returns empty text when pos is already at a word end.
std::string ReadWord(std::string_view text, size_t& pos) {
  while (pos < text.size() && (text[pos] == '\t' || text[pos] == ' ')) ++pos;
  size_t start = pos;
  while (pos < text.size()) {
    char c = text[pos];
    if (IsLeadByte(static_cast<unsigned char>(c)) && pos + 1 < text.size()) {
      pos += 2;
      continue;
    }
    if (IsWordEnd(c)) break;
    ++pos;
  }
  return std::string(text.substr(start, pos - start));
}

// Returns the sign and digits as text. A "$" hex number comes back in decimal, so "-$1F" gives
// "-31". "12.5e3" is kept whole, "12." leaves the dot unread, and "12e3" yields only "12", since
// an exponent is read only after a fraction.
std::string ReadNumberToken(std::string_view text, size_t& pos) {
  SkipBlanks(text, pos);
  std::string out;
  char c = CharAt(text, pos);
  if (c == '+' || c == '-') {
    out += c;
    ++pos;
  }
  if (CharAt(text, pos) == '$') {
    ++pos;
    uint64_t value = 0;
    bool any = false;
    for (;; ++pos) {
      char h = CharAt(text, pos);
      int d;
      if (h >= '0' && h <= '9') d = h - '0';
      else if (h >= 'a' && h <= 'f') d = h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') d = h - 'A' + 10;
      else break;
      any = true;
      // Values beyond 64 bits stay at the largest one.
      value = value > (UINT64_MAX >> 4) ? UINT64_MAX : (value << 4) | static_cast<uint64_t>(d);
    }
    // A "$" with no hex digits gives just the sign, or empty text.
    if (any) out += std::to_string(value);
    return out;
  }
  size_t start = pos;
  while (IsDigit(CharAt(text, pos))) ++pos;
  if (pos > start && CharAt(text, pos) == '.' && IsDigit(CharAt(text, pos + 1))) {
    pos += 1;
    while (IsDigit(CharAt(text, pos))) ++pos;
    char e = CharAt(text, pos);
    if (e == 'E' || e == 'e') {
      size_t k = pos + 1;
      if (CharAt(text, k) == '+' || CharAt(text, k) == '-') ++k;
      if (IsDigit(CharAt(text, k))) {
        while (IsDigit(CharAt(text, k))) ++k;
        pos = k;
      }
    }
  }
  out.append(text.substr(start, pos - start));
  return out;
}

// The delimiter can be several bytes long but is matched only at character starts. It is consumed
// and not returned. When no delimiter is found, the rest of the text up to a NUL byte is returned.
std::string ReadUntilChar(std::string_view text, size_t& pos, std::string_view delimiter) {
  size_t start = pos;
  while (pos < text.size() && text[pos] != '\0') {
    if (!delimiter.empty() && text.compare(pos, delimiter.size(), delimiter) == 0) {
      std::string out(text.substr(start, pos - start));
      pos += delimiter.size();
      return out;
    }
    pos += CharLen(text, pos);
  }
  if (pos > text.size()) pos = text.size();
  return std::string(text.substr(start, pos - start));
}

// The escape byte and the character after it are kept in the result, and that character never
// matches the delimiter.
std::string ReadUntilText(std::string_view text, size_t& pos, std::string_view delimiter, char escape) {
  size_t start = pos;
  while (pos < text.size() && text[pos] != '\0') {
    if (text[pos] == escape) {
      ++pos;
      if (pos < text.size() && text[pos] != '\0') pos += CharLen(text, pos);
      continue;
    }
    if (!delimiter.empty() && text.compare(pos, delimiter.size(), delimiter) == 0) {
      std::string out(text.substr(start, pos - start));
      pos += delimiter.size();
      return out;
    }
    pos += CharLen(text, pos);
  }
  if (pos > text.size()) pos = text.size();
  return std::string(text.substr(start, pos - start));
}

// Matches only single-byte characters against the set. The matching byte is consumed and left out
// of the result.
std::string ReadUntilCharSet(std::string_view text, size_t& pos, std::string_view set) {
  size_t start = pos;
  while (pos < text.size() && text[pos] != '\0') {
    size_t len = CharLen(text, pos);
    if (len == 1 && set.find(text[pos]) != std::string_view::npos) {
      std::string out(text.substr(start, pos - start));
      ++pos;
      return out;
    }
    pos += len;
  }
  return std::string(text.substr(start, pos - start));
}

// Returns the literal with its delimiters. maxLength caps how many bytes are searched after the
// opener, and a negative value means no cap. When no literal starts at pos, it returns empty text
// with pos just after the blanks. Reaching the cap, a NUL byte or the end of the text throws
// EReadError.
std::string ReadQuotedLiteral(std::string_view text, size_t& pos, int maxLength) {
  SkipBlanks(text, pos);
  const size_t start = pos;
  const char c = CharAt(text, pos);
  auto limitFrom = [&](size_t from) {
    if (maxLength < 0) return text.size();
    size_t lim = from + static_cast<size_t>(maxLength);
    return lim < text.size() ? lim : text.size();
  };
  auto take = [&](size_t end) {
    pos = end;
    return std::string(text.substr(start, end - start));
  };

  // Only an ASCII " closes here. Escapes use IsEscapeAt, so a yen escapes too.
  if (c == '"') {
    size_t p = pos + 1;
    const size_t limit = limitFrom(p);
    while (p < limit && text[p] != '\0') {
      if (text[p] == '"') return take(p + 1);
      if (IsEscapeAt(text, p)) {
        p += CharLen(text, p);
        if (p < text.size() && text[p] != '\0') p += CharLen(text, p);
        continue;
      }
      p += CharLen(text, p);
    }
    throw EReadError("対応するカッコ \" または 」 がありません。");
  }
  if (c == '`') {
    size_t p = pos + 1;
    const size_t limit = limitFrom(p);
    while (p < limit && text[p] != '\0') {
      if (text[p] == '`') {
        if (CharAt(text, p + 1) == '`') {
          p += 2;
          continue;
        }
        return take(p + 1);
      }
      p += CharLen(text, p);
    }
    throw EReadError("対応するカッコ ` または 』 がありません。");
  }
  // A here-text closes at the next copy of the character right after @@.
  if (IsHereTextStart(text, pos)) {
    const size_t xAt = pos + 2;
    const std::string_view x = text.substr(xAt, CharLen(text, xAt));
    size_t p = xAt + x.size();
    const size_t limit = limitFrom(p);
    while (p < limit && text[p] != '\0') {
      if (text.compare(p, x.size(), x) == 0) return take(p + x.size());
      if (IsEscapeAt(text, p)) {
        p += CharLen(text, p);
        if (p < text.size() && text[p] != '\0') p += CharLen(text, p);
        continue;
      }
      p += CharLen(text, p);
    }
    std::string message = "対応するカッコ";
    message.append(x);
    message += "がありません。";
    throw EReadError(message);
  }
  return {};
}

// Returns the text between matching parentheses and leaves pos after ")". Literals inside are
// skipped, so parentheses inside strings do not count. Without "(" it returns empty text, and only
// the blanks are consumed.
std::string ReadBracketedText(std::string_view text, size_t& pos) {
  SkipBlanks(text, pos);
  if (CharAt(text, pos) != '(') return {};
  size_t p = pos + 1;
  const size_t start = p;
  int depth = 1;
  while (p < text.size() && text[p] != '\0') {
    char c = text[p];
    if (IsLeadByte(static_cast<unsigned char>(c))) {
      p += CharLen(text, p);
      continue;
    }
    if (c == '"' || c == '`' || IsHereTextStart(text, p)) {
      ReadQuotedLiteral(text, p);
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      std::string inner(text.substr(start, p - start));
      pos = p + 1;
      return inner;
    }
    ++p;
  }
  throw EReadError("\")\"が対応していません。");
}

// Converts the reader's error into EPino, formatted from the state of base.
std::string GuardedReadQuoted(TPinoBase& base, std::string_view text, size_t& pos) {
  try {
    return ReadQuotedLiteral(text, pos);
  } catch (const EReadError& e) {
    throw EPino(FormatErrorMsg(base, e.what()));
  }
}

std::string GuardedReadParenthesized(TPinoBase& base, std::string_view text, size_t& pos) {
  try {
    return ReadBracketedText(text, pos);
  } catch (const EReadError& e) {
    throw EPino(FormatErrorMsg(base, e.what()));
  }
}

// Returns the unescaped body of a raw literal, or the text unchanged when it is not one.
std::string RawLiteralText(std::string_view text) {
  std::string inner;
  return TakeRawLiteral(text, inner) ? inner : std::string(text);
}

// For example, "`ab``c`" gives "ab`c". A closing backquote before the end, as in "`a`b", or no
// closing backquote at all, gives false.
bool TakeRawLiteral(std::string_view text, std::string& inner) {
  if (text.size() < 2 || text[0] != '`') return false;
  std::string out;
  for (size_t p = 1; p < text.size();) {
    const size_t len = CharLen(text, p);
    if (len == 1 && text[p] == '`') {
      if (CharAt(text, p + 1) == '`') {
        out += '`';
        p += 2;
        continue;
      }
      if (p + 1 != text.size()) return false;
      inner = std::move(out);
      return true;
    }
    out.append(text.substr(p, len));
    p += len;
  }
  return false;
}

// True only when the tail starts on a character boundary, so a trail byte that merely equals the
// tail does not count. The check walks the text from its start.
bool EndsWithChar(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size() || text.substr(text.size() - tail.size()) != tail) return false;
  const size_t at = text.size() - tail.size();
  size_t pos = 0;
  while (pos < at) pos += (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
  return pos == at;
}

}  // namespace pino
