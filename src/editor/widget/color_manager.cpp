/*
 * Maps colour values to the names the dialog shows, and binds a group of colour controls to the
 * item being edited. TCustomColorManager holds the colour table (the grid colours, then clNone)
 * and the bound TFountainColor or TEditorMark. TEditorColorManager connects a colour grid, a
 * clNone panel with its FG and BG labels, and up to three style boxes to that item. Binding an
 * item sets the mode and copies its values into the controls. Grid releases, releases on the panel
 * or its labels, and box clicks then write straight back into the bound item.
 */
#include "editor/widget/color_manager.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <cstdio>

#include "editor/fountain.h"
#include "editor/options.h"
#include "editor/widget/color_grid.h"

namespace pino {

// Named colours are matched first, then the system colour range; anything else is written as "$"
// and eight hex digits, e.g. 0x00123456 gives "$00123456".
std::string ColorToString(TColor color) {
  static const struct {
    TColor color;
    const char* name;
  } names[] = {
      {0x000000, "clBlack"},   {0x000080, "clMaroon"}, {0x008000, "clGreen"},  {0x008080, "clOlive"},
      {0x800000, "clNavy"},    {0x800080, "clPurple"}, {0x808000, "clTeal"},   {0x808080, "clGray"},
      {0xC0C0C0, "clSilver"},  {0x0000FF, "clRed"},    {0x00FF00, "clLime"},   {0x00FFFF, "clYellow"},
      {0xFF0000, "clBlue"},    {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"},  {0xFFFFFF, "clWhite"},
      {clNone, "clNone"},
  };
  for (const auto& n : names)
    if (n.color == color) return n.name;
  // System colours: 0xFF000000 + the system's index.
  static const char* const system[] = {
      "clScrollBar",       "clBackground",    "clActiveCaption", "clInactiveCaption", "clMenu",
      "clWindow",          "clWindowFrame",   "clMenuText",      "clWindowText",      "clCaptionText",
      "clActiveBorder",    "clInactiveBorder", "clAppWorkSpace", "clHighlight",       "clHighlightText",
      "clBtnFace",         "clBtnShadow",     "clGrayText",      "clBtnText",         "clInactiveCaptionText",
      "clBtnHighlight",    "cl3DDkShadow",    "cl3DLight",       "clInfoText",        "clInfoBk",
  };
  // The test below works on the unsigned bit pattern, so values with the top bit set compare
  // without sign trouble.
  const uint32_t u = static_cast<uint32_t>(color);
  // Only 0xFF000000 plus an index below the table's 25 entries gets a system name; e.g. 0xFF000005
  // gives "clWindow", while 0xFF000040 falls through to the hex form.
  if ((u & 0xFFFFFF00u) == 0xFF000000u && (u & 0xFF) < std::size(system)) return system[u & 0xFF];
  char buf[16];
  // %.8X pads to eight upper-case digits; 16 bytes hold the "$", the digits and the terminator.
  std::snprintf(buf, sizeof buf, "$%.8X", u);
  return buf;
}

// --- TCustomColorManager -------------------------------------------------------------

TCustomColorManager::TCustomColorManager() { InitColors(); }

TCustomColorManager::~TCustomColorManager() = default;

void TCustomColorManager::InitColors() {
  colors_.clear();
  // Only the first 16 colours the grid supplies are taken, so table index n is grid cell n.
  for (TColor c : ColorGridColors())
    if (colors_.size() < 16) AddColor(c);
  // clNone goes last, at index 16 when the grid gave 16 colours; the handlers below move the grid
  // to index 16 for it.
  colors_.push_back(clNone);
}

void TCustomColorManager::AddColor(TColor color) { colors_.push_back(color); }

// A linear search that returns the first match, so a duplicate colour maps to its lower index; -1
// when absent, which InGrid treats as off the grid.
int TCustomColorManager::IndexOfColor(TColor color) const {
  for (size_t i = 0; i < colors_.size(); ++i)
    if (colors_[i] == color) return static_cast<int>(i);
  return -1;
}

// --- TEditorColorManager ---------------------------------------------------------------

TEditorColorManager::TEditorColorManager(TColorGrid* grid, QCheckBox* italicBox, QCheckBox* underlineBox,
                                         QCheckBox* boldBox, QLabel* fgLabel, QLabel* bgLabel, QWidget* nonePanel)
    : grid_(grid),
      italicBox_(italicBox),
      underlineBox_(underlineBox),
      boldBox_(boldBox),
      fgLabel_(fgLabel),
      bgLabel_(bgLabel),
      nonePanel_(nonePanel) {
  // The grid reports only the button released; GridMouseUp then reads the indices the grid itself
  // now holds.
  connect(grid_, &TColorGrid::mouseUp, this, [this](Qt::MouseButton b) { GridMouseUp(b); });
  // The panel and both labels share one filter, so a click on any of them counts as a click on the
  // panel.
  for (QWidget* w : {nonePanel_, static_cast<QWidget*>(fgLabel_), static_cast<QWidget*>(bgLabel_)})
    w->installEventFilter(this);
  // Only existing boxes are connected; the box pointer is captured so StyleClick knows which bit
  // to flip.
  for (QCheckBox* box : StyleBoxes()) connect(box, &QCheckBox::clicked, this, [this, box] { StyleClick(box); });
}

TEditorColorManager::~TEditorColorManager() {
  // Filters come off again so the watched widgets stop calling into this object once it is gone.
  for (QWidget* w : {nonePanel_, static_cast<QWidget*>(fgLabel_), static_cast<QWidget*>(bgLabel_)})
    if (w) w->removeEventFilter(this);
}

// Order is bold, underline, italic, with null boxes skipped; a group without styles yields an
// empty list, and every loop over it does nothing.
std::vector<QCheckBox*> TEditorColorManager::StyleBoxes() const {
  std::vector<QCheckBox*> boxes;
  for (QCheckBox* b : {boldBox_, underlineBox_, italicBox_})
    if (b) boxes.push_back(b);
  return boxes;
}

bool TEditorColorManager::eventFilter(QObject*, QEvent* event) {
  // The panel and its labels act as one button.
  if (event->type() == QEvent::MouseButtonPress) return true;
  if (event->type() == QEvent::MouseButtonRelease) {
    // The press is swallowed so the widgets act on nothing else; the release carries the button,
    // left for the foreground and right for the background.
    NoneMouseUp(static_cast<QMouseEvent*>(event)->button());
    return true;
  }
  return false;
}

// The base call stores the mode first. In mark mode only a foreground exists, so the background
// side and its label are hidden and the style boxes are cleared and locked.
void TEditorColorManager::SetMode(int mode) {
  TCustomColorManager::SetMode(mode);
  if (mode == kModeFountain) {
    grid_->SetForegroundEnabled(true);
    grid_->SetBackgroundEnabled(true);
    for (QCheckBox* b : StyleBoxes()) b->setEnabled(true);
  } else {
    grid_->SetForegroundEnabled(true);
    grid_->SetBackgroundEnabled(false);
    bgLabel_->setVisible(false);
    for (QCheckBox* b : StyleBoxes()) {
      b->setChecked(false);
      b->setEnabled(false);
    }
  }
}

// SetMode runs before the controls are filled, so when no colour is bound, the branch below
// disables the boxes again.
void TEditorColorManager::SetFountainColor(TFountainColor* color) {
  TCustomColorManager::SetFountainColor(color);
  SetMode(kModeFountain);
  if (color) {
    grid_->setEnabled(true);
    // A colour missing from the table gives -1 and clNone gives index 16; either way it is off the
    // grid and that side's label is shown instead.
    const int bg = IndexOfColor(color->BkColor());
    const int fg = IndexOfColor(color->Color());
    grid_->SetBackgroundIndex(bg);
    grid_->SetForegroundIndex(fg);
    nonePanel_->setEnabled(true);
    bgLabel_->setVisible(!InGrid(bg));
    fgLabel_->setVisible(!InGrid(fg));
    // Each box takes its bit from the colour's style; a missing box is skipped.
    const TFontStyles style = color->Style();
    if (boldBox_) boldBox_->setChecked(style & fsBold);
    if (underlineBox_) underlineBox_->setChecked(style & fsUnderline);
    if (italicBox_) italicBox_->setChecked(style & fsItalic);
    for (QCheckBox* b : StyleBoxes()) b->setEnabled(true);
  } else {
    // With nothing bound, both sides point at the clNone slot and every control is disabled, so no
    // click can write anywhere.
    grid_->SetBackgroundIndex(16);
    grid_->SetForegroundIndex(16);
    grid_->setEnabled(false);
    fgLabel_->setVisible(false);
    bgLabel_->setVisible(false);
    nonePanel_->setEnabled(false);
    for (QCheckBox* b : StyleBoxes()) {
      b->setChecked(false);
      b->setEnabled(false);
    }
  }
}

// The foreground-only form of SetFountainColor; SetMode(kModeMark) has already hidden the
// background label and locked the boxes.
void TEditorColorManager::SetEditorMark(TEditorMark* mark) {
  TCustomColorManager::SetEditorMark(mark);
  SetMode(kModeMark);
  if (mark) {
    grid_->setEnabled(true);
    const int fg = IndexOfColor(mark->Color());
    grid_->SetForegroundIndex(fg);
    fgLabel_->setVisible(!InGrid(fg));
    nonePanel_->setEnabled(true);
  } else {
    grid_->SetForegroundIndex(16);
    grid_->setEnabled(false);
    fgLabel_->setVisible(false);
    nonePanel_->setEnabled(false);
  }
}

void TEditorColorManager::GridMouseUp(Qt::MouseButton button) {
  // Maps a grid index to its table colour; an index outside 0-15 becomes clNone rather than
  // reading past the grid cells.
  auto entry = [this](int index) { return InGrid(index) ? colors_[static_cast<size_t>(index)] : clNone; };
  // A left release sets the foreground and a right release the background, each from the grid's
  // current index, and hides that side's label. In mark mode only the left button counts.
  if (mode_ == kModeFountain && fountainColor_) {
    if (button == Qt::LeftButton) {
      fgLabel_->setVisible(false);
      fountainColor_->SetColor(entry(grid_->ForegroundIndex()));
    } else if (button == Qt::RightButton) {
      bgLabel_->setVisible(false);
      fountainColor_->SetBkColor(entry(grid_->BackgroundIndex()));
    }
  } else if (mode_ == kModeMark && mark_ && button == Qt::LeftButton) {
    fgLabel_->setVisible(false);
    mark_->SetColor(entry(grid_->ForegroundIndex()));
  }
}

void TEditorColorManager::NoneMouseUp(Qt::MouseButton button) {
  // Nothing happens while the panel is disabled, which is the state whenever no item is bound.
  if (!nonePanel_->isEnabled()) return;
  if (mode_ == kModeFountain && fountainColor_) {
    // Choosing clNone shows that side's label and moves the grid to index 16, the slot after the
    // grid cells.
    if (button == Qt::LeftButton) {
      fgLabel_->setVisible(true);
      grid_->SetForegroundIndex(16);
      fountainColor_->SetColor(clNone);
    } else if (button == Qt::RightButton) {
      bgLabel_->setVisible(true);
      grid_->SetBackgroundIndex(16);
      fountainColor_->SetBkColor(clNone);
    }
  } else if (mode_ == kModeMark && mark_ && button == Qt::LeftButton) {
    fgLabel_->setVisible(true);
    grid_->SetForegroundIndex(16);
    mark_->SetColor(clNone);
  }
}

void TEditorColorManager::StyleClick(QCheckBox* sender) {
  // Only a bound token colour has a style; marks and the unbound state ignore the click.
  if (mode_ != kModeFountain || !fountainColor_ || !sender) return;
  // The clicked box picks the bit; a sender that matches none of the three yields fsStrikeOut.
  const TFontStyles bit = sender == boldBox_        ? fsBold
                          : sender == underlineBox_ ? fsUnderline
                          : sender == italicBox_    ? fsItalic
                                                    : fsStrikeOut;
  const TFontStyles style = fountainColor_->Style();
  // The box's new checked state sets or clears just that bit; e.g. fsBold|fsItalic with bold
  // unchecked becomes fsItalic.
  fountainColor_->SetStyle(sender->isChecked() ? style | bit : style & ~bit);
}

}  // namespace pino
