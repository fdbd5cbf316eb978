/*
 * Splits one editor row at a time into tokens for colouring, and records what the next row must
 * resume. NewData loads a row and the state left by the row above; each Next skips spaces and
 * first resumes a token carried over the row end, then continues an open bracket, and otherwise
 * calls Dispatch, which picks a procedure from table1_ by the first byte. table2_ maps a token
 * kind back to its procedure so that a carried token resumes with its own scanner. ParseRowState
 * drives this over a whole row and writes the carry-over into TRowParseState. TEditorParser adds
 * mail, URL, comment, quotation, control-code and hex-prefix detection ahead of the byte table,
 * and maps tokens to colours.
 */
#include "editor/parser.h"

#include <algorithm>

namespace pino {

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Word characters: ASCII letters, digits and underscore.
bool IsAnk(unsigned char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsMailChar(unsigned char c) {
  return c == '!' || (c >= '$' && c <= '&') || c == '*' || (c >= ',' && c <= '9') || c == ';' || c == '=' ||
         (c >= '?' && c <= 'Z') || c == '^' || c == '_' || (c >= 'a' && c <= 'z') || c == '~';
}

bool IsUrlChar(unsigned char c) {
  return c == '#' || c == '%' || c == '&' || c == '+' || (c >= '-' && c <= ':') || c == '=' || c == '?' ||
         (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || c == '~';
}

// code is lead byte times 256 plus trail byte. Lead 0x81 and 0x84..0x87 are symbols as a whole;
// under lead 0x82 only the gaps between the runs KanaProc recognises count. For example,
// 0x8240..0x824E lies below the digits at 0x824F, and 0x82F2 and above lies past the last hiragana
// at 0x82F1.
bool IsDbSymbolCode(unsigned code) {
  const unsigned lead = code >> 8, trail = code & 0xFF;
  if (lead == 0x81 || (lead >= 0x84 && lead <= 0x87)) return true;
  if (code >= 0x8397 && code <= 0x83F0) return true;
  if (lead != 0x82) return false;
  return (trail >= 0x40 && trail <= 0x4E) || (trail >= 0x59 && trail <= 0x5F) || (trail >= 0x7A && trail <= 0x80) ||
         (trail >= 0x9B && trail <= 0x9E) || trail >= 0xF2;
}

bool InRange(unsigned code, unsigned lo, unsigned hi) { return code >= lo && code <= hi; }

// Used only by IsHexPrefixProc for its case-insensitive single-byte comparison.
unsigned char UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

}  // namespace

// --- TFountainParser ------------------------------------------------------------

TFountainParser::TFountainParser(TFountain* fountain) : fountain_(fountain) {
  if (!fountain) throw EEditorError("TFountainParser.Create need instance of TFountain");
  TFountainParser::InitMethodTable();
}

TFountainParser::TFountainParser(NoFountain) { TFountainParser::InitMethodTable(); }

// Digits are tested before IsAnk because IsAnk also accepts digits. A byte matched by no branch
// (for example 0x80, 0xA0 or 0xFD) keeps SymbolProc.
void TFountainParser::InitMethodTable() {
  for (int c = 0; c < 256; ++c) {
    Proc proc = &TFountainParser::SymbolProc;
    if (c == 0)
      proc = &TFountainParser::NullProc;
    else if (c == 9)
      proc = &TFountainParser::TabProc;
    else if (c == 10)
      proc = &TFountainParser::LFProc;
    else if (c == 13)
      proc = &TFountainParser::CRProc;
    else if (IsDigit(static_cast<unsigned char>(c)))
      proc = &TFountainParser::NumberProc;
    else if (IsAnk(static_cast<unsigned char>(c)))
      proc = &TFountainParser::AnkProc;
    else if (c == 0x81 || (c >= 0x84 && c <= 0x87))
      proc = &TFountainParser::DBSymbolProc;
    else if (c == 0x82 || c == 0x83)
      proc = &TFountainParser::KanaProc;
    else if ((c >= 0x88 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
      proc = &TFountainParser::KanjiProc;
    else if (c >= 0xA1 && c <= 0xA5)
      proc = &TFountainParser::KanaSymbolProc;
    else if (c >= 0xA6 && c <= 0xDF)
      proc = &TFountainParser::KatakanaProc;
    table1_[c] = proc;
    table2_[c] = &TFountainParser::SymbolProc;
  }
  // Any kind not set below, such as tokSymbol or tokTab, resumes as a single symbol.
  table2_[tokInteger] = table2_[tokFloat] = &TFountainParser::NumberProc;
  table2_[tokBracket] = &TFountainParser::BracketProc;
  table2_[tokComment] = &TFountainParser::CommentProc;
  table2_[tokReserved] = &TFountainParser::ReserveProc;
  table2_[tokAnk] = &TFountainParser::AnkProc;
  table2_[tokDbSymbol] = &TFountainParser::DBSymbolProc;
  // Covers every kind numbered from tokDbNumber to tokKatakana; KanaProc then decides the run kind
  // from the actual code.
  for (int k = tokDbNumber; k <= tokKatakana; ++k) table2_[k] = &TFountainParser::KanaProc;
  table2_[tokKanji] = &TFountainParser::KanjiProc;
  table2_[tokKanaSymbol] = &TFountainParser::KanaSymbolProc;
  table2_[tokHalfKatakana] = &TFountainParser::KatakanaProc;
  table2_[tokUrl] = &TFountainParser::UrlProc;
  table2_[tokMail] = &TFountainParser::MailProc;
  table2_[tokHex] = &TFountainParser::HexProc;
  table2_[tokSingleQuote] = &TFountainParser::SingleQuotationProc;
  table2_[tokDoubleQuote] = &TFountainParser::DoubleQuotationProc;
}

// The text is copied, so the parser does not depend on the caller's buffer. lastBracketIndex_ = -2
// means no bracket token has been read in this row yet.
void TFountainParser::NewData(std::string_view text, const TRowParseState& state) {
  text_.assign(text);
  p_ = tokenStart_ = 0;
  token_ = tokEnd;
  lastBracketIndex_ = -2;
  wrapped_ = false;
  RowKind = state.RowKind;
  PrevRowKind = state.PrevRowKind;
  BracketIndex = state.BracketIndex;
  ElementState = state.ElementState;
  ExtraState = state.ExtraState;
  CarriedToken = state.CarriedToken;
  CarriedBytes = state.CarriedBytes;
  SubState = state.SubState;
  StateText = state.RowDataStr;
}

// A carried token takes precedence over an open bracket. wrapped_ is set before scanning, so
// QuotedProc does not expect an opening quote and IsReserveWord declines a continued token.
int TFountainParser::Next() {
  SkipSpaces();
  tokenStart_ = p_;
  wrapped_ = CarriedToken != 0;
  if (AtRowEnd())
    token_ = tokEnd;
  else if (CarriedToken != 0)
    WrappedTokenProc();
  else if (BracketIndex < 0)
    Dispatch();
  else
    BracketProc();
  return token_;
}

// A lone lead byte is a character of its own, whatever its value says.
void TFountainParser::CallTable1() {
  // Because of this test, every table1_ procedure reached for a lead byte can rely on Pair()
  // holding.
  const unsigned char c = Cur();
  if (IsEditorLeadByte(c) && !Pair())
    SymbolProc();
  else
    (this->*table1_[c])();
}

// Only BracketIndex == -1 allows a new bracket to be detected; values below -1 turn bracket
// detection off for the row.
void TFountainParser::Dispatch() {
  if (BracketIndex == -1 && IsBracketProc())
    BracketProc();
  else
    CallTable1();
}

// A reserved word split by a row end is not recognised in its second half, because wrapped_ is
// then true.
bool TFountainParser::IsReserveWord() const {
  if (wrapped_ || !fountain_ || token_ == tokEnd || token_ == tokBracket || token_ == tokComment) return false;
  return fountain_->ReserveWordList().Contains(TokenString());
}

void TFountainParser::SkipSpaces() {
  // Skips control bytes and spaces (1..32) but stops at a tab, which becomes its own token, and at
  // NUL.
  for (unsigned char c = Cur(); c >= 1 && c <= 32 && c != 9; c = Cur()) ++p_;
}

// The first matching left bracket in collection order wins, so a longer opener listed after a
// shorter one with the same start is never found. On success p_ is already past the opener.
bool TFountainParser::IsBracketProc() {
  if (!fountain_) return false;
  const TFountainBracketCollection& brackets = fountain_->Brackets();
  for (int i = 0; i < brackets.Count(); ++i) {
    const std::string& left = brackets.Item(i).LeftBracket();
    if (Matches(left)) {
      BracketIndex = i;
      p_ += left.size();
      return true;
    }
  }
  return false;
}

// When the row ends before the right bracket, BracketIndex stays set, and the next row's Next
// continues inside the bracket.
void TFountainParser::BracketProc() {
  if (!fountain_ || BracketIndex < 0 || BracketIndex >= fountain_->Brackets().Count() ||
      fountain_->Brackets().Item(BracketIndex).RightBracket().empty()) {
    token_ = tokEnd;
    return;
  }
  token_ = tokBracket;
  lastBracketIndex_ = BracketIndex;
  const std::string& right = fountain_->Brackets().Item(BracketIndex).RightBracket();
  while (!AtRowEnd()) {
    if (Matches(right)) {
      p_ += right.size();
      BracketIndex = -1;
      return;
    }
    Step();
  }
}

bool TFountainParser::IsMailProc() {
  const unsigned char first = Cur();
  if (!IsMailChar(first) || first == '@') return false;
  bool at = false;
  for (size_t q = p_; IsMailChar(At(q)); ++q) {
    if (At(q) == '@') {
      at = true;
    } else if (at && At(q) == '.') {
      p_ = q + 1;
      return true;
    }
  }
  return false;
}

void TFountainParser::MailProc() {
  token_ = tokMail;
  while (IsMailChar(Cur())) ++p_;
}

// On a match p_ moves past the scheme, and UrlProc continues with the rest of the address.
bool TFountainParser::IsUrlProc() {
  static constexpr std::string_view kSchemes[] = {"ftp:", "http:", "https:", "www."};
  for (std::string_view s : kSchemes) {
    if (Matches(s)) {
      p_ += s.size();
      return true;
    }
  }
  return false;
}

void TFountainParser::UrlProc() {
  token_ = tokUrl;
  while (IsUrlChar(Cur())) ++p_;
}

// Reached through table2_ when a reserved word resumes in the next row: the word is rescanned by
// its first byte and then relabelled.
void TFountainParser::ReserveProc() {
  CallTable1();
  token_ = tokReserved;
}

void TFountainParser::NullProc() { token_ = tokEnd; }

void TFountainParser::TabProc() {
  token_ = tokTab;
  if (Cur() == '\t') ++p_;
}

void TFountainParser::LFProc() {
  token_ = tokEnd;
  if (Cur() == '\n') ++p_;
}

// A CR LF pair is consumed as one row end.
void TFountainParser::CRProc() {
  token_ = tokEnd;
  if (Cur() == '\r') ++p_;
  if (Cur() == '\n') ++p_;
}

void TFountainParser::CommentProc() {
  token_ = tokComment;
  while (!AtRowEnd()) ++p_;
}

void TFountainParser::HexProc() {
  token_ = tokHex;
  while (IsHexDigit(Cur())) ++p_;
}

// For "12.5e-3", the digits, the fraction, 'e', '-' and '3' all form one tokFloat. For "3.x", the
// token stops before the point. "1e" is taken whole even though no exponent digits follow.
void TFountainParser::NumberProc() {
  token_ = tokInteger;
  while (IsDigit(Cur())) ++p_;
  bool exponent = false;
  if (Cur() == '.') {
    token_ = tokFloat;
    const unsigned char after = At(p_ + 1);
    if (!IsDigit(after) && after != 'E' && after != 'e') return;  // the point is not ours
    ++p_;
    while (IsDigit(Cur())) ++p_;
    exponent = Cur() == 'E' || Cur() == 'e';
  } else if (Cur() == 'E' || Cur() == 'e') {
    token_ = tokFloat;
    exponent = true;
  }
  if (!exponent) return;
  ++p_;
  if (Cur() == '+' || Cur() == '-') ++p_;
  while (IsDigit(Cur())) ++p_;
}

void TFountainParser::AnkProc() {
  token_ = tokAnk;
  while (IsAnk(Cur())) ++p_;
}

// From table1_, a lead of 0x81 or 0x84..0x87 always passes IsDbSymbolCode, so a pair always
// advances here.
void TFountainParser::DBSymbolProc() {
  token_ = tokDbSymbol;
  if (Pair() && IsDbSymbolCode(Code())) p_ += 2;
}

// The first code fixes the run kind. A digit run also takes 0x8143 and 0x8144, and hiragana and
// katakana runs take 0x815B and 0x817C. For example, 0x8250 starts a tokDbNumber run. Any other
// 0x82 or 0x83 code is a single two-byte tokDbSymbol.
void TFountainParser::KanaProc() {
  if (!Pair()) return;
  const unsigned code = Code();
  auto run = [this](int kind, auto inRun) {
    token_ = kind;
    while (Pair() && inRun(Code())) p_ += 2;
  };
  if (code >> 8 == 0x82) {
    if (InRange(code, 0x824F, 0x8258))
      run(tokDbNumber, [](unsigned c) { return InRange(c, 0x824F, 0x8258) || c == 0x8143 || c == 0x8144; });
    else if (InRange(code, 0x8260, 0x8279) || InRange(code, 0x8281, 0x829A))
      run(tokDbAlphabet, [](unsigned c) { return InRange(c, 0x8260, 0x8279) || InRange(c, 0x8281, 0x829A); });
    else if (InRange(code, 0x829F, 0x82F1))
      run(tokHiragana, [](unsigned c) { return InRange(c, 0x829F, 0x82F1) || c == 0x815B || c == 0x817C; });
    else {
      token_ = tokDbSymbol;
      p_ += 2;
    }
  } else if (code >> 8 == 0x83) {
    if (InRange(code, 0x8340, 0x8396))
      run(tokKatakana, [](unsigned c) { return InRange(c, 0x8340, 0x8396) || c == 0x815B || c == 0x817C; });
    else {
      token_ = tokDbSymbol;
      p_ += 2;
    }
  }
}

// Consumes consecutive pairs whose lead byte lies in the kanji ranges; the run ends at the first
// other byte.
void TFountainParser::KanjiProc() {
  token_ = tokKanji;
  while (Pair()) {
    const unsigned char lead = Cur();
    if (!((lead >= 0x88 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) break;
    p_ += 2;
  }
}

void TFountainParser::KanaSymbolProc() {
  token_ = tokKanaSymbol;
  if (Cur() >= 0xA1 && Cur() <= 0xA5) ++p_;
}

void TFountainParser::KatakanaProc() {
  token_ = tokHalfKatakana;
  while (Cur() >= 0xA6 && Cur() <= 0xDF) ++p_;
}

// NUL is not passed over, so the scan stops there.
void TFountainParser::SymbolProc() {
  token_ = tokSymbol;
  if (Cur() != 0) ++p_;
}

// skipOpening is false when IsQuotationProc has already consumed the opener. A doubled quote, as
// in 'a''b', continues the string. A quote byte that is part of a double-byte pair does not end
// the string. An unclosed string runs to the row end and is then carried.
void TFountainParser::QuotedProc(char quote, int kind, bool skipOpening) {
  token_ = kind;
  if (skipOpening && !wrapped_ && Cur() == static_cast<unsigned char>(quote)) ++p_;
  while (!AtRowEnd()) {
    if (!Pair() && Cur() == static_cast<unsigned char>(quote)) {
      ++p_;
      if (Cur() != static_cast<unsigned char>(quote)) return;  // a doubled quote stands for one
      ++p_;
      continue;
    }
    Step();
  }
}

void TFountainParser::SingleQuotationProc() { QuotedProc('\'', tokSingleQuote, true); }
void TFountainParser::DoubleQuotationProc() { QuotedProc('"', tokDoubleQuote, true); }

// With CarriedBytes <= 0, the token's own scanner reruns from the row start. Otherwise exactly
// that many bytes belong to it. A carried bracket ends inside those bytes, so the bracket is
// closed.
void TFountainParser::WrappedTokenProc() {
  token_ = CarriedToken;
  if (CarriedBytes <= 0) {
    (this->*table2_[static_cast<unsigned char>(CarriedToken)])();
  } else {
    // The bytes of the token that are in this row; never past its end.
    for (int n = 0; n < CarriedBytes && !AtRowEnd(); ++n) ++p_;
    if (token_ == tokBracket) {
      lastBracketIndex_ = BracketIndex;
      BracketIndex = -1;
    }
  }
  // The carry is cleared so that the following tokens of the row dispatch normally.
  CarriedToken = 0;
  CarriedBytes = 0;
}

void TFountainParser::ParseRowState(int row, const TRowAttributeStringList& strings, TRowParseState& state) {
  // The kind of the row itself decides whether its line goes on.
  const int kind = strings.RowKind(row);
  state.RowKind = static_cast<uint8_t>(kind);
  // Kinds in GetRowTokens take the whole row without a scan, and they carry on only while the row
  // is wrapped. The < 32 guard keeps kinds 32 and above out of the bit mask.
  if (state.CarriedToken < 32 && (GetRowTokens() & TokenBit(state.CarriedToken))) {
    state.CarriedBytes = 0;
    if (kind != rkWrapped) state.CarriedToken = 0;
    return;
  }
  const std::string& rowText = strings.Get(row);
  const size_t rowLen = rowText.size();
  // Also true for an empty row.
  if (std::all_of(rowText.begin(), rowText.end(), [](char c) { return c == ' '; })) {
    // Nothing to scan; but a token carried into a blank row ends with its
    // line and must not colour the next one.
    if (kind != rkWrapped) {
      state.CarriedToken = 0;
      state.CarriedBytes = 0;
    }
    return;
  }
  // A wrapped row is scanned together with the next row, so a token cut by the wrap is seen whole.
  // p_ > rowLen then shows that it ran past this row.
  const bool joined = kind == rkWrapped && row + 1 < strings.Count();
  if (joined) {
    joined_.assign(rowText);
    joined_ += strings.Get(row + 1);
    NewData(joined_, state);
  } else {
    NewData(rowText, state);
  }

  bool crossed = false;
  int bracketOfToken = -2;
  // A token ending exactly at rowLen still belongs to this row. Element and sub-state are saved
  // only for tokens that end inside it.
  while (Next() != tokEnd) {
    state.BracketIndex = BracketIndex;
    if (token_ == tokBracket) bracketOfToken = lastBracketIndex_;
    if (p_ > rowLen) {
      crossed = true;
      break;
    }
    state.ElementState = ElementState;
    state.SubState = static_cast<uint8_t>(SubState);
  }
  state.CarriedBytes = 0;
  state.CarriedToken = 0;
  if (!crossed) return;
  if (tokenStart_ >= rowLen) {
    // The token belongs to the next row, whose scan finds it again.
    state.BracketIndex = -1;
    return;
  }
  state.ElementState = ElementState;
  // For example, with rowLen 10 and a token running from 7 to 13, inNext is 3.
  const int inNext = static_cast<int>(p_ - rowLen);
  if (token_ == tokBracket) {
    // For example, with right bracket "*)" and inNext 1, the next row skips one byte as the
    // bracket and closes it. When inNext is at least the bracket's length, BracketProc there finds
    // the right bracket itself.
    if (BracketIndex == -1 && bracketOfToken >= 0) {
      // Closed in the next row: still open at the end of this one.
      state.BracketIndex = bracketOfToken;
      const std::string& right = fountain_->Brackets().Item(bracketOfToken).RightBracket();
      if (static_cast<int>(right.size()) > inNext) {
        // The closing bracket itself is cut by the row end.
        state.CarriedToken = tokBracket;
        state.CarriedBytes = inNext;
      }
    }
    return;
  }
  // A reserved word is carried as tokReserved, so the next row resumes it through ReserveProc and
  // keeps its colour.
  const int carried = IsReserveWord() ? tokReserved : token_;
  state.CarriedToken = static_cast<uint8_t>(carried);
  // For these kinds CarriedBytes stays 0, so the next row rescans with the token's scanner.
  if (GetLineTokens() & TokenBit(carried)) return;
  // The token reached the end of the joined text and the next row wraps too, so the token may run
  // further; its length is left for the next row's own scan.
  if (p_ >= text_.size() && row + 1 < strings.Count() && strings.RowKind(row + 1) == rkWrapped) return;
  state.CarriedBytes = inNext;
}

// --- TEditorParser ----------------------------------------------------------------

TEditorParser::TEditorParser(TEditorFountain* fountain) : TFountainParser(fountain) {
  TEditorParser::InitMethodTable();
}

// The base tables are rebuilt first, then the editor's kinds are added to table2_.
void TEditorParser::InitMethodTable() {
  TFountainParser::InitMethodTable();
  table2_[tokQuotation] = static_cast<Proc>(&TEditorParser::QuotationProc);
  table2_[tokControlCode] = static_cast<Proc>(&TEditorParser::ControlCodeProc);
  table2_[tokControlCodeHex] = static_cast<Proc>(&TEditorParser::ControlCodeHexProc);
}

// The order matters. Each Is*Proc moves p_ past its prefix on success, so the procedure that
// follows starts after it. "#$" is tested before "#", so "#$1F" becomes one hex control code.
void TEditorParser::Dispatch() {
  const TEditorFountain& f = EditorFountain();
  if (BracketIndex >= -1 && IsBracketProc())
    BracketProc();
  else if (f.Mail && IsMailProc())
    MailProc();
  else if (f.Url && IsUrlProc())
    UrlProc();
  else if (IsCommenterProc())
    CommentProc();
  else if (IsQuotationProc())
    QuotationProc();
  else if (IsControlCodeHexProc())
    ControlCodeHexProc();
  else if (IsControlCodeProc())
    ControlCodeProc();
  else if (IsHexPrefixProc())
    HexProc();
  else
    CallTable1();
}

// Only the first character of Quotation counts, and never when it is the lead byte of a pair.
bool TEditorParser::IsQuotationProc() {
  const std::string& q = EditorFountain().Quotation;
  if (q.empty() || Cur() != static_cast<unsigned char>(q[0]) || Pair()) return false;
  ++p_;
  return true;
}

// Empty Quotation gives a zero-length token; this is reachable only when a carried quotation
// resumes.
void TEditorParser::QuotationProc() {
  const std::string& q = EditorFountain().Quotation;
  if (q.empty()) {
    token_ = tokQuotation;
    return;
  }
  QuotedProc(q[0], tokQuotation, false);
}

bool TEditorParser::IsCommenterProc() {
  const std::string& c = EditorFountain().Commenter;
  if (!Matches(c)) return false;
  p_ += c.size();
  return true;
}

// Double-byte prefix characters compare byte for byte, and single-byte ones compare
// case-insensitively. With prefix "0x", "0X1F" matches, and HexProc then takes "1F". q is local,
// so p_ is unchanged on failure.
bool TEditorParser::IsHexPrefixProc() {
  const std::string& prefix = EditorFountain().HexPrefix;
  if (prefix.empty()) return false;
  size_t i = 0, q = p_;
  while (i < prefix.size()) {
    const size_t len = EditorCharLen(prefix, i);
    if (len == 2) {
      if (!IsDbcsPair(text_, q) || text_.compare(q, 2, prefix, i, 2) != 0) return false;
      q += 2;
    } else {
      if (q >= text_.size() || IsDbcsPair(text_, q) ||
          UpperAscii(At(q)) != UpperAscii(static_cast<unsigned char>(prefix[i])))
        return false;
      ++q;
    }
    i += len;
  }
  p_ = q;
  return true;
}

bool TEditorParser::IsControlCodeHexProc() {
  if (!EditorFountain().ControlCode || !Matches("#$")) return false;
  p_ += 2;
  return true;
}

void TEditorParser::ControlCodeHexProc() {
  token_ = tokControlCodeHex;
  while (IsHexDigit(Cur())) ++p_;
}

bool TEditorParser::IsControlCodeProc() {
  if (!EditorFountain().ControlCode || Cur() != '#') return false;
  ++p_;
  return true;
}

void TEditorParser::ControlCodeProc() {
  token_ = tokControlCode;
  while (IsDigit(Cur())) ++p_;
}

// Reserved words override the token kind, and brackets use their own item colour. Tabs, ends,
// single and double quotes, and unknown kinds return nullptr, which callers must handle.
TFountainColor* TEditorParser::TokenToFountainColor() {
  TEditorColors& c = EditorFountain().Colors();
  if (IsReserveWord()) return &c.Reserve();
  switch (token_) {
    case tokSymbol: return &c.Symbol();
    case tokInteger:
    case tokFloat:
    case tokHex: return &c.Int();
    case tokBracket: {
      const TFountainBracketCollection& b = fountain_->Brackets();
      return lastBracketIndex_ >= 0 && lastBracketIndex_ < b.Count() ? &b.Item(lastBracketIndex_).ItemColor() : nullptr;
    }
    case tokComment: return &c.Comment();
    case tokReserved: return &c.Reserve();
    case tokAnk: return &c.Ank();
    case tokDbSymbol:
    case tokDbNumber:
    case tokDbAlphabet:
    case tokHiragana:
    case tokKatakana:
    case tokKanji:
    case tokKanaSymbol:
    case tokHalfKatakana: return &c.DBCS();
    case tokUrl: return &c.Url();
    case tokMail: return &c.Mail();
    case tokQuotation:
    case tokControlCode:
    case tokControlCodeHex: return &c.Str();
    default: return nullptr;
  }
}

}  // namespace pino
