/*
 * Defines the property tables, setters and Assign methods of the editor's option objects. Each
 * StaticProperties builds one table per class, pairing each property name with a getter lambda and
 * a setter lambda. Setters of ranged values clamp the input before storing, and the Store helpers
 * report a change only when the value differs. Some Assign methods copy fields and call Changed
 * once. Others copy inside BeginUpdate … EndUpdate, so changes reported by sub-objects fold into
 * one. TEditorViewInfo owns a TEditorFountain, listens to its event list, and reports changes of
 * the fountain's plain-value settings itself.
 */
#include "editor/options.h"

#include "editor/row_strings.h"

#include <algorithm>
#include <utility>

namespace pino {

namespace {

// Pairs a cursor value with its identifier for the two lookups below.
struct CursorName {
  TCursor value;
  const char* name;
};

// Both lookups scan this table in order and stop at the first matching entry.
constexpr CursorName kCursorNames[] = {
    {0, "crDefault"},        {-1, "crNone"},        {-2, "crArrow"},         {-3, "crCross"},
    {-4, "crIBeam"},         {-22, "crSize"},       {-6, "crSizeNESW"},      {-7, "crSizeNS"},
    {-8, "crSizeNWSE"},      {-9, "crSizeWE"},      {-10, "crUpArrow"},      {-11, "crHourGlass"},
    {-12, "crDrag"},         {-13, "crNoDrop"},     {-14, "crHSplit"},       {-15, "crVSplit"},
    {-16, "crMultiDrag"},    {-17, "crSQLWait"},    {-18, "crNo"},           {-19, "crAppStart"},
    {-20, "crHelp"},         {-21, "crHandPoint"},  {-22, "crSizeAll"},      {crRightArrow, "crRightArrow"},
    {crDragSelCopy, "crDragSelCopy"},
};

// Uses operator== of T to decide, so setting an equal value calls nothing on the owner.
template <class T>
void Store(T& field, T v, TNotifyPersistent& owner) {
  if (field == v) return;
  field = v;
  owner.Changed();
}

}  // namespace

// The comma expression stores the name and returns true. On a miss, ident is left as it was.
bool CursorToIdent(TCursor cursor, std::string& ident) {
  for (const CursorName& c : kCursorNames)
    if (c.value == cursor) return ident = c.name, true;
  return false;
}

// The match is exact and case-sensitive: "crarrow" is not found, and cursor is then left
// unchanged.
bool IdentToCursor(std::string_view ident, TCursor& cursor) {
  for (const CursorName& c : kCursorNames)
    if (ident == c.name) return cursor = c.value, true;
  return false;
}

// --- TEditorCursors ---------------------------------------------------------------

const TPropTable& TEditorCursors::StaticProperties() {
  using C = TEditorCursors;
  // Builds one getter and setter pair from a pointer to member. The setter writes the field
  // directly, so a loaded cursor reports no change.
  auto cursor = [](std::string name, TCursor C::*field) {
    return IntProp<C>(
        std::move(name), [field](const C& o) { return o.*field; },
        [field](C& o, int32_t v) { o.*field = static_cast<TCursor>(v); });
  };
  // The function-local static is built on the first call and shared by every later call.
  static const TPropTable table{{
      cursor("DefaultCursor", &C::DefaultCursor),
      cursor("DragSelCopyCursor", &C::DragSelCopyCursor),
      cursor("DragSelCursor", &C::DragSelCursor),
      cursor("InSelCursor", &C::InSelCursor),
      cursor("LeftMarginCursor", &C::LeftMarginCursor),
      cursor("TopMarginCursor", &C::TopMarginCursor),
  }};
  return table;
}

// The six cursors are copied and one change is reported, even when every value was already equal.
void TEditorCursors::Assign(const TEditorCursors& source) {
  DefaultCursor = source.DefaultCursor;
  DragSelCursor = source.DragSelCursor;
  DragSelCopyCursor = source.DragSelCopyCursor;
  InSelCursor = source.InSelCursor;
  LeftMarginCursor = source.LeftMarginCursor;
  TopMarginCursor = source.TopMarginCursor;
  Changed();
}

// --- TEditorCaret ---------------------------------------------------------------------

TEditorCaret::TEditorCaret() : cursors_(std::make_unique<TEditorCursors>()) {}

const TPropTable& TEditorCaret::StaticProperties() {
  using C = TEditorCaret;
  // Same pattern as the cursor lambda: the plain flags are written directly and report nothing.
  auto flag = [](std::string name, bool C::*field) {
    return BoolProp<C>(
        std::move(name), [field](const C& o) { return o.*field; }, [field](C& o, bool v) { o.*field = v; });
  };
  static const TPropTable table{{
      flag("AutoCursor", &C::AutoCursor),
      flag("AutoIndent", &C::AutoIndent),
      flag("BackSpaceUnIndent", &C::BackSpaceUnIndent),
      ObjectProp<C, TEditorCursors>("Cursors", [](C& o) -> TEditorCursors& { return o.Cursors(); }),
      flag("FreeCaret", &C::FreeCaret),
      flag("FreeRow", &C::FreeRow),
      flag("InTab", &C::InTab),
      flag("KeepCaret", &C::KeepCaret),
      flag("LockScroll", &C::LockScroll),
      flag("NextLine", &C::NextLine),
      flag("PrevSpaceIndent", &C::PrevSpaceIndent),
      flag("RowSelect", &C::RowSelect),
      EnumProp<C>(
          "SelDragMode", {"dmManual", "dmAutomatic"}, [](const C& o) { return o.SelDragMode; },
          [](C& o, int32_t v) { o.SelDragMode = v == dmManual ? dmManual : dmAutomatic; }),
      flag("SelMove", &C::SelMove),
      flag("SoftTab", &C::SoftTab),
      EnumProp<C>(
          "Style", {"csDefault", "csBrief"}, [](const C& o) { return o.Style(); },
          [](C& o, int32_t v) { o.SetStyle(v == csBrief ? csBrief : csDefault); }),
      flag("TabIndent", &C::TabIndent),
      IntProp<C>(
          "TabSpaceCount", [](const C& o) { return o.TabSpaceCount(); },
          [](C& o, int32_t v) { o.SetTabSpaceCount(v); }),
  }};
  return table;
}

// Reports a change only when the style actually differs.
void TEditorCaret::SetStyle(TEditorCaretStyle v) { Store(style_, v, *this); }

// The value is clamped to 2..8 and then rounded down to an even number: 7 gives 6, 3 gives 2, 1
// gives 2, 12 gives 8.
void TEditorCaret::SetTabSpaceCount(int v) {
  v = std::clamp(v, 2, 8);
  Store(tabSpaceCount_, v - v % 2, *this);
}

// Assigning from itself returns without reporting. The private style_ and tabSpaceCount_ are
// copied as they stand, bypassing their setters, and the cursors are copied inside the open pair.
// EndUpdate reports one change even when nothing differed.
void TEditorCaret::Assign(const TEditorCaret& source) {
  if (&source == this) return;
  BeginUpdate();
  AutoCursor = source.AutoCursor;
  AutoIndent = source.AutoIndent;
  BackSpaceUnIndent = source.BackSpaceUnIndent;
  FreeCaret = source.FreeCaret;
  FreeRow = source.FreeRow;
  InTab = source.InTab;
  KeepCaret = source.KeepCaret;
  LockScroll = source.LockScroll;
  NextLine = source.NextLine;
  PrevSpaceIndent = source.PrevSpaceIndent;
  RowSelect = source.RowSelect;
  SelDragMode = source.SelDragMode;
  SelMove = source.SelMove;
  SoftTab = source.SoftTab;
  TabIndent = source.TabIndent;
  cursors_->Assign(*source.cursors_);
  style_ = source.style_;
  tabSpaceCount_ = source.tabSpaceCount_;
  EndUpdate();
}

// --- TEditorMargin ---------------------------------------------------------------------

const TPropTable& TEditorMargin::StaticProperties() {
  using C = TEditorMargin;
  static const TPropTable table{{
      IntProp<C>("Character", [](const C& o) { return o.Character(); }, [](C& o, int32_t v) { o.SetCharacter(v); }),
      IntProp<C>("Left", [](const C& o) { return o.Left(); }, [](C& o, int32_t v) { o.SetLeft(v); }),
      IntProp<C>("Line", [](const C& o) { return o.Line(); }, [](C& o, int32_t v) { o.SetLine(v); }),
      IntProp<C>("Top", [](const C& o) { return o.Top(); }, [](C& o, int32_t v) { o.SetTop(v); }),
  }};
  return table;
}

// Every margin shares this clamp: -5 gives 0 and 250 gives 100.
void TEditorMargin::Set(int& field, int v) { Store(field, std::clamp(v, 0, 100), *this); }

// underlineMargin_ is copied as well, although no property in the table reaches it.
void TEditorMargin::Assign(const TEditorMargin& source) {
  if (&source == this) return;
  BeginUpdate();
  character_ = source.character_;
  left_ = source.left_;
  line_ = source.line_;
  top_ = source.top_;
  underlineMargin_ = source.underlineMargin_;
  EndUpdate();
}

// --- Marks --------------------------------------------------------------------------------

const TPropTable& TEditorMark::StaticProperties() {
  using C = TEditorMark;
  static const TPropTable table{{
      ColorProp<C>("Color", [](const C& o) { return o.Color(); }, [](C& o, TColor v) { o.SetColor(v); }),
      BoolProp<C>("Visible", [](const C& o) { return o.Visible(); }, [](C& o, bool v) { o.SetVisible(v); }),
  }};
  return table;
}

// Each setter reports a change only when the stored value differs.
void TEditorMark::SetColor(TColor v) { Store(color_, v, *this); }
void TEditorMark::SetVisible(bool v) { Store(visible_, v, *this); }

// The change is reported even when the source held the same values.
void TEditorMark::Assign(const TEditorMark& source) {
  color_ = source.color_;
  visible_ = source.visible_;
  Changed();
}

// The five marks are created here, and each one's OnChange is hooked to this object's ChangedProc,
// so a change of any mark becomes a change of the marks.
TEditorMarks::TEditorMarks() {
  for (auto* slot : {&eofMark_, &retMark_, &wrapMark_, &hideMark_, &underline_}) {
    *slot = std::make_unique<TEditorMark>();
    (*slot)->OnChange = [this](TPersistent* sender) { ChangedProc(sender); };
  }
}

const TPropTable& TEditorMarks::StaticProperties() {
  using C = TEditorMarks;
  static const TPropTable table{{
      ObjectProp<C, TEditorMark>("EofMark", [](C& o) -> TEditorMark& { return o.EofMark(); }),
      ObjectProp<C, TEditorMark>("HideMark", [](C& o) -> TEditorMark& { return o.HideMark(); }),
      ObjectProp<C, TEditorMark>("RetMark", [](C& o) -> TEditorMark& { return o.RetMark(); }),
      ObjectProp<C, TEditorMark>("Underline", [](C& o) -> TEditorMark& { return o.Underline(); }),
      ObjectProp<C, TEditorMark>("WrapMark", [](C& o) -> TEditorMark& { return o.WrapMark(); }),
  }};
  return table;
}

// Each mark's Assign reports through the hook set in the constructor. Those reports are held back
// by the open update, so EndUpdate reports a single change.
void TEditorMarks::Assign(const TEditorMarks& source) {
  if (&source == this) return;
  BeginUpdate();
  eofMark_->Assign(*source.eofMark_);
  retMark_->Assign(*source.retMark_);
  wrapMark_->Assign(*source.wrapMark_);
  hideMark_->Assign(*source.hideMark_);
  underline_->Assign(*source.underline_);
  EndUpdate();
}

// --- TEditorViewInfo ------------------------------------------------------------------------

TEditorViewInfo::TEditorViewInfo(TPersistent* owner) : owner_(owner) { fountain_ = CreateFountain(); }

TEditorViewInfo::~TEditorViewInfo() = default;

// The listener registered here receives the fountain as sender, because the fountain owns its
// event list, so ChangedProc always passes the change on. A change of the fountain's colours,
// brackets or word list thus becomes a change of this object. The handle is kept in listener_.
std::unique_ptr<TEditorFountain> TEditorViewInfo::CreateFountain() {
  auto fountain = std::make_unique<TEditorFountain>();
  listener_ = fountain->NotifyEventList().Add([this](TPersistent* sender) { ChangedProc(sender); });
  return fountain;
}

// The Brackets property is capped at kMaxItems (14) items.
const TPropTable& TEditorViewInfo::StaticProperties() {
  using C = TEditorViewInfo;
  static const TPropTable table{{
      CollectionProp<C, TFountainBracketItem>("Brackets", TFountainBracketCollection::kMaxItems,
                                              [](C& o) -> TFountainBracketCollection& { return o.Brackets(); }),
      ObjectProp<C, TEditorColors>("Colors", [](C& o) -> TEditorColors& { return o.Colors(); }),
      StrProp<C>("Commenter", [](const C& o) { return o.Commenter(); },
                 [](C& o, const std::string& v) { o.SetCommenter(v); }),
      BoolProp<C>("ControlCode", [](const C& o) { return o.ControlCode(); }, [](C& o, bool v) { o.SetControlCode(v); }),
      StrProp<C>("HexPrefix", [](const C& o) { return o.HexPrefix(); },
                 [](C& o, const std::string& v) { o.SetHexPrefix(v); }),
      BoolProp<C>("Mail", [](const C& o) { return o.Mail(); }, [](C& o, bool v) { o.SetMail(v); }),
      StrProp<C>("Quotation", [](const C& o) { return o.Quotation(); },
                 [](C& o, const std::string& v) { o.SetQuotation(v); }),
      BoolProp<C>("Url", [](const C& o) { return o.Url(); }, [](C& o, bool v) { o.SetUrl(v); }),
  }};
  return table;
}

namespace {
// T and V may differ: a std::string field is compared with a string_view and then built from it.
// The change is reported on the view info, because the fountain's plain fields tell nobody.
template <class T, class V>
void StoreFountain(T& field, V v, TNotifyPersistent& owner) {
  if (field == v) return;
  field = T(v);
  owner.Changed();
}
}  // namespace

// These setters write the fountain's public fields, so an unchanged value reports nothing.
void TEditorViewInfo::SetCommenter(std::string_view v) { StoreFountain(fountain_->Commenter, v, *this); }
void TEditorViewInfo::SetControlCode(bool v) { StoreFountain(fountain_->ControlCode, v, *this); }
void TEditorViewInfo::SetHexPrefix(std::string_view v) { StoreFountain(fountain_->HexPrefix, v, *this); }
void TEditorViewInfo::SetMail(bool v) { StoreFountain(fountain_->Mail, v, *this); }
void TEditorViewInfo::SetUrl(bool v) { StoreFountain(fountain_->Url, v, *this); }

void TEditorViewInfo::SetQuotation(std::string_view v) {
  // The first character; a double-byte one is kept whole.
  size_t n = 0;
  // Example: "'abc" keeps only "'". An empty value stores an empty string.
  if (!v.empty()) n = IsDbcsPair(v, 0) ? 2 : 1;
  StoreFountain(fountain_->Quotation, v.substr(0, n), *this);
}

// The copy goes through the setters, so the quotation is cut to one character again and unchanged
// settings report nothing. Changes of brackets and colours arrive through the fountain listener
// and are held back by the open update until EndUpdate.
void TEditorViewInfo::Assign(const TEditorViewInfo& source) {
  if (&source == this) return;
  BeginUpdate();
  SetBrackets(source.Brackets());
  SetColors(source.Colors());
  SetCommenter(source.Commenter());
  SetControlCode(source.ControlCode());
  SetHexPrefix(source.HexPrefix());
  SetMail(source.Mail());
  SetQuotation(source.Quotation());
  SetUrl(source.Url());
  EndUpdate();
}

// --- Ruler and bars ------------------------------------------------------------------------------

const TPropTable& TEditorRuler::StaticProperties() {
  using C = TEditorRuler;
  static const TPropTable table{{
      ColorProp<C>("BkColor", [](const C& o) { return o.BkColor(); }, [](C& o, TColor v) { o.SetBkColor(v); }),
      ColorProp<C>("Color", [](const C& o) { return o.Color(); }, [](C& o, TColor v) { o.SetColor(v); }),
      BoolProp<C>("Edge", [](const C& o) { return o.Edge(); }, [](C& o, bool v) { o.SetEdge(v); }),
      IntProp<C>("GaugeRange", [](const C& o) { return o.GaugeRange(); }, [](C& o, int32_t v) { o.SetGaugeRange(v); }),
      ColorProp<C>("MarkColor", [](const C& o) { return o.MarkColor(); }, [](C& o, TColor v) { o.SetMarkColor(v); }),
      BoolProp<C>("Visible", [](const C& o) { return o.Visible(); }, [](C& o, bool v) { o.SetVisible(v); }),
  }};
  return table;
}

// Only 8 or 10 can be stored: 7 gives 8, 9 gives 8, 10 gives 10, 12 gives 10.
void TEditorRuler::SetGaugeRange(int v) {
  v = std::clamp(v, 8, 10);
  Set(gaugeRange_, v - v % 2);
}

// The fields are copied without an update pair and one change is reported unconditionally.
void TEditorRuler::Assign(const TEditorRuler& source) {
  bkColor_ = source.bkColor_;
  color_ = source.color_;
  edge_ = source.edge_;
  gaugeRange_ = source.gaugeRange_;
  markColor_ = source.markColor_;
  visible_ = source.visible_;
  Changed();
}

const TPropTable& TEditorLeftbar::StaticProperties() {
  using C = TEditorLeftbar;
  static const TPropTable table{{
      ColorProp<C>("BkColor", [](const C& o) { return o.BkColor(); }, [](C& o, TColor v) { o.SetBkColor(v); }),
      ColorProp<C>("Color", [](const C& o) { return o.Color(); }, [](C& o, TColor v) { o.SetColor(v); }),
      IntProp<C>("Column", [](const C& o) { return o.Column(); }, [](C& o, int32_t v) { o.SetColumn(v); }),
      BoolProp<C>("Edge", [](const C& o) { return o.Edge(); }, [](C& o, bool v) { o.SetEdge(v); }),
      IntProp<C>("LeftMargin", [](const C& o) { return o.LeftMargin(); }, [](C& o, int32_t v) { o.SetLeftMargin(v); }),
      IntProp<C>("RightMargin", [](const C& o) { return o.RightMargin(); },
                 [](C& o, int32_t v) { o.SetRightMargin(v); }),
      BoolProp<C>("ShowNumber", [](const C& o) { return o.ShowNumber(); }, [](C& o, bool v) { o.SetShowNumber(v); }),
      EnumProp<C>(
          "ShowNumberMode", {"nmRow", "nmLine"}, [](const C& o) { return o.ShowNumberMode(); },
          [](C& o, int32_t v) { o.SetShowNumberMode(v == nmLine ? nmLine : nmRow); }),
      BoolProp<C>("Visible", [](const C& o) { return o.Visible(); }, [](C& o, bool v) { o.SetVisible(v); }),
      BoolProp<C>("ZeroBase", [](const C& o) { return o.ZeroBase(); }, [](C& o, bool v) { o.SetZeroBase(v); }),
      BoolProp<C>("ZeroLead", [](const C& o) { return o.ZeroLead(); }, [](C& o, bool v) { o.SetZeroLead(v); }),
  }};
  return table;
}

// A column of 0 becomes 1, and 20 becomes 8. The margins are limited to 0..100.
void TEditorLeftbar::SetColumn(int v) { Set(column_, std::clamp(v, 1, 8)); }
void TEditorLeftbar::SetLeftMargin(int v) { Set(leftMargin_, std::clamp(v, 0, 100)); }
void TEditorLeftbar::SetRightMargin(int v) { Set(rightMargin_, std::clamp(v, 0, 100)); }

// One unconditional change is reported after the copy.
void TEditorLeftbar::Assign(const TEditorLeftbar& source) {
  bkColor_ = source.bkColor_;
  color_ = source.color_;
  column_ = source.column_;
  edge_ = source.edge_;
  leftMargin_ = source.leftMargin_;
  rightMargin_ = source.rightMargin_;
  showNumber_ = source.showNumber_;
  showNumberMode_ = source.showNumberMode_;
  visible_ = source.visible_;
  zeroBase_ = source.zeroBase_;
  zeroLead_ = source.zeroLead_;
  Changed();
}

const TPropTable& TEditorImagebar::StaticProperties() {
  using C = TEditorImagebar;
  static const TPropTable table{{
      IntProp<C>("DigitWidth", [](const C& o) { return o.DigitWidth(); }, [](C& o, int32_t v) { o.SetDigitWidth(v); }),
      IntProp<C>("LeftMargin", [](const C& o) { return o.LeftMargin(); }, [](C& o, int32_t v) { o.SetLeftMargin(v); }),
      IntProp<C>("MarkWidth", [](const C& o) { return o.MarkWidth(); }, [](C& o, int32_t v) { o.SetMarkWidth(v); }),
      IntProp<C>("RightMargin", [](const C& o) { return o.RightMargin(); },
                 [](C& o, int32_t v) { o.SetRightMargin(v); }),
      BoolProp<C>("Visible", [](const C& o) { return o.Visible(); }, [](C& o, bool v) { o.SetVisible(v); }),
  }};
  return table;
}

// Clamps to 0..100 before Store, so an out-of-range value that clamps to the current value reports
// nothing.
void TEditorImagebar::SetLimited(int& field, int v) { Store(field, std::clamp(v, 0, 100), *this); }
void TEditorImagebar::SetVisible(bool v) { Store(visible_, v, *this); }

// One unconditional change is reported after the copy.
void TEditorImagebar::Assign(const TEditorImagebar& source) {
  digitWidth_ = source.digitWidth_;
  leftMargin_ = source.leftMargin_;
  markWidth_ = source.markWidth_;
  rightMargin_ = source.rightMargin_;
  visible_ = source.visible_;
  Changed();
}

const TPropTable& TEditorSpeed::StaticProperties() {
  using C = TEditorSpeed;
  // The setter narrows the value to uint8_t, which wraps modulo 256: 300 is stored as 44 and -1 as
  // 255. The field is written directly and no change is reported.
  auto range = [](std::string name, uint8_t C::*field) {
    return IntProp<C>(
        std::move(name), [field](const C& o) { return o.*field; },
        [field](C& o, int32_t v) { o.*field = static_cast<uint8_t>(v); });
  };
  static const TPropTable table{{
      range("CaretVerticalAc", &C::CaretVerticalAc),
      BoolProp<C>("InitBracketsFull", [](const C& o) { return o.InitBracketsFull; },
                  [](C& o, bool v) { o.InitBracketsFull = v; }),
      range("PageVerticalRange", &C::PageVerticalRange),
      range("PageVerticalRangeAc", &C::PageVerticalRangeAc),
  }};
  return table;
}

// --- TEditorWrapOption -----------------------------------------------------------------------------

const std::string& TEditorWrapOption::DefaultFollowStr() {
  // Built on the first call and returned by reference. The constructor copies it, so later edits
  // to an option never touch the default.
  static const std::string s = "、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』!),.:;?]}｡｣､･ｰﾞﾟ";
  return s;
}
const std::string& TEditorWrapOption::DefaultLeadStr() {
  static const std::string s = "（［｛「『([{｢";
  return s;
}
const std::string& TEditorWrapOption::DefaultPunctuationStr() {
  static const std::string s = "、。，．,.｡､";
  return s;
}

// Each option starts with its own copy of the three default strings.
TEditorWrapOption::TEditorWrapOption()
    : followStr_(DefaultFollowStr()), leadStr_(DefaultLeadStr()), punctuationStr_(DefaultPunctuationStr()) {}

const TPropTable& TEditorWrapOption::StaticProperties() {
  using C = TEditorWrapOption;
  static const TPropTable table{{
      BoolProp<C>("FollowPunctuation", [](const C& o) { return o.FollowPunctuation(); },
                  [](C& o, bool v) { o.SetFollowPunctuation(v); }),
      BoolProp<C>("FollowRetMark", [](const C& o) { return o.FollowRetMark(); },
                  [](C& o, bool v) { o.SetFollowRetMark(v); }),
      StrProp<C>("FollowStr", [](const C& o) { return o.FollowStr(); },
                 [](C& o, const std::string& v) { o.SetFollowStr(v); }),
      BoolProp<C>("Leading", [](const C& o) { return o.Leading(); }, [](C& o, bool v) { o.SetLeading(v); }),
      StrProp<C>("LeadStr", [](const C& o) { return o.LeadStr(); }, [](C& o, const std::string& v) { o.SetLeadStr(v); }),
      StrProp<C>("PunctuationStr", [](const C& o) { return o.PunctuationStr(); },
                 [](C& o, const std::string& v) { o.SetPunctuationStr(v); }),
      BoolProp<C>("WordBreak", [](const C& o) { return o.WordBreak(); }, [](C& o, bool v) { o.SetWordBreak(v); }),
      IntProp<C>("WrapByte", [](const C& o) { return o.WrapByte(); }, [](C& o, int32_t v) { o.SetWrapByte(v); }),
  }};
  return table;
}

// Clamped to 20..250: 10 gives 20 and 300 gives 250.
void TEditorWrapOption::SetWrapByte(int v) { Set(wrapByte_, std::clamp(v, 20, 250)); }

// One unconditional change is reported after the copy.
void TEditorWrapOption::Assign(const TEditorWrapOption& source) {
  followRetMark_ = source.followRetMark_;
  followPunctuation_ = source.followPunctuation_;
  followStr_ = source.followStr_;
  leading_ = source.leading_;
  leadStr_ = source.leadStr_;
  punctuationStr_ = source.punctuationStr_;
  wordBreak_ = source.wordBreak_;
  wrapByte_ = source.wrapByte_;
  Changed();
}

// --- TEditorFont -------------------------------------------------------------------------------------

const TPropTable& TEditorFont::StaticProperties() {
  using C = TEditorFont;
  // The names of the Style set's members, static like the table that uses them.
  static const std::vector<std::string> styleNames{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
  static const TPropTable table{{
      IntProp<C>("Charset", [](const C& o) { return o.Charset(); }, [](C& o, int32_t v) { o.SetCharset(v); }),
      ColorProp<C>("Color", [](const C& o) { return o.Color(); }, [](C& o, TColor v) { o.SetColor(v); }),
      IntProp<C>("Height", [](const C& o) { return o.Height(); }, [](C& o, int32_t v) { o.SetHeight(v); }),
      StrProp<C>("Name", [](const C& o) { return o.Name(); }, [](C& o, const std::string& v) { o.SetName(v); }),
      EnumProp<C>(
          "Pitch", {"fpDefault", "fpVariable", "fpFixed"}, [](const C& o) { return o.Pitch(); },
          [](C& o, int32_t v) { o.SetPitch(v == fpVariable ? fpVariable : v == fpFixed ? fpFixed : fpDefault); }),
      SetProp<C>("Style", styleNames, [](const C& o) { return o.Style(); },
                 [](C& o, int32_t v) { o.SetStyle(static_cast<TFontStyles>(v)); }),
  }};
  return table;
}

// Assigning from itself reports nothing. Otherwise every field is copied and EndUpdate reports one
// change.
void TEditorFont::Assign(const TEditorFont& source) {
  if (&source == this) return;
  BeginUpdate();
  charset_ = source.charset_;
  color_ = source.color_;
  height_ = source.height_;
  name_ = source.name_;
  pitch_ = source.pitch_;
  style_ = source.style_;
  EndUpdate();
}

}  // namespace pino
