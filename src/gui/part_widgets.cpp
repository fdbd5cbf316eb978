#include "gui/part_widgets.h"

#include <QCloseEvent>
#include <QPainter>

namespace pino {

namespace {
constexpr const char* kAlignProperty = "pinoAlign";
}

TImageView::TImageView(QWidget* parent) : QWidget(parent) {}

void TImageView::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void TImageView::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

TFormPart::TFormPart(QWidget* owner) : QWidget(owner, Qt::Window) {
  img_ = new TImageView(this);
  img_->setObjectName("img");
}

void TFormPart::closeEvent(QCloseEvent* event) {
  event->accept();
  if (onClose) onClose();
}

TImageView* FormImageOf(QWidget* form) {
  if (!form) return nullptr;
  for (QObject* child : form->children()) {
    auto* view = dynamic_cast<TImageView*>(child);
    if (view && view->objectName() == "img") return view;
  }
  return nullptr;
}

void ResizeFormImage(QWidget* form, TImageView* img) {
  const QSize size = form->size();
  img->setGeometry(0, 0, size.width(), size.height());
  const QImage old = img->Picture();
  if (old.size() == size) return;
  QImage fresh(size, QImage::Format_RGB32);
  fresh.fill(form->palette().color(QPalette::Window));
  if (!old.isNull()) {
    QPainter painter(&fresh);
    painter.drawImage(0, 0, old);
  }
  img->SetPicture(std::move(fresh));
}

void SetAlignment(QWidget* widget, PartAlign align) {
  widget->setProperty(kAlignProperty, static_cast<int>(align));
  if (QWidget* parent = widget->parentWidget()) ApplyAlignment(parent);
}

PartAlign AlignmentOf(const QWidget* widget) {
  const QVariant value = widget->property(kAlignProperty);
  return value.isValid() ? static_cast<PartAlign>(value.toInt()) : PartAlign::None;
}

void ApplyAlignment(QWidget* container) {
  QRect free = container->contentsRect();
  std::vector<QWidget*> groups[6];
  for (QObject* child : container->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget->isWindow() || widget->isHidden()) continue;
    const PartAlign align = AlignmentOf(widget);
    if (align != PartAlign::None) groups[static_cast<int>(align)].push_back(widget);
  }
  for (QWidget* w : groups[static_cast<int>(PartAlign::Top)]) {
    w->setGeometry(free.left(), free.top(), free.width(), w->height());
    free.setTop(free.top() + w->height());
  }
  for (QWidget* w : groups[static_cast<int>(PartAlign::Bottom)]) {
    w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(), w->height());
    free.setBottom(free.bottom() - w->height());
  }
  for (QWidget* w : groups[static_cast<int>(PartAlign::Left)]) {
    w->setGeometry(free.left(), free.top(), w->width(), std::max(0, free.height()));
    free.setLeft(free.left() + w->width());
  }
  for (QWidget* w : groups[static_cast<int>(PartAlign::Right)]) {
    w->setGeometry(free.right() + 1 - w->width(), free.top(), w->width(), std::max(0, free.height()));
    free.setRight(free.right() - w->width());
  }
  for (QWidget* w : groups[static_cast<int>(PartAlign::Client)])
    w->setGeometry(free.left(), free.top(), std::max(0, free.width()), std::max(0, free.height()));
}

}  // namespace pino
