/*
 * Hosts the editor core in a Qt scroll area and serves as its view. The core calls back for
 * metrics, invalidation, pixel scrolling, a self-drawn caret, scroll bar settings and the mouse
 * cursor. Qt's key, input method, mouse, wheel, focus, resize and scroll bar events become core
 * calls, and any exception is swallowed. Painting goes from paintEvent through PaintRect, PaintRow
 * and PaintLine to DrawTextRun, with the margins, the composition text and the caret drawn around
 * and over the rows. The caret and underline state lives here and is repainted wherever the core
 * moves or scrolls it.
 */
#include "editor/widget/editor_widget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "editor/parser.h"
#include "editor/widget/editor_clipboard.h"
#include "editor/widget/editor_images.h"
#include "editor/widget/editor_popup_menu.h"
#include "platform/qt/qt_font.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_text.h"
#include "platform/system_colors.h"

namespace pino {

namespace {

// Rows are drawn up to this many cells; the rest shows as the hide mark.
constexpr int kMaxCols = 1000;

// The resolved number keeps red in its low byte, green in the next and blue in the third; e.g.
// 0x00FF8000 gives red 0, green 128, blue 255.
QColor ColorOfNumber(TColor c) {
  const std::uint32_t n = platform::ResolveColorNumber(static_cast<std::uint32_t>(c));
  return QColor(static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF), static_cast<int>((n >> 16) & 0xFF));
}

// Meta is not passed on; only Shift, Alt and Ctrl reach the core.
TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

// TRect holds edges, QRect an origin and a size.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

TEditorWidget::TEditorWidget(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setCursor(Qt::IBeamCursor);
  // Without a button held the pointer still sets the cursor (margins, a
  // selection that can be dragged).
  viewport()->setMouseTracking(true);
  setFrameShape(QFrame::StyledPanel);
  // The clipboard and font metrics exist before the core is built on this view. The font is
  // applied again once the core's own font settings can be read.
  clipboard_ = std::make_unique<TQtEditorClipboard>();
  ApplyFont();
  editor_ = std::make_unique<TEditor>(this);
  editor_->SetClipboard(clipboard_.get());
  // Later font edits rebuild metrics and layout through FontChanged; the destructor clears this
  // hook before the core goes.
  editor_->Font().OnChange = [this](TPersistent*) { FontChanged(); };
  ApplyFont();
  // Both bars stay on until the core turns one off through ShowScrollBar.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { ScrollBarAction(sbVertical, action); });
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { ScrollBarAction(sbHorizontal, action); });
  menu_ = new TEditorPopupMenu(*this);
  const int flash = QApplication::cursorFlashTime();
  // Each tick flips the caret, so half the system flash time gives one on-off cycle per period; a
  // zero or negative flash time falls back to 500 ms ticks.
  blink_.setInterval(flash > 0 ? flash / 2 : 500);
  connect(&blink_, &QTimer::timeout, this, [this] { BlinkCaret(); });
  // Runs last, once the menu and timer exist, so the core's first layout and scroll bar settings
  // reach a complete view.
  editor_->InitDrawInfo();
  editor_->UpdateScrollBars();
}

TEditorWidget::~TEditorWidget() {
  // No blink tick or font callback may reach this object while the core is torn down.
  blink_.stop();
  editor_->Font().OnChange = nullptr;
  // The core reaches this view until it is gone.
  editor_.reset();
}

// --- Fonts ----------------------------------------------------------------------------------

void TEditorWidget::ApplyFont() {
  // Defaults for the first call, which runs before the core exists.
  std::string name = "FixedSys";
  int height = -12;
  TFontStyles style = 0;
  if (editor_) {
    name = editor_->Font().Name();
    height = editor_->Font().Height();
    style = editor_->Font().Style();
  }
  QFont f;
  f.setFamily(platform::SubstituteFixedFontFamily(platform::ToQString(name)));
  // The font height's magnitude is used, 0 means 12, and the result is at least 1; e.g. -14 gives
  // 14 pixels.
  f.setPixelSize(std::max(1, std::abs(height == 0 ? 12 : height)));
  f.setStyleHint(QFont::TypeWriter);
  f.setBold((style & fsBold) != 0);
  f.setItalic((style & fsItalic) != 0);
  f.setStrikeOut((style & fsStrikeOut) != 0);
  font_ = f;
  const QFontMetrics fm(font_);
  // Cell width is the advance of 'x', never below 1.
  charWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('x')));
  // Row height adds any positive leading to the font height.
  fontHeight_ = std::max(1, fm.height() + std::max(0, fm.leading()));
  ascent_ = fm.ascent();
}

void TEditorWidget::FontChanged() {
  try {
    ApplyFont();
    TEditor& ed = *editor_;
    // A view scrolled sideways has its caret set to column 0 before the layout is rebuilt for the
    // new cell size.
    if (ed.ScrollX() > 0) ed.SetCol(0);
    ed.InitDrawInfo();
    ed.UpdateScrollBars();
    ed.ResetCaret();
    viewport()->update();
  } catch (...) {
  }
}

QFont TEditorWidget::StyledFont(TFontStyles style) const {
  QFont f = font_;
  f.setBold((style & fsBold) != 0);
  f.setItalic((style & fsItalic) != 0);
  f.setStrikeOut((style & fsStrikeOut) != 0);
  // Underline stays off because DrawTextRun draws its own dotted underline for fsUnderline.
  f.setUnderline(false);
  return f;
}

QColor TEditorWidget::Background(TColor c) const {
  // clNone means the editor's own background; Foreground likewise falls back to the font colour.
  return ColorOfNumber(c == clNone ? editor_->Color() : c);
}

QColor TEditorWidget::Foreground(TColor c) const {
  return ColorOfNumber(c == clNone ? editor_->Font().Color() : c);
}

void TEditorWidget::SetImageDigits(const QList<QPixmap>& images) {
  // Replaces the pictures of marks 0-9; PaintImagebar uses a built-in picture for any index the
  // list does not reach.
  imageDigits_ = images;
  viewport()->update();
}

void TEditorWidget::SetImageMarks(const QList<QPixmap>& images) {
  imageMarks_ = images;
  viewport()->update();
}

// --- IEditorView ------------------------------------------------------------------------------

int TEditorWidget::CharWidth() const { return charWidth_; }
int TEditorWidget::FontHeight() const { return fontHeight_; }
int TEditorWidget::ClientWidth() const { return viewport()->width(); }
int TEditorWidget::ClientHeight() const { return viewport()->height(); }
int TEditorWidget::HScrollBarHeight() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }
int TEditorWidget::VScrollBarWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

int TEditorWidget::ScreenWidth() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  // Falls back to the primary screen, then to 1920 x 1080 when no screen is known.
  return s ? s->geometry().width() : 1920;
}

int TEditorWidget::ScreenHeight() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 1080;
}

void TEditorWidget::Invalidate(const TRect& r) {
  // Empty rectangles are ignored.
  if (!r.Empty()) viewport()->update(ToQRect(r));
}

void TEditorWidget::ScrollPixels(int dx, int dy, const TRect& clip) {
  if (clip.Empty()) return;
  const QRect area = ToQRect(clip);
  viewport()->scroll(dx, dy, area);
  // The caret and the caret-row underline are painted over the rows: their
  // moved copies are painted again where they went.
  if (underlineY_ >= 0 && underlineY_ >= area.top() && underlineY_ <= area.bottom()) {
    // The underline's moved copy (shifted by dy) and its own row are both repainted; underlineY_
    // itself stays as it is.
    viewport()->update(QRect(area.left(), underlineY_, area.width(), 1).translated(0, dy));
    viewport()->update(QRect(area.left(), underlineY_, area.width(), 1));
  }
  if (caretExists_ && area.intersects(QRect(caretPos_, caretSize_))) {
    viewport()->update(QRect(caretPos_, caretSize_).translated(dx, dy));
    UpdateCaretArea();
  }
}

void TEditorWidget::UpdateNow() {
  // Qt paints what is marked on its next pass; moved pixels carry their
  // pending repaints with them.
}

void TEditorWidget::CreateCaret(int width, int height) {
  // The old caret cell is invalidated before the size changes, so no stale caret remains; a new
  // caret starts hidden.
  UpdateCaretArea();
  caretSize_ = QSize(std::max(1, width), std::max(1, height));
  caretExists_ = true;
  caretShown_ = false;
}

void TEditorWidget::MoveCaret(int x, int y) {
  // An unchanged position returns early, so repeated moves do not restart the blink.
  if (caretPos_ == QPoint(x, y)) return;
  UpdateCaretArea();
  caretPos_ = QPoint(x, y);
  // A moved caret shows at once and its blink restarts from there; the old and new cells are both
  // repainted.
  blinkOn_ = true;
  if (caretShown_) blink_.start();
  UpdateCaretArea();
  UpdateUnderline();
}

void TEditorWidget::ShowCaret() {
  // Does nothing when already shown or before CreateCaret.
  if (!caretExists_ || caretShown_) return;
  caretShown_ = true;
  blinkOn_ = true;
  blink_.start();
  UpdateCaretArea();
  UpdateUnderline();
}

void TEditorWidget::HideCaret() {
  if (!caretShown_) return;
  caretShown_ = false;
  blink_.stop();
  UpdateCaretArea();
}

void TEditorWidget::DestroyCaret() {
  HideCaret();
  caretExists_ = false;
}

void TEditorWidget::BlinkCaret() {
  // Only the phase flips; PaintCaret leaves the cell alone while blinkOn_ is false.
  blinkOn_ = !blinkOn_;
  UpdateCaretArea();
}

void TEditorWidget::UpdateCaretArea() {
  if (caretExists_) viewport()->update(QRect(caretPos_, caretSize_));
}

void TEditorWidget::UpdateUnderline() {
  if (!editor_) return;
  const TEditor& ed = *editor_;
  int y = -1;
  if (ed.Marks().Underline().Visible()) {
    // E.g. TextTop 20, Row 5, TopRow 3, RowHeight 16 and FontHeight 14 give y = 20 + 32 + 14 = 66;
    // a line at or above the text top, or below the client, gives -1, meaning none.
    y = ed.TextTop() + (ed.Row() - ed.TopRow()) * ed.RowHeight() + ed.FontHeight();
    if (y <= ed.TextTop() || y >= ClientHeight()) y = -1;
  }
  // Only a changed y repaints the old and new one-pixel lines.
  if (y == underlineY_) return;
  if (underlineY_ >= 0) viewport()->update(QRect(0, underlineY_, ClientWidth(), 1));
  if (y >= 0) viewport()->update(QRect(0, y, ClientWidth(), 1));
  underlineY_ = y;
}

bool TEditorWidget::Focused() const { return hasFocus(); }

void TEditorWidget::SetFocus() { setFocus(Qt::OtherFocusReason); }

void TEditorWidget::SetCursor(TCursor cursor) { viewport()->setCursor(CursorOf(cursor)); }

void TEditorWidget::ShowScrollBar(TScrollBarKind bar, bool show) {
  const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  if (bar == sbVertical)
    setVerticalScrollBarPolicy(policy);
  else
    setHorizontalScrollBarPolicy(policy);
}

void TEditorWidget::SetScrollBar(TScrollBarKind bar, int max, int page, int pos) {
  QScrollBar* sb = bar == sbVertical ? verticalScrollBar() : horizontalScrollBar();
  // While this is set, ScrollBarAction ignores whatever the bar reports, so the core's own
  // settings are not fed back to it as user scrolling.
  settingBars_ = true;
  // The core's range counts the page; Qt's maximum is the last top.
  sb->setRange(0, std::max(0, max - page + 1));
  // For the range above, e.g. max 99 with page 20 gives Qt 0-80, the last top row that still fills
  // a page.
  sb->setPageStep(std::max(1, page));
  sb->setSingleStep(1);
  sb->setValue(pos);
  settingBars_ = false;
}

void TEditorWidget::SetScrollPos(TScrollBarKind bar, int pos) {
  QScrollBar* sb = bar == sbVertical ? verticalScrollBar() : horizontalScrollBar();
  settingBars_ = true;
  sb->setValue(pos);
  settingBars_ = false;
}

void TEditorWidget::SetImeCaretRect(const TRect& r) {
  imeRect_ = ToQRect(r);
  // The rectangle is kept for inputMethodQuery; the input method is told of the change only while
  // this widget has focus.
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TEditorWidget::ScrollBarAction(TScrollBarKind bar, int action) {
  if (settingBars_) return;
  QScrollBar* sb = bar == sbVertical ? verticalScrollBar() : horizontalScrollBar();
  // Qt slider actions become the core's scroll codes; any other action leaves the core untouched.
  int code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
  }
  try {
    // The position passed is the one Qt proposes for this action; the core settles the top row or
    // column from the code and that position.
    if (bar == sbVertical)
      editor_->VScroll(code, sb->sliderPosition());
    else
      editor_->HScroll(code, sb->sliderPosition());
  } catch (...) {
  }
  // Qt takes the slider position after this; it is the core's.
  sb->setSliderPosition(bar == sbVertical ? editor_->TopRow() : editor_->TopCol());
}

// --- Events -----------------------------------------------------------------------------------

bool TEditorWidget::event(QEvent* e) {
  // ShortcutOverride comes before KeyPress; accepting it keeps window shortcuts from taking the
  // key, and Qt then delivers it as a KeyPress.
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
    if (tab && editor_->WantTabs && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      // Taken here, before Qt moves the focus with it.
      if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
      }
      // Tab goes straight to keyPressEvent, since the base handling would move focus to the next
      // widget.
      keyPressEvent(k);
      return true;
    }
    // Typing and the editing keys belong to the editor, whatever shortcuts
    // the window around it has.
    if (e->type() == QEvent::ShortcutOverride && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      const QString text = k->text();
      // Typed text means a first character at or above space that is not DEL.
      const bool typed = !text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F;
      const int vk = platform::VirtualKeyOfQtKey(k->key());
      // Also claimed are the keys whose virtual codes lie from VK_PRIOR to VK_DELETE, and
      // Backspace.
      if (typed || (vk >= VK_PRIOR && vk <= VK_DELETE) || k->key() == Qt::Key_Backspace) {
        e->accept();
        return true;
      }
    }
  }
  return QAbstractScrollArea::event(e);
}

bool TEditorWidget::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::Resize && editor_) {
    // The base handler runs first so ClientWidth and ClientHeight already report the new size when
    // SizeChanged runs.
    const bool r = QAbstractScrollArea::viewportEvent(e);
    try {
      editor_->SizeChanged();
    } catch (...) {
    }
    return r;
  }
  return QAbstractScrollArea::viewportEvent(e);
}

void TEditorWidget::resizeEvent(QResizeEvent* e) { QAbstractScrollArea::resizeEvent(e); }

void TEditorWidget::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // Ignored, Return and Enter pass on to the parent widget.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !editor_->WantReturns) {
    e->ignore();
    return;
  }
  try {
    TEditor& ed = *editor_;
    const TShiftState shift = ShiftOf(e->modifiers());
    const int vk = platform::VirtualKeyOfQtKey(key);
    // Every key with a virtual code goes to KeyDown first; characters follow through KeyPress.
    if (vk != 0) ed.KeyDown(vk, shift, e->isAutoRepeat());
    switch (key) {
      case Qt::Key_Backspace: ed.KeyPress("\b", shift); break;
      case Qt::Key_Tab:
      // Qt reports Shift+Tab as Backtab, so Shift is added back and the core sees Tab with Shift.
      case Qt::Key_Backtab: ed.KeyPress("\t", shift | (key == Qt::Key_Backtab ? ssShift : 0)); break;
      case Qt::Key_Return:
      case Qt::Key_Enter: ed.KeyPress("\r", shift); break;
      default: {
        // Keys with Ctrl, Alt or Meta type no characters; their KeyDown above is all the core
        // gets.
        if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) break;
        const QString text = e->text();
        for (qsizetype i = 0; i < text.size(); ++i) {
          const QChar c = text.at(i);
          // Control characters and DEL are dropped; their keys reach the core only as KeyDown.
          if (c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
          QString one(c);
          // A surrogate pair stays together: a character outside the basic plane arrives as two
          // QChars and reaches KeyPress as one string.
          if (c.isHighSurrogate() && i + 1 < text.size()) one += text.at(++i);
          ed.KeyPress(platform::FromQString(one), shift);
        }
        break;
      }
    }
  } catch (...) {
  }
  // Accepted even when the core threw, so the key never reaches a parent.
  e->accept();
}

void TEditorWidget::keyReleaseEvent(QKeyEvent* e) {
  try {
    const int vk = platform::VirtualKeyOfQtKey(e->key());
    // Auto-repeat releases are skipped, so each physical release gives one KeyUp.
    if (vk != 0 && !e->isAutoRepeat()) editor_->KeyUp(vk);
  } catch (...) {
  }
  e->accept();
}

void TEditorWidget::inputMethodEvent(QInputMethodEvent* e) {
  try {
    const QString commit = e->commitString();
    const bool hadPreedit = !preedit_.isEmpty();
    // The composition is replaced whole on each event; PaintPreedit draws it, and PaintCaret hides
    // the caret while it is non-empty.
    preedit_ = e->preeditString();
    if (!commit.isEmpty()) editor_->ImeResult(platform::FromQString(commit));
    // Repaints when a composition was or is shown, so a finished one is erased too.
    if (hadPreedit || !preedit_.isEmpty()) {
      // The composition is drawn over the caret row from the caret on.
      viewport()->update(QRect(0, caretPos_.y(), ClientWidth(), fontHeight_ + 1));
    }
    UpdateCaretArea();
  } catch (...) {
  }
  e->accept();
}

QVariant TEditorWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImCursorRectangle: return imeRect_;
    case Qt::ImFont: return font_;
    // The input method is off while the editor is read-only.
    case Qt::ImEnabled: return !editor_->ReadOnly();
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void TEditorWidget::mousePressEvent(QMouseEvent* e) {
  // Focus is taken before the press reaches the core, so the core's FocusIn runs first.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  // Other buttons never reach the core; the right button opens the menu through contextMenuEvent.
  if (e->button() != Qt::LeftButton) return;
  try {
    const QPoint p = e->position().toPoint();
    editor_->MouseDown(p.x(), p.y(), ShiftOf(e->modifiers()));
  } catch (...) {
  }
}

void TEditorWidget::mouseMoveEvent(QMouseEvent* e) {
  try {
    const QPoint p = e->position().toPoint();
    // Mouse tracking brings moves with no button held too; the flag tells the core whether the
    // left button is down.
    editor_->MouseMove(p.x(), p.y(), ShiftOf(e->modifiers()), (e->buttons() & Qt::LeftButton) != 0);
  } catch (...) {
  }
}

void TEditorWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  try {
    const QPoint p = e->position().toPoint();
    editor_->MouseUp(p.x(), p.y(), ShiftOf(e->modifiers()));
  } catch (...) {
  }
}

void TEditorWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click is a press to the editor.
  mousePressEvent(e);
}

void TEditorWidget::wheelEvent(QWheelEvent* e) {
  // One row per notch (120 units); turned towards the user the text goes
  // down.
  wheelRest_ += e->angleDelta().y();
  try {
    // E.g. +240 gives two SB_LINEUP; a trackpad's +60 stays in wheelRest_ until another +60 makes
    // a full notch.
    while (wheelRest_ >= 120) {
      editor_->VScroll(SB_LINEUP);
      wheelRest_ -= 120;
    }
    while (wheelRest_ <= -120) {
      editor_->VScroll(SB_LINEDOWN);
      wheelRest_ += 120;
    }
  } catch (...) {
  }
  e->accept();
}

void TEditorWidget::contextMenuEvent(QContextMenuEvent* e) {
  // No menu while a selection drag is under way.
  if (editor_->SelDragState() != sdNone) return;
  menu_->popup(e->globalPos());
  e->accept();
}

void TEditorWidget::focusInEvent(QFocusEvent* e) {
  // The base handler runs first, then the core is told.
  QAbstractScrollArea::focusInEvent(e);
  try {
    editor_->FocusIn();
  } catch (...) {
  }
}

void TEditorWidget::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  try {
    editor_->FocusOut();
  } catch (...) {
  }
}

// --- Painting ---------------------------------------------------------------------------------

void TEditorWidget::paintEvent(QPaintEvent* e) {
  if (!editor_) return;
  QPainter p(viewport());
  try {
    // Order matters: rows first, then the composition over the caret row, then the caret inverted
    // on top of both.
    PaintRect(p, e->rect());
    PaintPreedit(p);
    PaintCaret(p);
  } catch (...) {
  }
}

void TEditorWidget::PaintRect(QPainter& p, const QRect& rect) {
  TEditor& ed = *editor_;
  const int cw = ClientWidth(), ch = ClientHeight();
  const int tl = ed.TextLeft(), tt = ed.TextTop(), rh = ed.RowHeight(), colw = ed.ColWidth();
  const int ibw = ed.Imagebar().Visible() ? ed.ImagebarWidth() : 0;
  const int lbw = ed.Leftbar().Visible() ? ed.LeftbarWidth() : 0;
  p.fillRect(rect, Background(clNone));

  // Whole cells and rows.
  const int left = std::max(tl, tl + (rect.left() - tl) / colw * colw);
  // Rows snap to whole rows below the text top; e.g. TextTop 20, RowHeight 16 and an update from y
  // 50 to 80 give top 36, bottom 84, and rows TopRow+1 to TopRow+3.
  const int top = tt + std::max(0, rect.top() - tt) / rh * rh;
  const int bottomEx = std::max(top, rect.bottom() + 1);
  const int bottom = tt + (bottomEx - tt + rh - 1) / rh * rh;
  const int first = ed.TopRow() + (top - tt) / rh;
  const int last = first + (bottom - top) / rh - 1;

  // Each margin is painted only when the update touches it; the bars get the same row range as the
  // text.
  if (rect.intersects(QRect(0, 0, tl, tt))) PaintCorner(p);
  if (ed.Ruler().Visible() && rect.intersects(QRect(tl, 0, cw - tl, ed.RulerHeight()))) PaintRuler(p);
  if (lbw > 0 && rect.intersects(QRect(ibw, tt, lbw, ch - tt))) PaintLeftbar(p, first, last);
  if (ibw > 0 && rect.intersects(QRect(0, tt, ibw, ch - tt))) PaintImagebar(p, first, last);

  const QRect textArea(tl, tt, cw - tl, ch - tt);
  if (rect.intersects(textArea)) {
    // A new parser for each paint, from the active fountain; PaintLine feeds it one row at a time.
    std::unique_ptr<TFountainParser> parser = ed.ActiveFountain().CreateParser();
    const int x = tl - ed.ScrollX();
    // While a selection is shown or being cleared, each row rectangle includes the underline
    // margin below the text, so the selection colour fills it.
    const int height = ed.FontHeight() + (ed.SelectionVisible() || ed.CleaningSelection() ? ed.Margin().UnderlineMargin() : 0);
    QRect rowRect(left, top, rect.right() + 1 - left, height);
    p.save();
    p.setClipRect(textArea.intersected(rect));
    for (int row = first; row <= last; ++row, rowRect.translate(0, rh)) {
      const int y = rowRect.top();
      // Past the last row only the EOF mark may appear, on the first such row, unless the last row
      // is of EOF kind and carries the mark at its end; an empty text shows it on row 0.
      if (row >= ed.RowCount()) {
        if (ed.Marks().EofMark().Visible() && row == ed.RowCount() && (row == 0 || ed.GetRowKind(row - 1) != rkEof))
          DrawEofMark(p, x, y);
        continue;
      }
      PaintRow(p, rowRect, x, *parser, row, y);
    }
    p.restore();
  }

  // The caret-row underline.
  if (ed.Marks().Underline().Visible() && !ed.UnderlineHidden()) {
    const int uy = tt + (ed.Row() - ed.TopRow()) * rh + ed.FontHeight();
    if (uy > tt && uy < ch) {
      p.fillRect(QRect(tl, uy, cw - tl, 1), Foreground(ed.Marks().Underline().Color()));
      // Recorded so ScrollPixels knows where the underline sits.
      underlineY_ = uy;
    }
  }
}

void TEditorWidget::PaintRow(QPainter& p, const QRect& rowRect, int x, TFountainParser& parser, int row, int y) {
  TEditor& ed = *editor_;
  // The row as shown: tabs expanded, up to the column limit (1000 cells, or
  // 1001 when a double-byte character ends there); a longer row is cut.
  const std::string s = ed.ExpandTabs(row);
  const int width = ed.RowWidth(row);
  // Cut when the width reaches 1000 columns and the text index at that width still lies inside the
  // row.
  const bool cut = width >= kMaxCols && static_cast<size_t>(ed.ColToIndex(row, width)) < ed.GetRowText(row).size();
  if (!ed.SelectionPainted()) {
    PaintLine(p, rowRect, x, parser, row, s, cut, y, false);
    return;
  }
  const TSelDraw& d = ed.SelDraw();
  if (row < d.StartRow || row > d.EndRow) {
    PaintLine(p, rowRect, x, parser, row, s, cut, y, false);
    return;
  }
  // The row in column ranges: before the selection, in it, after it.
  constexpr int kEnd = 1 << 20;
  int a = 0, b = kEnd;
  // The selection's columns on this row: a box or single-row selection uses both ends, its first
  // row runs from StartCol to the end, its last row from the start to EndCol, and middle rows are
  // selected whole.
  if (ed.SelectionMode() == smBox || d.StartRow == d.EndRow) {
    a = d.StartCol;
    b = d.EndCol;
  } else if (row == d.StartRow) {
    a = d.StartCol;
  } else if (row == d.EndRow) {
    b = d.EndCol;
  }
  const int tl = ed.TextLeft();
  // Columns become pixels, computed in 64 bits and clamped to [TextLeft, 2^24] so kEnd cannot
  // overflow. E.g. TextLeft 40, TopCol 0 and ColWidth 8 turn columns 3 and 10 into x 64 and 120,
  // splitting the row into [left, 64), [64, 120) and [120, right).
  auto colX = [&](int c) {
    const long long v = tl + static_cast<long long>(c - ed.TopCol()) * ed.ColWidth();
    return static_cast<int>(std::clamp<long long>(v, tl, 1 << 24));
  };
  const int xa = colX(a), xb = colX(b);
  const int r = rowRect.right() + 1;
  const struct {
    int from, to;
    bool selected;
  } parts[] = {{rowRect.left(), std::min(xa, r), false}, {std::max(xa, rowRect.left()), std::min(xb, r), true},
               {std::max(xb, rowRect.left()), r, false}};
  for (const auto& part : parts) {
    // Empty pieces, such as a selection lying wholly outside this update, are skipped.
    if (part.to <= part.from) continue;
    PaintLine(p, QRect(part.from, rowRect.top(), part.to - part.from, rowRect.height()), x, parser, row, s, cut, y,
              part.selected);
  }
}

void TEditorWidget::PaintLine(QPainter& p, const QRect& rowRect, int x, TFountainParser& parser, int row,
                              const std::string& s, bool cut, int y, bool selected) {
  TEditor& ed = *editor_;
  TEditorScreenStrings& store = ed.Store();
  const int colw = ed.ColWidth();
  const TEditorColors& colors = ed.View().Colors();
  // HitSelected picks the Hit colours instead of the Select ones.
  const TEditorColor& sel = ed.HitSelected() ? colors.Hit() : colors.Select();
  // Selection colours: clNone shows the selection inverted.
  const QColor selBack = sel.BkColor() == clNone ? Foreground(clNone) : ColorOfNumber(sel.BkColor());
  const QColor selText = sel.Color() == clNone ? Background(clNone) : ColorOfNumber(sel.Color());
  // Selected pieces start on the selection background, others on the editor's.
  const QColor rowBack = selected ? selBack : Background(clNone);
  p.save();
  p.setClipRect(rowRect, Qt::IntersectClip);
  p.fillRect(rowRect, rowBack);

  const int limitX = x + static_cast<int>(s.size()) * colw;
  // Rows ending more than five cells left of the horizontal scroll position are neither parsed nor
  // drawn.
  if ((static_cast<long long>(s.size()) + 5) * colw >= ed.ScrollX()) {
    int right = std::min(rowRect.right() + 1, limitX);
    if (!s.empty()) {
      std::string text = s;
      // Token positions still index s and the right limit stays at this row's end, so the appended
      // text is read but never drawn.
      if (ed.WordWrap() && ed.GetRowKind(row) == rkWrapped && row + 1 < ed.RowCount()) {
        // A token crossing the wrap is recognised whole.
        text += ed.ExpandTabs(row + 1);
        right = std::min(right, x + static_cast<int>(s.size()) * colw);
      }
      // BracketIndex -2 marks a row without parse state. Such a row is parsed first, and if its
      // state still reads -2 the parser starts from -1.
      if (store.BracketIndex(row) == -2) store.EnsureParsed(row);
      TRowParseState state = store.GetRowParseState(row);
      if (state.BracketIndex == -2) state.BracketIndex = -1;
      parser.NewData(text, state);
      const TFontStyles fontStyle = ed.Font().Style();
      const QColor fontColor = Foreground(clNone);
      for (int k = parser.Next(); k != tokEnd; k = parser.Next()) {
        const size_t pos = parser.SourcePos();
        // Tokens from the appended next row start past s and end the loop; a token crossing the
        // row end is cut there.
        if (pos >= s.size()) break;
        const size_t len = std::min(parser.TokenLength(), s.size() - pos);
        const int tx = x + static_cast<int>(pos) * colw;
        const int txr = tx + static_cast<int>(len) * colw;
        // Tokens wholly left of the text area are skipped; the first token starting past the right
        // limit ends the row.
        if (txr <= ed.TextLeft()) continue;
        if (tx >= right) break;
        const TFountainColor* item = parser.TokenToFountainColor();
        QColor back = rowBack, fore = selected ? selText : fontColor;
        TFontStyles style = item ? item->Style() : fontStyle;
        // Selection colours win over token colours, but a token's style applies either way.
        if (!selected && item) {
          back = Background(item->BkColor());
          fore = Foreground(item->Color());
        }
        const QRect clip(tx, rowRect.top(), std::min(txr, right) - tx, rowRect.height());
        // A token's background is filled only when it differs from the row's.
        if (back != rowBack) p.fillRect(clip.intersected(rowRect), back);
        p.setPen(fore);
        DrawTextRun(p, clip, tx, y, std::string_view(s).substr(pos, len), style);
      }
    }
  }
  p.restore();

  // After the painter is restored, the core gets the row rectangle with right and bottom edges one
  // past the last pixel.
  ed.DoDrawLine({rowRect.left(), rowRect.top(), rowRect.right() + 1, rowRect.bottom() + 1}, x, y, s, row, selected);

  const int endX = std::min(x + static_cast<int>(s.size()) * colw, limitX);
  // Marks sit right after the text and are drawn only when that point lies inside this piece.
  if (endX > rowRect.right()) return;
  p.save();
  p.setClipRect(rowRect, Qt::IntersectClip);
  const TEditorMarks& marks = ed.Marks();
  auto markColor = [&](const TEditorMark& m) { return selected ? selText : Foreground(m.Color()); };
  if (cut) {
    if (marks.HideMark().Visible()) DrawHideMark(p, endX, y, markColor(marks.HideMark()));
  } else {
    const int kind = ed.GetRowKind(row);
    // The EOF mark appears only on the last row of EOF kind; a line end gets the return mark and a
    // wrapped row the wrap mark, each only if switched on.
    if (kind == rkEof && row == ed.RowCount() - 1 && marks.EofMark().Visible())
      DrawEofMark(p, endX, y);
    else if (kind == rkLineEnd && marks.RetMark().Visible())
      DrawRetMark(p, endX, y, markColor(marks.RetMark()));
    else if (kind == rkWrapped && marks.WrapMark().Visible())
      DrawWrapMark(p, endX, y, markColor(marks.WrapMark()));
  }
  p.restore();
}

void TEditorWidget::DrawTextRun(QPainter& p, const QRect& clip, int x, int y, std::string_view s, TFontStyles style) {
  if (s.empty()) return;
  const int colw = editor_->ColWidth();
  const QString q = platform::ToQString(std::string(s));
  p.setFont(StyledFont(style));
  const int baseline = y + ascent_;
  // Each character in its own cells: a double-byte one takes two.
  qsizetype qi = 0;
  for (size_t i = 0; i < s.size();) {
    // i is a byte index and n the character's byte length, so a double-byte character covers two
    // cells. qi walks the QString in step, one character or surrogate pair per pass.
    const size_t n = EditorCharLen(s, i);
    const int cx = x + static_cast<int>(i) * colw;
    if (qi >= q.size()) break;
    QString one(q.at(qi));
    if (q.at(qi).isHighSurrogate() && qi + 1 < q.size()) one += q.at(++qi);
    ++qi;
    // Characters outside the clip and spaces are not drawn, since the background is already
    // filled.
    if (cx < clip.right() + 1 && cx + static_cast<int>(n) * colw > clip.left() && one != QLatin1String(" "))
      p.drawText(QPoint(cx, baseline), one);
    i += n;
  }
  // E.g. x1 40 and x2 48 give dots at 40, 42, 44 and 46.
  if (style & fsUnderline) {
    // A dotted line: every second pixel in the text colour.
    const int uy = y + editor_->FontHeight() - 1;
    const int x1 = std::max(x, clip.left()), x2 = std::min(x + static_cast<int>(s.size()) * colw, clip.right() + 1);
    const QColor c = p.pen().color();
    for (int px = x1; px < x2; px += 2) p.fillRect(QRect(px, uy, 1, 1), c);
  }
}

void TEditorWidget::DrawEofMark(QPainter& p, int x, int y) {
  TEditor& ed = *editor_;
  if (x < ed.TextLeft()) return;
  const int colw = ed.ColWidth();
  // Six cells wide, one more than "[EOF]", and clipped to the text area.
  QRect r(x, y, 6 * colw, ed.FontHeight());
  r = r.intersected(QRect(ed.TextLeft(), ed.TextTop(), ClientWidth() - ed.TextLeft(), ClientHeight() - ed.TextTop()));
  if (r.isEmpty()) return;
  ed.CaretBeginUpdate();
  p.save();
  p.setClipRect(r, Qt::IntersectClip);
  // The background is filled first so the mark replaces whatever lay there.
  p.fillRect(r, Background(clNone));
  p.setPen(Foreground(ed.Marks().EofMark().Color()));
  DrawTextRun(p, r, x, y, "[EOF]", ed.Font().Style());
  p.restore();
  ed.CaretEndUpdate();
}

void TEditorWidget::DrawRetMark(QPainter& p, int x, int y, const QColor& c) {
  TEditor& ed = *editor_;
  if (x < ed.TextLeft()) return;
  // E.g. FontHeight 16 gives a = 2: a line from y+4 to y+12 at the middle of the cell, then an
  // arrowhead 3 pixels to each side.
  const int fh = ed.FontHeight(), a = std::max(1, fh / 8);
  const int x0 = x + ed.ColWidth() / 2, foot = y + fh - 2 * a, d = std::max(a, 3);
  p.setPen(QPen(c, 1));
  p.drawLine(x0, y + 2 * a, x0, foot);
  p.drawLine(x0, foot, x0 - d, foot - d);
  p.drawLine(x0, foot, x0 + d, foot - d);
}

void TEditorWidget::DrawWrapMark(QPainter& p, int x, int y, const QColor& c) {
  TEditor& ed = *editor_;
  if (x < ed.TextLeft()) return;
  // A "<" shape one cell right of x, e.g. s = 4 for ColWidth 8; DrawHideMark draws the mirror
  // image, a ">".
  const int s = std::max(2, ed.ColWidth() * 3 / 5), yc = y + ed.FontHeight() / 2, x1 = x + ed.ColWidth();
  p.setPen(QPen(c, 1));
  p.drawLine(x1, yc - s, x1 - s, yc);
  p.drawLine(x1 - s, yc, x1, yc + s);
}

void TEditorWidget::DrawHideMark(QPainter& p, int x, int y, const QColor& c) {
  TEditor& ed = *editor_;
  if (x < ed.TextLeft()) return;
  const int s = std::max(2, ed.ColWidth() * 3 / 5), yc = y + ed.FontHeight() / 2, x1 = x + ed.ColWidth();
  p.setPen(QPen(c, 1));
  p.drawLine(x1 - s, yc - s, x1, yc);
  p.drawLine(x1, yc, x1 - s, yc + s);
}

void TEditorWidget::PaintCorner(QPainter& p) {
  TEditor& ed = *editor_;
  const int tl = ed.TextLeft(), tt = ed.TextTop();
  p.fillRect(QRect(0, 0, tl, tt), Background(clNone));
  const int ibw = ed.Imagebar().Visible() ? ed.ImagebarWidth() : 0;
  const int lbw = ed.Leftbar().Visible() ? ed.LeftbarWidth() : 0;
  int rulerFrom = 0;
  // With an edged left bar, its colour and a white-then-grey bevel also run up through the corner,
  // and the ruler part starts after them.
  if (ed.Leftbar().Visible() && ed.Leftbar().Edge()) {
    p.fillRect(QRect(0, 0, ibw + lbw, tt), Background(ed.Leftbar().BkColor()));
    p.fillRect(QRect(ibw + lbw - 2, 0, 1, tt), Qt::white);
    p.fillRect(QRect(ibw + lbw - 1, 0, 1, tt), QColor(0x80, 0x80, 0x80));
    rulerFrom = ibw + lbw;
  }
  // The ruler's corner part gets the same bevel along its bottom.
  if (ed.Ruler().Visible() && ed.Ruler().Edge() && tl > rulerFrom) {
    const int rhgt = ed.RulerHeight();
    p.fillRect(QRect(rulerFrom, 0, tl - rulerFrom, rhgt), Background(ed.Ruler().BkColor()));
    p.fillRect(QRect(rulerFrom, rhgt - 2, tl - rulerFrom, 1), Qt::white);
    p.fillRect(QRect(rulerFrom, rhgt - 1, tl - rulerFrom, 1), QColor(0x80, 0x80, 0x80));
  }
}

void TEditorWidget::PaintRuler(QPainter& p) {
  TEditor& ed = *editor_;
  const TEditorRuler& ruler = ed.Ruler();
  const int tl = ed.TextLeft(), cw = ClientWidth(), h = ed.RulerHeight(), colw = ed.ColWidth();
  const int range = std::max(1, ruler.GaugeRange());
  const QColor back = Background(ruler.BkColor()), ink = Foreground(ruler.Color());
  const QColor markBack = Foreground(ruler.MarkColor());
  p.save();
  p.setClipRect(QRect(tl, 0, cw - tl, h), Qt::IntersectClip);
  p.fillRect(QRect(tl, 0, cw - tl, h), back);
  // The first visible column comes from the pixel scroll offset.
  const int firstCol = ed.ScrollX() / colw;
  const int visible = ed.VisibleCols();
  // The label of column c at the tick of its interval, digit by digit.
  auto drawLabel = [&](int c, int x0, const QColor& color) {
    const std::string digits = std::to_string(c);
    // Each digit starts one pixel right of the interval's tick; "1" takes 3 columns and the others
    // 5, so label 10 puts "1" at x0+1 and "0" at x0+4.
    int dx = x0 + 1;
    for (char ch : digits) {
      const int d = ch - '0';
      const int w = DigitGlyphAdvance(d);
      for (int gy = 0; gy < kDigitGlyphHeight; ++gy)
        for (int gx = 0; gx < w; ++gx)
          if (DigitGlyphInk(d * kDigitGlyphWidth + gx, gy)) p.fillRect(QRect(dx + gx, gy, 1, 1), color);
      dx += w;
    }
  };
  // Intervals start at the multiple of the gauge range at or before the first visible column, and
  // the loop runs one interval past the visible columns.
  const int start = (firstCol / range) * range;
  const int bottom = ruler.Edge() ? h - 2 : h - 1;
  for (int c = start; c <= firstCol + visible + range; c += range) {
    const int x0 = tl + (c - firstCol) * colw;
    if (c >= kMaxCols) break;
    for (int i = 0; i < range && c + i < kMaxCols; ++i) {
      const int tx = x0 + i * colw;
      // Tick height depends on position: full at the interval start, from y 3 at its middle, from
      // y 6 elsewhere; e.g. range 10 puts the middle tick at column 5.
      const int ty = i == 0 ? 0 : (i == range / 2 ? 3 : 6);
      p.fillRect(QRect(tx, ty, 1, std::max(0, bottom - ty)), ink);
    }
    drawLabel(c, x0, ink);
  }
  if (ruler.Edge()) {
    p.fillRect(QRect(tl, h - 2, cw - tl, 1), Qt::white);
    p.fillRect(QRect(tl, h - 1, cw - tl, 1), QColor(0x80, 0x80, 0x80));
  } else {
    // Without an edge, the bottom line is drawn in ink only up to column 1000.
    p.fillRect(QRect(tl, h - 1, std::min(cw, tl + (kMaxCols - firstCol) * colw) - tl, 1), ink);
  }
  // The caret column's mark: the cell in the mark colour, its pieces of
  // ticks and labels in the ruler's background colour.
  const int col = ed.Col();
  // The caret column's cell is filled, then its interval's ticks and label are drawn again in the
  // background colour, clipped to the cell.
  if (col >= firstCol && col <= firstCol + visible) {
    const QRect cell(tl + (col - firstCol) * colw + 1, 0, colw - 1, ruler.Edge() ? h - 2 : h - 1);
    p.setClipRect(cell, Qt::IntersectClip);
    p.fillRect(cell, markBack);
    const int c = col / range * range;
    const int x0 = tl + (c - firstCol) * colw;
    if (c < kMaxCols) {
      for (int i = 0; i < range && c + i < kMaxCols; ++i) {
        const int tx = x0 + i * colw;
        const int ty = i == 0 ? 0 : (i == range / 2 ? 3 : 6);
        p.fillRect(QRect(tx, ty, 1, std::max(0, bottom - ty)), back);
      }
      drawLabel(c, x0, back);
    }
  }
  p.restore();
}

void TEditorWidget::PaintLeftbar(QPainter& p, int first, int last) {
  TEditor& ed = *editor_;
  const TEditorLeftbar& bar = ed.Leftbar();
  const int ibw = ed.Imagebar().Visible() ? ed.ImagebarWidth() : 0;
  const int lbw = ed.LeftbarWidth(), tt = ed.TextTop(), rh = ed.RowHeight(), ch = ClientHeight();
  // The edge.
  if (bar.Edge()) {
    p.fillRect(QRect(ibw + lbw - 2, tt, 1, ch - tt), Qt::white);
    p.fillRect(QRect(ibw + lbw - 1, tt, 1, ch - tt), QColor(0x80, 0x80, 0x80));
  } else {
    p.fillRect(QRect(ibw + lbw - 2, tt, 1, ch - tt), Background(bar.BkColor()));
    p.fillRect(QRect(ibw + lbw - 1, tt, 1, ch - tt), Foreground(bar.Color()));
  }
  const QColor back = Background(bar.BkColor());
  const int y0 = tt + (first - ed.TopRow()) * rh;
  // Rows first to last are cleared to the bar's colour; the last two columns hold the edge.
  p.fillRect(QRect(ibw, y0, lbw - 2, (last - first + 1) * rh), back);
  if (!bar.ShowNumber()) return;
  p.save();
  p.setClipRect(QRect(ibw, tt, lbw - 2, ch - tt), Qt::IntersectClip);
  p.setPen(Foreground(bar.Color()));
  const int digits = ed.LeftbarColumn();
  auto number = [&](int n) {
    std::string t = std::to_string(n);
    // Numbers are padded on the left to LeftbarColumn places with '0' or a space; e.g. 4 places
    // and row 7 counted from 1 give "0008" or "   8".
    if (static_cast<int>(t.size()) < digits) t.insert(0, static_cast<size_t>(digits) - t.size(), bar.ZeroLead() ? '0' : ' ');
    return t;
  };
  const int count = ed.RowCount();
  const int base = bar.ZeroBase() ? 0 : 1;
  auto drawNumber = [&](int row, int n) {
    const int y = tt + (row - ed.TopRow()) * rh;
    const std::string t = number(n);
    DrawTextRun(p, QRect(ibw, y, lbw - 2, rh), ibw + bar.LeftMargin(), y, t, ed.Font().Style());
  };
  if (bar.ShowNumberMode() == nmRow) {
    for (int r = first; r <= last; ++r) {
      // Row mode numbers every row, plus the row after the last unless the last row is of EOF
      // kind; row 0 is numbered even in an empty text.
      if (r < count || r == 0 || (r == count && ed.GetRowKind(count - 1) != rkEof)) drawNumber(r, r + base);
    }
  } else {
    int counter;
    bool numbered = true;
    // Line mode numbers only rows that start a line. Below the last row the next line number is
    // drawn only for an empty text or when the last row ends with a line end.
    if (first >= count) {
      counter = count > 0 ? ed.LineOfRow(count - 1) + 1 : 0;
      numbered = count == 0 || ed.GetRowKind(count - 1) == rkLineEnd;
    } else {
      counter = ed.LineOfRow(first);
      // A first row that continues a wrapped line carries that line's number, so the next row that
      // starts a line is one higher.
      if (first > 0 && ed.GetRowKind(first - 1) != rkLineEnd) ++counter;
    }
    for (int r = first; r <= last; ++r) {
      const bool starts = r == 0 ? true : ed.GetRowKind(r - 1) == rkLineEnd;
      if (r >= count && !(r == count && numbered && starts)) continue;
      if (!starts) continue;
      drawNumber(r, counter + base);
      ++counter;
    }
  }
  p.restore();
}

void TEditorWidget::PaintImagebar(QPainter& p, int first, int last) {
  TEditor& ed = *editor_;
  const TEditorImagebar& bar = ed.Imagebar();
  // The background is the left bar's colour when the bar is shown and has one, else the editor's.
  const TColor bk = ed.Leftbar().Visible() && ed.Leftbar().BkColor() != clNone ? ed.Leftbar().BkColor() : ed.Color();
  const int tt = ed.TextTop(), rh = ed.RowHeight(), w = ed.ImagebarWidth();
  for (int r = first; r <= last; ++r) {
    const int y = tt + (r - ed.TopRow()) * rh;
    p.fillRect(QRect(0, y, w, rh), ColorOfNumber(bk));
    if (r >= ed.RowCount()) continue;
    const uint16_t marks = ed.RowMarks(r);
    if (marks == 0) continue;
    // Only the lowest set mark of 0-9 is drawn, and beside it only the lowest of 10-15; a custom
    // picture is used wherever the list reaches the index.
    for (int d = 0; d < 10; ++d) {
      if (!(marks & (1u << d))) continue;
      const QPixmap& pm = imageDigits_.size() > d ? imageDigits_[d] : BuiltinDigitImages()[d];
      p.drawPixmap(bar.LeftMargin(), y + 2, pm);
      break;
    }
    for (int m = 10; m < 16; ++m) {
      if (!(marks & (1u << m))) continue;
      const QPixmap& pm = imageMarks_.size() > m - 10 ? imageMarks_[m - 10] : BuiltinMarkImages()[m - 10];
      p.drawPixmap(bar.LeftMargin() + bar.DigitWidth(), y + 2, pm);
      break;
    }
  }
}

void TEditorWidget::PaintCaret(QPainter& p) {
  if (!caretExists_ || !caretShown_ || !blinkOn_ || !preedit_.isEmpty()) return;
  p.save();
  // Difference with white inverts the pixels under the caret, so it shows on any background.
  p.setCompositionMode(QPainter::CompositionMode_Difference);
  p.fillRect(QRect(caretPos_, caretSize_), Qt::white);
  p.restore();
}

void TEditorWidget::PaintPreedit(QPainter& p) {
  if (preedit_.isEmpty() || !editor_) return;
  TEditor& ed = *editor_;
  // The composition is drawn from the caret cell over the row text, one cell per byte of its
  // editor string, with a line on its bottom pixel row.
  const std::string s = platform::FromQString(preedit_);
  const TPoint at{ed.TextLeft() + (ed.Col() - ed.TopCol()) * ed.ColWidth(),
                  ed.TextTop() + (ed.Row() - ed.TopRow()) * ed.RowHeight()};
  const QRect r(at.X, at.Y, static_cast<int>(s.size()) * ed.ColWidth(), ed.FontHeight());
  p.save();
  p.fillRect(r, Background(clNone));
  p.setPen(Foreground(clNone));
  DrawTextRun(p, r, at.X, at.Y, s, ed.Font().Style());
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Foreground(clNone));
  p.restore();
}

}  // namespace pino
