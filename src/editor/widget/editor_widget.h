// The editor on the screen: a Qt scroll area that shows one TEditor and
// turns Qt's events into the core's operations. The core decides every
// pixel of the layout and asks for repaints and scrolls through
// IEditorView; this widget answers with the font's metrics, paints the
// rows, bars and ruler on request, draws its own blinking caret and keeps
// the scroll bars in step with the core's ranges.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <memory>

#include "editor/editor.h"

class QPainter;

namespace pino {

class TEditorPopupMenu;
class TQtEditorClipboard;

class TEditorWidget : public QAbstractScrollArea, public IEditorView {
  Q_OBJECT

 public:
  explicit TEditorWidget(QWidget* parent = nullptr);
  ~TEditorWidget() override;
  TEditorWidget(const TEditorWidget&) = delete;
  TEditorWidget& operator=(const TEditorWidget&) = delete;

  TEditor& Editor() const { return *editor_; }
  // The built-in context menu (its actions are also the widget's
  // shortcuts).
  TEditorPopupMenu& PopupMenu() const { return *menu_; }
  // Pictures for row marks 0-9 and 10-15; an empty list (or one too short
  // for a mark) leaves that mark to the built-in pictures.
  void SetImageDigits(const QList<QPixmap>& images);
  void SetImageMarks(const QList<QPixmap>& images);
  const QList<QPixmap>& ImageDigits() const { return imageDigits_; }
  const QList<QPixmap>& ImageMarks() const { return imageMarks_; }
  // The Qt font made from the editor's font settings.
  const QFont& TextFont() const { return font_; }
  // Text being composed by the input method (not part of the text yet).
  const QString& Preedit() const { return preedit_; }
  // The caret as drawn: shown (not hidden by the core) and its rectangle.
  bool CaretVisible() const { return caretShown_; }
  QRect CaretRect() const { return QRect(caretPos_, caretSize_); }

  // --- IEditorView ---
  int CharWidth() const override;
  int FontHeight() const override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  int HScrollBarHeight() const override;
  int VScrollBarWidth() const override;
  int ScreenWidth() const override;
  int ScreenHeight() const override;
  void Invalidate(const TRect& r) override;
  void ScrollPixels(int dx, int dy, const TRect& clip) override;
  void UpdateNow() override;
  void CreateCaret(int width, int height) override;
  void MoveCaret(int x, int y) override;
  void ShowCaret() override;
  void HideCaret() override;
  void DestroyCaret() override;
  bool Focused() const override;
  void SetFocus() override;
  void SetCursor(TCursor cursor) override;
  void ShowScrollBar(TScrollBarKind bar, bool show) override;
  void SetScrollBar(TScrollBarKind bar, int max, int page, int pos) override;
  void SetScrollPos(TScrollBarKind bar, int pos) override;
  void SetImeCaretRect(const TRect& r) override;

  QSize sizeHint() const override { return QSize(185, 89); }
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  bool event(QEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void scrollContentsBy(int, int) override {}

 private:
  void FontChanged();
  void ApplyFont();
  void ScrollBarAction(TScrollBarKind bar, int action);
  void BlinkCaret();
  void UpdateCaretArea();
  void UpdateUnderline();

  // Painting, by area.
  void PaintRect(QPainter& p, const QRect& rect);
  void PaintCorner(QPainter& p);
  void PaintRuler(QPainter& p);
  void PaintLeftbar(QPainter& p, int first, int last);
  void PaintImagebar(QPainter& p, int first, int last);
  void PaintRow(QPainter& p, const QRect& rowRect, int x, TFountainParser& parser, int row, int y);
  // One row's text with its tokens, clipped to rowRect; selected: in the
  // selection colours.
  void PaintLine(QPainter& p, const QRect& rowRect, int x, TFountainParser& parser, int row, const std::string& s,
                 bool cut, int y, bool selected);
  void DrawTextRun(QPainter& p, const QRect& clip, int x, int y, std::string_view s, TFontStyles style);
  void DrawEofMark(QPainter& p, int x, int y);
  void DrawRetMark(QPainter& p, int x, int y, const QColor& c);
  void DrawWrapMark(QPainter& p, int x, int y, const QColor& c);
  void DrawHideMark(QPainter& p, int x, int y, const QColor& c);
  void PaintCaret(QPainter& p);
  void PaintPreedit(QPainter& p);

  QColor Background(TColor c) const;
  QColor Foreground(TColor c) const;
  QFont StyledFont(TFontStyles style) const;

  std::unique_ptr<TQtEditorClipboard> clipboard_;
  std::unique_ptr<TEditor> editor_;
  TEditorPopupMenu* menu_ = nullptr;
  QFont font_;
  int charWidth_ = 8;
  int fontHeight_ = 16;
  int ascent_ = 12;
  QList<QPixmap> imageDigits_, imageMarks_;

  // The caret: its shape and place as the core set them, whether the core
  // shows it and the blink phase.
  QSize caretSize_{2, 16};
  QPoint caretPos_;
  bool caretExists_ = false;
  bool caretShown_ = false;
  bool blinkOn_ = true;
  QTimer blink_;
  int underlineY_ = -1;

  QString preedit_;
  QRect imeRect_;
  int wheelRest_ = 0;
  bool settingBars_ = false;
};

}  // namespace pino
