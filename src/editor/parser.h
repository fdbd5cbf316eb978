// Lexers that split one row of Shift_JIS text into tokens for colouring.
//
// The scan is table-driven: the current byte picks a scanner, and a token
// left unfinished at the end of the previous row picks the scanner that
// continues it. Between rows a small state (TRowParseState) is carried: the
// open bracket, a token that straddles the row end, and bytes kept for
// subclasses. The scanners never read past the end of the text and never
// take a byte after a lone lead byte as its partner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/fountain.h"
#include "editor/row_strings.h"

namespace pino {

// Token kinds, stored in rows and in the carried state.
enum TTokenKind : uint8_t {
  tokEnd = 0,
  tokSymbol = 1,
  tokInteger = 3,
  tokFloat = 4,
  tokBracket = 6,
  tokComment = 7,
  tokReserved = 8,
  tokTab = 9,
  tokAnk = 11,
  tokDbSymbol = 12,
  tokDbNumber = 14,
  tokDbAlphabet = 15,
  tokHiragana = 16,
  tokKatakana = 17,
  tokKanji = 18,
  tokKanaSymbol = 19,
  tokHalfKatakana = 20,
  tokUrl = 21,
  tokMail = 22,
  tokHex = 23,
  tokSingleQuote = 24,
  tokDoubleQuote = 25,
  tokQuotation = 26,
  tokControlCode = 27,
  tokControlCodeHex = 28,
};

// A set of token kinds (all below 32).
using TTokenSet = uint32_t;
constexpr TTokenSet TokenBit(int kind) { return TTokenSet{1} << kind; }

class TFountainParser {
 public:
  // Raises EEditorError without a fountain.
  explicit TFountainParser(TFountain* fountain);
  virtual ~TFountainParser() = default;
  TFountainParser(const TFountainParser&) = delete;
  TFountainParser& operator=(const TFountainParser&) = delete;

  TFountain* Fountain() const { return fountain_; }

  // Loads a row's text and its start state; the scan begins at the start.
  void NewData(std::string_view text, const TRowParseState& state);
  // The next token's kind; tokEnd at the end of the row.
  int Next();
  // Turns the state at the start of the row into the state at its end.
  virtual void ParseRowState(int row, const TRowAttributeStringList& strings, TRowParseState& state);
  // The colour of the current token; null for the editor's own colours.
  virtual TFountainColor* TokenToFountainColor() = 0;

  int Token() const { return token_; }
  size_t SourcePos() const { return tokenStart_; }
  size_t TokenLength() const { return p_ - tokenStart_; }
  std::string_view TokenString() const { return std::string_view(text_).substr(tokenStart_, p_ - tokenStart_); }
  bool IsReserveWord() const;

  int BracketIndex = -1;  // -2 no brackets at all, -1 none open, else the open one
  int LastBracketIndex() const { return lastBracketIndex_; }
  int RowKind = 0;
  int PrevRowKind = 0;
  int ElementState = 0;
  int ExtraState = 0;
  int CarriedToken = 0;
  int CarriedBytes = 0;
  int SubState = 0;
  std::string StateText;

 protected:
  struct NoFountain {};
  explicit TFountainParser(NoFountain);
  using Proc = void (TFountainParser::*)();

  virtual void InitMethodTable();
  virtual void Dispatch();
  virtual TTokenSet GetLineTokens() const { return TokenBit(tokComment) | TokenBit(tokSingleQuote) | TokenBit(tokDoubleQuote); }
  virtual TTokenSet GetRowTokens() const { return TokenBit(tokComment); }

  // The byte at a position, 0 past the end.
  unsigned char At(size_t i) const { return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0; }
  unsigned char Cur() const { return At(p_); }
  bool AtRowEnd() const {
    const unsigned char c = Cur();
    return c == 0 || c == '\r' || c == '\n';
  }
  bool Pair() const { return IsDbcsPair(text_, p_); }
  // The two-byte code at the pointer (0 when no pair stands there).
  unsigned Code() const { return Pair() ? (unsigned{At(p_)} << 8) | At(p_ + 1) : 0; }
  bool Matches(std::string_view s) const { return !s.empty() && std::string_view(text_).substr(p_, s.size()) == s; }
  // Moves over one character.
  void Step() { p_ += EditorCharLen(text_, p_); }
  void CallTable1();

  void SkipSpaces();
  bool IsBracketProc();
  void BracketProc();
  bool IsMailProc();
  void MailProc();
  bool IsUrlProc();
  void UrlProc();
  void ReserveProc();
  void NullProc();
  void TabProc();
  void LFProc();
  void CRProc();
  void CommentProc();
  void HexProc();
  void NumberProc();
  void AnkProc();
  void DBSymbolProc();
  void KanaProc();
  void KanjiProc();
  void KanaSymbolProc();
  void KatakanaProc();
  void SymbolProc();
  void SingleQuotationProc();
  void DoubleQuotationProc();
  void WrappedTokenProc();
  void QuotedProc(char quote, int kind, bool skipOpening);

  Proc table1_[256]{};
  Proc table2_[256]{};
  TFountain* fountain_ = nullptr;
  std::string text_;
  std::string joined_;  // a wrapped row and the next one, reused between rows
  size_t p_ = 0;
  size_t tokenStart_ = 0;
  int token_ = 0;
  int lastBracketIndex_ = -2;
  bool wrapped_ = false;  // a carried token is being finished
};

// The editor's default lexer: numbers with a hexadecimal prefix, a
// quotation character, a line commenter, control codes, mail addresses and
// URLs, coloured with the scheme's TEditorColors.
class TEditorParser : public TFountainParser {
 public:
  explicit TEditorParser(TEditorFountain* fountain);
  TFountainColor* TokenToFountainColor() override;

 protected:
  void InitMethodTable() override;
  void Dispatch() override;
  TTokenSet GetLineTokens() const override { return TFountainParser::GetLineTokens() | TokenBit(tokQuotation); }

 private:
  TEditorFountain& EditorFountain() const { return *static_cast<TEditorFountain*>(fountain_); }
  bool IsQuotationProc();
  void QuotationProc();
  bool IsCommenterProc();
  bool IsHexPrefixProc();
  bool IsControlCodeHexProc();
  void ControlCodeHexProc();
  bool IsControlCodeProc();
  void ControlCodeProc();
};

// A lexer without a scheme, for finding word and token boundaries. Start it
// with BracketIndex -2 in the state: it knows no brackets.
class TTokenParser : public TFountainParser {
 public:
  TTokenParser() : TFountainParser(NoFountain{}) {}
  TFountainColor* TokenToFountainColor() override { return nullptr; }
};

}  // namespace pino
