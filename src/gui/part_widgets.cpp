#include "gui/part_widgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <algorithm>

#include "gui/geometry_limits.h"
#include "gui/part_kinds.h"
#include "platform/qt/qt_text.h"
#include "textdata/sjis_string.h"

namespace pino {

void TRichEdit::insertFromMimeData(const QMimeData* source) {
  QTextCursor step = textCursor();
  step.beginEditBlock();
  QTextEdit::insertFromMimeData(source);
  // The step ends with a change of format that changes nothing: Qt joins
  // typed text only to a step that ends with inserted text.
  step.mergeBlockFormat(QTextBlockFormat());
  step.endEditBlock();
}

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
  const bool stretched = property("pinoStretch").toBool();
  const QImage& shown = property("pinoTransparent").toBool() ? Keyed() : picture_;
  if (stretched) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), shown);
  } else {
    painter.drawImage(0, 0, shown);
  }
}

const QImage& TImageView::Keyed() {
  // Made again only when the picture changed since (drawing on it changes
  // its cache key too).
  if (keyedFrom_ == picture_.cacheKey() && !keyed_.isNull()) return keyed_;
  keyed_ = picture_.convertToFormat(QImage::Format_ARGB32);
  if (keyed_.isNull()) return picture_;
  // The bottom-left pixel names the colour that lets what is below show.
  const QRgb key = keyed_.pixel(0, keyed_.height() - 1) | 0xFF000000u;
  for (int y = 0; y < keyed_.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(keyed_.scanLine(y));
    for (int x = 0; x < keyed_.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
  }
  keyedFrom_ = picture_.cacheKey();
  return keyed_;
}

void TImageView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void TImageView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void TImageView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void TImageView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void TRadioGroup::ArrangeButtons() {
  auto* group = findChild<QButtonGroup*>("radio");
  if (!group) return;
  const QList<QAbstractButton*> buttons = group->buttons();
  if (buttons.isEmpty()) return;
  const int count = static_cast<int>(buttons.size());
  // The room below the caption, in equal rows; what does not divide evenly
  // is shared above and below.
  const int caption = fontMetrics().height();
  const int room = std::max(0, height() - caption - 5);
  const int row = room / count;
  const int top = caption + 1 + (room % count) / 2;
  const int width = std::max(0, this->width() - 10 - 8);
  for (int i = 0; i < count; ++i) {
    QAbstractButton* b = group->button(i) ? group->button(i) : buttons[i];
    b->setGeometry(8, top + i * row, width, std::max(row, 1));
  }
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  ArrangeButtons();
}

TFormPart::TFormPart(QWidget* owner) : QWidget(owner, Qt::Window) {
  img_ = new TImageView(this);
  img_->setObjectName("img");
}

void TFormPart::closeEvent(QCloseEvent* event) {
  event->accept();
  if (onClose) onClose();
}

// ---------------------------------------------------------------------------
// Font names

namespace {

std::string FontKey(std::string_view name) { return JReplace(JUpperCase(ToZenkaku(name)), "　", "", true); }

}  // namespace

std::string InstalledFontName(std::string_view face) {
  static const std::vector<std::pair<std::string, std::string>> installed = [] {
    std::vector<std::pair<std::string, std::string>> list;
    // The names scripts use for the usual Japanese fonts stand for the
    // families drawn in their place.
    for (const char* name : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝", "ＭＳ ＵＩ Gothic", "メイリオ"})
      list.emplace_back(FontKey(name), name);
    for (const QString& family : QFontDatabase::families()) {
      const std::string name = platform::FromQString(family);
      list.emplace_back(FontKey(name), name);
    }
    return list;
  }();
  std::string field = JReplace(face, "　", " ", true);
  const std::string key = FontKey(TrimAll(field));
  if (!key.empty())
    for (const auto& [k, name] : installed)
      if (k == key) return name;
  return "ＭＳ ゴシック";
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
  // The client area: the main window's lies below its menu bar.
  const QRect area = form->contentsRect();
  const QSize size = area.size();
  img->setGeometry(area);
  const QImage old = img->Picture();
  // The picture follows the window, but never past what a canvas may hold.
  const QSize canvas = CanvasSizeFor(size);
  if (old.size() == canvas) return;
  QImage fresh(canvas, QImage::Format_RGB32);
  // Called from resize events: a picture that cannot be made keeps the old
  // one rather than raising.
  if (fresh.isNull()) return;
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
