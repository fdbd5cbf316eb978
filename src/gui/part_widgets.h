// The widgets behind parts that Qt has no class for, and the record of a
// part's control.
#pragma once

#include <QAbstractScrollArea>
#include <QAction>
#include <QFocusEvent>
#include <QGroupBox>
#include <QImage>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/pino_base.h"
#include "gui/anime_box.h"
#include "gui/track_box.h"

namespace pino {

// How a part sits in its container (レイアウト): none, or stuck to one side,
// or filling what the others leave.
enum class PartAlign { None = 0, Top, Bottom, Left, Right, Client };

// A part's control as the part record holds it. The pointers are guarded:
// once Qt has freed the widget they read as null, and the part reads as not
// created.
class TPartControl : public IPartControl {
 public:
  QPointer<QWidget> widget;  // every kind but the menu kinds
  QPointer<QObject> object;  // the menu kinds: the action or the menu
  // The face name the script gave, read back as it was given.
  std::string fontFace;

  bool Alive() const { return widget || object; }
};

// The list and tree parts' views. Qt makes the first item current when a
// view without a current item gets the keyboard focus; these parts select
// nothing on their own, so their change event would report a selection
// nobody made. The focus leaves them as they are (the arrow keys still
// start at the first item).
template <class View>
class TFocusKeepsSelection : public View {
 protected:
  void focusInEvent(QFocusEvent* event) override {
    if (this->currentIndex().isValid()) {
      View::focusInEvent(event);
      return;
    }
    QAbstractScrollArea::focusInEvent(event);
    this->viewport()->update();
  }
};

// The rich edit part's control. A paste (or a drop) is an undo step of its
// own: Qt would join typing that goes on where the pasted text ends to the
// paste's step, and one undo would take both.
class TRichEdit : public QTextEdit {
 protected:
  void insertFromMimeData(const QMimeData* source) override;
};

// A drawing surface: a picture painted at the top left, the rest in the
// widget's background.
class TImageView : public QWidget {
 public:
  explicit TImageView(QWidget* parent = nullptr);
  QImage& Picture() { return picture_; }
  void SetPicture(QImage picture);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The mouse stops here: a form under its drawing surface, or the window
  // under an image part, does not see it again.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  // The picture with its transparent colour (the bottom-left pixel's) left
  // out, for 透過処理.
  const QImage& Keyed();
  QImage picture_;
  QImage keyed_;
  qint64 keyedFrom_ = 0;
};

// A radio group (ラジオ): its items, in one column, share the height below
// the caption evenly, so that every item shows whatever the group's size;
// they are spread again whenever the group is resized.
class TRadioGroup : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;
  void ArrangeButtons();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// A form part: a top-level window owned by the main window, with its own
// drawing surface "img". Closing hides it; what else happens is the close
// handler's business.
class TFormPart : public QWidget {
 public:
  explicit TFormPart(QWidget* owner);
  TImageView* Image() const { return img_; }
  std::function<void()> onClose;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TImageView* img_;
};

// The image named "img" of a main window or form widget, or null.
TImageView* FormImageOf(QWidget* form);

// Resizes a form's drawing surface to the form's client area keeping what
// was drawn; new area takes the form's background colour.
void ResizeFormImage(QWidget* form, TImageView* img);

// A widget's alignment in its container.
void SetAlignment(QWidget* widget, PartAlign align);
PartAlign AlignmentOf(const QWidget* widget);

// Lays out the visible children of a container that have an alignment, in
// the order top, bottom, left, right, then those filling the rest; each
// group in the container's child order.
void ApplyAlignment(QWidget* container);

// Qt property that carries a widget's part id.
inline constexpr const char* kPartTagProperty = "pinoTag";

}  // namespace pino
