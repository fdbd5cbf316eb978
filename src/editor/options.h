// The editor's option objects: one small settings object per topic (caret
// and editing, spacing, painted marks, the syntax view, the ruler, the
// line-number bar, the image bar, scrolling speeds, word-wrap rules) and the
// font description the property set keeps.
//
// A setter that limits its value stores the limited value and reports a
// change only when the stored value differs. Plain fields (the caret's
// switches, the cursors, the speeds) change without a report: the editor
// reads them when it needs them. Assign takes an object of the same class
// only and reports one change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/editor_types.h"
#include "editor/fountain.h"
#include "editor/notify.h"

namespace pino {

// --- Cursors ---------------------------------------------------------------

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crIBeam = -4;
constexpr TCursor crDrag = -12;
// The editor's own two cursors.
constexpr TCursor crRightArrow = 1;
constexpr TCursor crDragSelCopy = 2;

// The name of a cursor ("crIBeam"), or false for a number without one.
bool CursorToIdent(TCursor cursor, std::string& ident);
bool IdentToCursor(std::string_view ident, TCursor& cursor);

class TEditorCursors : public TNotifyPersistent {
 public:
  const char* ClassName() const override { return "TEditorCursors"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorCursors& source);

  TCursor DefaultCursor = crIBeam;
  TCursor DragSelCursor = crDrag;
  TCursor DragSelCopyCursor = crDragSelCopy;
  TCursor InSelCursor = crDefault;
  TCursor LeftMarginCursor = crRightArrow;
  TCursor TopMarginCursor = crDefault;
};

// --- Caret and editing -------------------------------------------------------

enum TDragMode : int { dmManual, dmAutomatic };
enum TEditorCaretStyle : int { csDefault, csBrief };

class TEditorCaret : public TNotifyPersistent {
 public:
  TEditorCaret();
  const char* ClassName() const override { return "TEditorCaret"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorCaret& source);

  bool AutoCursor = true;
  bool AutoIndent = true;
  bool BackSpaceUnIndent = true;
  bool FreeCaret = true;
  bool FreeRow = false;
  bool InTab = false;
  bool KeepCaret = false;
  bool LockScroll = false;
  bool NextLine = false;
  bool PrevSpaceIndent = false;
  bool RowSelect = true;
  TDragMode SelDragMode = dmAutomatic;
  bool SelMove = true;
  bool SoftTab = false;
  bool TabIndent = false;

  TEditorCursors& Cursors() const { return *cursors_; }
  void SetCursors(const TEditorCursors& v) { cursors_->Assign(v); }
  TEditorCaretStyle Style() const { return style_; }
  void SetStyle(TEditorCaretStyle v);
  // 2, 4, 6 or 8: limited to 2..8, then rounded down to even.
  int TabSpaceCount() const { return tabSpaceCount_; }
  void SetTabSpaceCount(int v);

 private:
  std::unique_ptr<TEditorCursors> cursors_;
  TEditorCaretStyle style_ = csDefault;
  int tabSpaceCount_ = 8;
};

// --- Spacing -------------------------------------------------------------------

// Pixels; every value is limited to 0..100.
class TEditorMargin : public TNotifyPersistent {
 public:
  const char* ClassName() const override { return "TEditorMargin"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorMargin& source);

  int Character() const { return character_; }
  void SetCharacter(int v) { Set(character_, v); }
  int Left() const { return left_; }
  void SetLeft(int v) { Set(left_, v); }
  int Line() const { return line_; }
  void SetLine(int v) { Set(line_, v); }
  int Top() const { return top_; }
  void SetTop(int v) { Set(top_, v); }
  // The gap under each row kept for the underline mark (not stored).
  int UnderlineMargin() const { return underlineMargin_; }
  void SetUnderlineMargin(int v) { Set(underlineMargin_, v); }

 private:
  void Set(int& field, int v);
  int character_ = 0;
  int left_ = 19;
  int line_ = 0;
  int top_ = 2;
  int underlineMargin_ = 0;
};

// --- Marks -------------------------------------------------------------------------

class TEditorMark : public TNotifyPersistent {
 public:
  const char* ClassName() const override { return "TEditorMark"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorMark& source);

  TColor Color() const { return color_; }
  void SetColor(TColor v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);

 private:
  TColor color_ = clGray;
  bool visible_ = false;
};

// Five marks; a change of any of them is reported by the marks object.
class TEditorMarks : public TNotifyPersistent {
 public:
  TEditorMarks();
  const char* ClassName() const override { return "TEditorMarks"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorMarks& source);

  TEditorMark& EofMark() const { return *eofMark_; }
  TEditorMark& RetMark() const { return *retMark_; }
  TEditorMark& WrapMark() const { return *wrapMark_; }
  TEditorMark& HideMark() const { return *hideMark_; }
  TEditorMark& Underline() const { return *underline_; }

 private:
  std::unique_ptr<TEditorMark> eofMark_, retMark_, wrapMark_, hideMark_, underline_;
};

// --- Syntax view ----------------------------------------------------------------------

// The editor's syntax view: one scheme of its own, whose values it reads
// and writes. Changes inside the scheme's colours and brackets reach the
// view through the scheme's listener list.
class TEditorViewInfo : public TNotifyPersistent {
 public:
  // owner: what GetOwner answers (the editor or the property set).
  explicit TEditorViewInfo(TPersistent* owner = nullptr);
  ~TEditorViewInfo() override;
  const char* ClassName() const override { return "TEditorViewInfo"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorViewInfo& source);

  TPersistent* GetOwner() const { return owner_; }
  void SetOwner(TPersistent* owner) { owner_ = owner; }
  TEditorFountain& Fountain() const { return *fountain_; }

  TEditorBracketCollection& Brackets() const { return fountain_->Brackets(); }
  void SetBrackets(const TEditorBracketCollection& v) { fountain_->Brackets().Assign(v); }
  TEditorColors& Colors() const { return fountain_->Colors(); }
  void SetColors(const TEditorColors& v) { fountain_->SetColors(v); }
  const std::string& Commenter() const { return fountain_->Commenter; }
  void SetCommenter(std::string_view v);
  bool ControlCode() const { return fountain_->ControlCode; }
  void SetControlCode(bool v);
  const std::string& HexPrefix() const { return fountain_->HexPrefix; }
  void SetHexPrefix(std::string_view v);
  bool Mail() const { return fountain_->Mail; }
  void SetMail(bool v);
  // Only the first character of the value is kept.
  const std::string& Quotation() const { return fountain_->Quotation; }
  void SetQuotation(std::string_view v);
  bool Url() const { return fountain_->Url; }
  void SetUrl(bool v);

 protected:
  virtual std::unique_ptr<TEditorFountain> CreateFountain();

 private:
  TPersistent* owner_;
  std::unique_ptr<TEditorFountain> fountain_;
  TNotifyEventList::Handle listener_ = 0;
};

// --- Ruler and bars ----------------------------------------------------------------------

class TEditorRuler : public TNotifyPersistent {
 public:
  const char* ClassName() const override { return "TEditorRuler"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorRuler& source);

  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor v) { Set(bkColor_, v); }
  TColor Color() const { return color_; }
  void SetColor(TColor v) { Set(color_, v); }
  bool Edge() const { return edge_; }
  void SetEdge(bool v) { Set(edge_, v); }
  // 8 or 10.
  int GaugeRange() const { return gaugeRange_; }
  void SetGaugeRange(int v);
  TColor MarkColor() const { return markColor_; }
  void SetMarkColor(TColor v) { Set(markColor_, v); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { Set(visible_, v); }

 private:
  TColor bkColor_ = clSilver;
  TColor color_ = clBlack;
  bool edge_ = true;
  int gaugeRange_ = 10;
  TColor markColor_ = clBlack;
  bool visible_ = false;
};

enum TEditorShowNumberMode : int { nmRow, nmLine };

class TEditorLeftbar : public TNotifyPersistent {
 public:
  const char* ClassName() const override { return "TEditorLeftbar"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorLeftbar& source);

  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor v) { Set(bkColor_, v); }
  TColor Color() const { return color_; }
  void SetColor(TColor v) { Set(color_, v); }
  // Digits, 1..8.
  int Column() const { return column_; }
  void SetColumn(int v);
  bool Edge() const { return edge_; }
  void SetEdge(bool v) { Set(edge_, v); }
  int LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(int v);
  int RightMargin() const { return rightMargin_; }
  void SetRightMargin(int v);
  bool ShowNumber() const { return showNumber_; }
  void SetShowNumber(bool v) { Set(showNumber_, v); }
  TEditorShowNumberMode ShowNumberMode() const { return showNumberMode_; }
  void SetShowNumberMode(TEditorShowNumberMode v) { Set(showNumberMode_, v); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { Set(visible_, v); }
  bool ZeroBase() const { return zeroBase_; }
  void SetZeroBase(bool v) { Set(zeroBase_, v); }
  bool ZeroLead() const { return zeroLead_; }
  void SetZeroLead(bool v) { Set(zeroLead_, v); }

 private:
  TColor bkColor_ = clSilver;
  TColor color_ = clBlack;
  int column_ = 4;
  bool edge_ = true;
  int leftMargin_ = 8;
  int rightMargin_ = 4;
  bool showNumber_ = true;
  TEditorShowNumberMode showNumberMode_ = nmRow;
  bool visible_ = false;
  bool zeroBase_ = false;
  bool zeroLead_ = false;
};

// The four integers are limited to 0..100.
class TEditorImagebar : public TNotifyPersistent {
 public:
  const char* ClassName() const override { return "TEditorImagebar"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorImagebar& source);

  int DigitWidth() const { return digitWidth_; }
  void SetDigitWidth(int v) { SetLimited(digitWidth_, v); }
  int LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(int v) { SetLimited(leftMargin_, v); }
  int MarkWidth() const { return markWidth_; }
  void SetMarkWidth(int v) { SetLimited(markWidth_, v); }
  int RightMargin() const { return rightMargin_; }
  void SetRightMargin(int v) { SetLimited(rightMargin_, v); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v);

 private:
  void SetLimited(int& field, int v);
  int digitWidth_ = 8;
  int leftMargin_ = 2;
  int markWidth_ = 0;
  int rightMargin_ = 2;
  bool visible_ = true;
};

// Scrolling speeds: plain values (1..4), no change report.
class TEditorSpeed : public TPersistent {
 public:
  const char* ClassName() const override { return "TEditorSpeed"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorSpeed& source) { *this = source; }

  uint8_t CaretVerticalAc = 2;
  bool InitBracketsFull = false;
  uint8_t PageVerticalRange = 2;
  uint8_t PageVerticalRangeAc = 2;
};

// --- Word wrap ------------------------------------------------------------------------------

class TEditorWrapOption : public TNotifyPersistent {
 public:
  TEditorWrapOption();
  const char* ClassName() const override { return "TEditorWrapOption"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorWrapOption& source);

  // A line break may hang behind a full row.
  bool FollowRetMark() const { return followRetMark_; }
  void SetFollowRetMark(bool v) { Set(followRetMark_, v); }
  // Characters of PunctuationStr may hang beyond the width (2 cells).
  bool FollowPunctuation() const { return followPunctuation_; }
  void SetFollowPunctuation(bool v) { Set(followPunctuation_, v); }
  // Characters that must not begin a row.
  const std::string& FollowStr() const { return followStr_; }
  void SetFollowStr(std::string_view v) { Set(followStr_, std::string(v)); }
  // Switches on the LeadStr and FollowStr rules.
  bool Leading() const { return leading_; }
  void SetLeading(bool v) { Set(leading_, v); }
  // Characters that must not end a row.
  const std::string& LeadStr() const { return leadStr_; }
  void SetLeadStr(std::string_view v) { Set(leadStr_, std::string(v)); }
  const std::string& PunctuationStr() const { return punctuationStr_; }
  void SetPunctuationStr(std::string_view v) { Set(punctuationStr_, std::string(v)); }
  // Do not break inside a run of word characters.
  bool WordBreak() const { return wordBreak_; }
  void SetWordBreak(bool v) { Set(wordBreak_, v); }
  // Row width in cells, 20..250.
  int WrapByte() const { return wrapByte_; }
  void SetWrapByte(int v);

  static const std::string& DefaultFollowStr();
  static const std::string& DefaultLeadStr();
  static const std::string& DefaultPunctuationStr();

 private:
  bool followRetMark_ = false;
  bool followPunctuation_ = false;
  std::string followStr_;
  bool leading_ = false;
  std::string leadStr_;
  std::string punctuationStr_;
  bool wordBreak_ = false;
  int wrapByte_ = 80;
};

// --- Font ------------------------------------------------------------------------------------

// A font as the settings keep it: the face name (CP932), the height in
// pixels (negative: the character height without leading), styles, colour,
// character set and pitch. The widget turns it into a real font.
enum TFontPitch : int { fpDefault, fpVariable, fpFixed };
constexpr int DEFAULT_CHARSET = 1;
constexpr int SHIFTJIS_CHARSET = 128;

class TEditorFont : public TNotifyPersistent {
 public:
  const char* ClassName() const override { return "TFont"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }
  void Assign(const TEditorFont& source);
  bool operator==(const TEditorFont& o) const {
    return charset_ == o.charset_ && color_ == o.color_ && height_ == o.height_ && name_ == o.name_ &&
           pitch_ == o.pitch_ && style_ == o.style_;
  }

  int Charset() const { return charset_; }
  void SetCharset(int v) { Set(charset_, v); }
  TColor Color() const { return color_; }
  void SetColor(TColor v) { Set(color_, v); }
  int Height() const { return height_; }
  void SetHeight(int v) { Set(height_, v); }
  const std::string& Name() const { return name_; }
  void SetName(std::string_view v) { Set(name_, std::string(v)); }
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch v) { Set(pitch_, v); }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v) { Set(style_, v & (fsBold | fsItalic | fsUnderline | fsStrikeOut)); }

 private:
  int charset_ = DEFAULT_CHARSET;
  TColor color_ = clWindowText;
  int height_ = -11;
  std::string name_ = "MS Sans Serif";
  TFontPitch pitch_ = fpDefault;
  TFontStyles style_ = 0;
};

}  // namespace pino
