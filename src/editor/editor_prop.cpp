/*
 * Holds a full set of editor settings as owned parts (caret, font, bars, margin, marks, ruler,
 * speed, view, wrap rules) plus a few scalar values, and publishes them through a static property
 * table. Scalar setters fire their change callback only when the value really changes. Values are
 * copied between two sets, or between a set and a live TEditor, always in one fixed order; an
 * exception stops the copy and leaves what was already copied in place. SetEditorPartDefaults
 * fills a set with a complete default configuration.
 */
#include "editor/editor_prop.h"

#include <utility>

#include "editor/editor.h"

namespace pino {

// Each part is built by its own factory. The view is told this set is its owner. Color and font
// get base values here, which SetEditorPartDefaults later overrides.
TEditorProp::TEditorProp() {
  caret_ = CreateEditorCaret();
  font_ = std::make_unique<TEditorFont>();
  imagebar_ = CreateEditorImagebar();
  leftbar_ = CreateEditorLeftbar();
  margin_ = CreateEditorMargin();
  marks_ = CreateEditorMarks();
  ruler_ = CreateEditorRuler();
  view_ = CreateViewInfo();
  view_->SetOwner(this);
  speed_ = CreateEditorSpeed();
  wrapOption_ = CreateWrapOption();
  // Written straight to the field, so no OnColorChange runs while the object is still being built.
  color_ = clWindow;
  font_->SetColor(clWindowText);
  font_->SetName("FixedSys");
}

TEditorProp::~TEditorProp() = default;

// The table is built once, on the first call, and shared after that. Setters clamp bad integers: a
// HitStyle other than hsDraw or hsCaret becomes hsSelect, and a ScrollBars value outside
// ssNone..ssBoth becomes ssNone (7 gives ssNone).
const TPropTable& TEditorProp::StaticProperties() {
  using C = TEditorProp;
  static const TPropTable table = [] {
    TPropTable t{{
        ColorProp<C>("Color", [](const C& o) { return o.Color(); }, [](C& o, TColor v) { o.SetColor(v); }),
        ObjectProp<C, TEditorCaret>("Caret", [](C& o) -> TEditorCaret& { return o.Caret(); }),
        ObjectProp<C, TEditorFont>("Font", [](C& o) -> TEditorFont& { return o.Font(); }),
        EnumProp<C>(
            "HitStyle", {"hsSelect", "hsDraw", "hsCaret"}, [](const C& o) { return o.HitStyle(); },
            [](C& o, int32_t v) { o.SetHitStyle(v == hsDraw ? hsDraw : v == hsCaret ? hsCaret : hsSelect); }),
        ObjectProp<C, TEditorImagebar>("Imagebar", [](C& o) -> TEditorImagebar& { return o.Imagebar(); }),
        ObjectProp<C, TEditorLeftbar>("Leftbar", [](C& o) -> TEditorLeftbar& { return o.Leftbar(); }),
        ObjectProp<C, TEditorMargin>("Margin", [](C& o) -> TEditorMargin& { return o.Margin(); }),
        ObjectProp<C, TEditorMarks>("Marks", [](C& o) -> TEditorMarks& { return o.Marks(); }),
        StringListProp<C>(
            "ReserveWordList", [](const C& o) -> const std::vector<std::string>& { return o.ReserveWordList(); },
            [](C& o, const std::vector<std::string>& v) { o.SetReserveWordList(v); }),
        ObjectProp<C, TEditorRuler>("Ruler", [](C& o) -> TEditorRuler& { return o.Ruler(); }),
        EnumProp<C>(
            "ScrollBars", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"},
            [](const C& o) { return o.ScrollBars(); },
            [](C& o, int32_t v) { o.SetScrollBars(v >= ssNone && v <= ssBoth ? static_cast<TScrollStyle>(v) : ssNone); }),
        ObjectProp<C, TEditorSpeed>("Speed", [](C& o) -> TEditorSpeed& { return o.Speed(); }),
        ObjectProp<C, TEditorViewInfo>("View", [](C& o) -> TEditorViewInfo& { return o.View(); }),
        BoolProp<C>("WordWrap", [](const C& o) { return o.WordWrap(); }, [](C& o, bool v) { o.SetWordWrap(v); }),
        ObjectProp<C, TEditorWrapOption>("WrapOption", [](C& o) -> TEditorWrapOption& { return o.WrapOption(); }),
    }};
    // Properties inherited from TFileExtComponent are appended after this class's own, so they
    // come last in the table.
    for (const TPropInfo& p : TFileExtComponent::StaticProperties().Props) t.Props.push_back(p);
    return t;
  }();
  return table;
}

// The equality check makes repeated sets free: setting the same color twice fires OnColorChange
// only once. The other three setters below follow the same rule.
void TEditorProp::SetColor(TColor v) {
  if (color_ == v) return;
  color_ = v;
  if (OnColorChange) OnColorChange(this);
}

void TEditorProp::SetHitStyle(TEditorHitStyle v) {
  if (hitStyle_ == v) return;
  hitStyle_ = v;
  if (OnHitStyleChange) OnHitStyleChange(this);
}

void TEditorProp::SetScrollBars(TScrollStyle v) {
  if (scrollBars_ == v) return;
  scrollBars_ = v;
  if (OnScrollBarsChange) OnScrollBarsChange(this);
}

void TEditorProp::SetWordWrap(bool v) {
  if (wordWrap_ == v) return;
  wordWrap_ = v;
  if (OnWordWrapChange) OnWordWrapChange(this);
}

// What a settings set and an editor both hold, in the order they are copied.
template <class Source>
void TEditorProp::AssignShared(Source& source) {
    // Color, reserve words, scroll bars and word wrap go through setters, so their callbacks fire
    // when the value changes. Parts are copied with their own Assign.
    SetColor(source.Color());
    caret_->Assign(source.Caret());
    font_->Assign(source.Font());
    // The hit style is written straight to the field, so no OnHitStyleChange fires here, whereas
    // AssignTo goes through SetHitStyle.
    hitStyle_ = source.HitStyle();
    imagebar_->Assign(source.Imagebar());
    leftbar_->Assign(source.Leftbar());
    margin_->Assign(source.Margin());
    marks_->Assign(source.Marks());
    SetReserveWordList(source.ReserveWordList());
    ruler_->Assign(source.Ruler());
    SetScrollBars(source.ScrollBars());
    speed_->Assign(source.Speed());
    view_->Assign(source.View());
    SetWordWrap(source.WordWrap());
    wrapOption_->Assign(source.WrapOption());
}

// Copying from itself is skipped. Only this overload also takes the file-extension list, because
// an editor source does not supply one.
void TEditorProp::Assign(const TEditorProp& source) {
  if (&source == this) return;
  try {
    AssignShared(source);
    SetFileExtList(source.FileExtList());
  } catch (...) {
    // An error in the middle ends the copy; what was copied stays.
  }
}

// Mirrors Assign from the destination's side. Every scalar goes through dest's setters, so dest's
// callbacks fire for each value that differs, and dest's file-extension list is replaced as well.
void TEditorProp::AssignTo(TEditorProp& dest) const {
  if (&dest == this) return;
  try {
    dest.SetColor(Color());
    dest.Caret().Assign(Caret());
    dest.Font().Assign(Font());
    dest.SetHitStyle(HitStyle());
    dest.Imagebar().Assign(Imagebar());
    dest.Leftbar().Assign(Leftbar());
    dest.Margin().Assign(Margin());
    dest.Marks().Assign(Marks());
    dest.SetReserveWordList(ReserveWordList());
    dest.Ruler().Assign(Ruler());
    dest.SetScrollBars(ScrollBars());
    dest.Speed().Assign(Speed());
    dest.View().Assign(View());
    dest.SetWordWrap(WordWrap());
    dest.WrapOption().Assign(WrapOption());
    dest.SetFileExtList(FileExtList());
  } catch (...) {
    // As Assign: the copy ends quietly.
  }
}

// No self-check is needed because the source is an editor, not a set. The file-extension list is
// left untouched.
void TEditorProp::Assign(TEditor& source) {
  try {
    AssignShared(source);
  } catch (...) {
    // As between two sets: the copy ends quietly.
  }
}

// Pushes each value through the editor's own setters, except the font, which is assigned into the
// editor's font object. The file-extension list is not sent to the editor.
void TEditorProp::AssignTo(TEditor& dest) const {
  try {
    dest.SetColor(Color());
    dest.SetCaret(Caret());
    dest.Font().Assign(Font());
    dest.SetHitStyle(HitStyle());
    dest.SetImagebar(Imagebar());
    dest.SetLeftbar(Leftbar());
    dest.SetMargin(Margin());
    dest.SetMarks(Marks());
    dest.SetReserveWordList(ReserveWordList());
    dest.SetRuler(Ruler());
    dest.SetScrollBars(ScrollBars());
    dest.SetSpeed(Speed());
    dest.SetView(View());
    // The rows are wrapped once: with the new rules when wrapping goes on,
    // before the rules change when it goes off.
    if (WordWrap()) {
      dest.SetWrapOption(WrapOption());
      dest.SetWordWrap(true);
    } else {
      dest.SetWordWrap(false);
      dest.SetWrapOption(WrapOption());
    }
  } catch (...) {
    // As between two sets: the copy ends quietly.
  }
}

// Every value is set through setters or part methods, so callbacks fire wherever the set held
// something different.
void SetEditorPartDefaults(TEditorProp& p) {
  p.SetColor(clWhite);
  TEditorFont& f = p.Font();
  f.SetCharset(SHIFTJIS_CHARSET);
  f.SetColor(clBlack);
  f.SetHeight(-12);
  f.SetName("FixedSys");
  f.SetStyle(0);
  p.SetHitStyle(hsSelect);
  p.SetScrollBars(ssBoth);
  p.SetWordWrap(false);
  p.SetReserveWordList({"＊"});

  // Caret flags are plain fields, so setting them triggers nothing. Tab width is set to four
  // spaces through SetTabSpaceCount.
  TEditorCaret& c = p.Caret();
  c.AutoCursor = true;
  c.AutoIndent = true;
  c.BackSpaceUnIndent = false;
  c.FreeCaret = false;
  c.FreeRow = false;
  c.InTab = false;
  c.KeepCaret = false;
  c.LockScroll = false;
  c.NextLine = true;
  c.PrevSpaceIndent = true;
  c.RowSelect = true;
  c.SelDragMode = dmAutomatic;
  c.SelMove = true;
  c.SoftTab = false;
  c.SetStyle(csDefault);
  c.TabIndent = false;
  c.SetTabSpaceCount(4);
  TEditorCursors& cur = c.Cursors();
  cur.DefaultCursor = crIBeam;
  cur.DragSelCursor = crDrag;
  cur.DragSelCopyCursor = crDragSelCopy;
  cur.InSelCursor = crDefault;
  cur.LeftMarginCursor = crRightArrow;
  cur.TopMarginCursor = crDefault;

  TEditorImagebar& ib = p.Imagebar();
  ib.SetDigitWidth(8);
  ib.SetLeftMargin(2);
  ib.SetMarkWidth(0);
  ib.SetRightMargin(2);
  ib.SetVisible(false);

  TEditorLeftbar& lb = p.Leftbar();
  lb.SetBkColor(clSilver);
  lb.SetColor(clBlack);
  lb.SetColumn(4);
  lb.SetEdge(true);
  lb.SetLeftMargin(0);
  lb.SetRightMargin(2);
  lb.SetShowNumber(true);
  lb.SetShowNumberMode(nmRow);
  lb.SetVisible(true);
  lb.SetZeroBase(false);
  lb.SetZeroLead(false);

  TEditorMargin& m = p.Margin();
  m.SetCharacter(0);
  m.SetLeft(19);
  m.SetLine(0);
  m.SetTop(2);

  TEditorMarks& mk = p.Marks();
  // All five marks turn gray. The pointer comparison makes the return mark the only visible one.
  for (TEditorMark* mark : {&mk.EofMark(), &mk.RetMark(), &mk.WrapMark(), &mk.HideMark(), &mk.Underline()}) {
    mark->SetColor(clGray);
    mark->SetVisible(mark == &mk.RetMark());
  }

  TEditorRuler& r = p.Ruler();
  r.SetBkColor(clSilver);
  r.SetColor(clBlack);
  r.SetEdge(true);
  r.SetGaugeRange(8);
  r.SetMarkColor(clBlack);
  r.SetVisible(true);

  TEditorSpeed& sp = p.Speed();
  sp.CaretVerticalAc = 2;
  sp.InitBracketsFull = false;
  sp.PageVerticalRange = 2;
  sp.PageVerticalRangeAc = 2;

  TEditorViewInfo& v = p.View();
  v.SetCommenter("'");
  v.SetControlCode(false);
  v.SetHexPrefix("$");
  v.SetMail(false);
  v.SetQuotation("\"");
  v.SetUrl(false);
  TEditorBracketCollection& b = v.Brackets();
  // Clear empties the collection first, so calling this function again does not duplicate the
  // bracket pairs. BeginUpdate and EndUpdate wrap the whole rebuild.
  b.BeginUpdate();
  b.Clear();
  // Each of the four pairs gives the opening text, the closing text and the text color. Every pair
  // gets no background color and an empty style.
  const struct {
    const char* left;
    const char* right;
    TColor color;
  } pairs[] = {{"{", "}", clMaroon}, {"「", "」", clNavy}, {"『", "』", clNavy}, {"｛", "｝", clMaroon}};
  for (const auto& pair : pairs) {
    TFountainBracketItem& item = b.Add();
    item.SetLeftBracket(pair.left);
    item.SetRightBracket(pair.right);
    item.ItemColor().SetBkColor(clNone);
    item.ItemColor().SetColor(pair.color);
    item.ItemColor().SetStyle(0);
  }
  b.EndUpdate();
  TEditorColors& col = v.Colors();
  // Eleven color slots, each with foreground, background and style. Only Reserve is bold, and only
  // Select has a background (white on navy).
  const struct {
    TFountainColor* color;
    TColor fore, back;
    TFontStyles style;
  } colors[] = {
      {&col.Ank(), clNone, clNone, 0},      {&col.Comment(), clMaroon, clNone, 0}, {&col.DBCS(), clNone, clNone, 0},
      {&col.Hit(), clNone, clNone, 0},      {&col.Int(), clGreen, clNone, 0},      {&col.Mail(), clOlive, clNone, 0},
      {&col.Reserve(), clRed, clNone, fsBold}, {&col.Select(), clWhite, clNavy, 0}, {&col.Str(), clNavy, clNone, 0},
      {&col.Symbol(), clBlue, clNone, 0},   {&col.Url(), clOlive, clNone, 0},
  };
  // Every slot in the table is written, so any earlier color on these slots is replaced.
  for (const auto& c2 : colors) {
    c2.color->SetColor(c2.fore);
    c2.color->SetBkColor(c2.back);
    c2.color->SetStyle(c2.style);
  }

  // The follow, lead and punctuation strings come from the wrap option's class defaults, and all
  // wrap switches are off. Wrapping width is set to 80 through SetWrapByte.
  TEditorWrapOption& w = p.WrapOption();
  w.SetFollowRetMark(false);
  w.SetFollowPunctuation(false);
  w.SetFollowStr(TEditorWrapOption::DefaultFollowStr());
  w.SetLeading(false);
  w.SetLeadStr(TEditorWrapOption::DefaultLeadStr());
  w.SetPunctuationStr(TEditorWrapOption::DefaultPunctuationStr());
  w.SetWordBreak(false);
  w.SetWrapByte(80);
}

}  // namespace pino
