#include "gui/part_widgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "gui/geometry_limits.h"
#include "gui/part_kinds.h"
#include "platform/qt/qt_text.h"
#include "textdata/sjis_string.h"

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
// Track box

namespace {
constexpr int kHandle = 5;
}

TTrackBox::TTrackBox(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TTrackBox::SetTrackColor(const QColor& colour) {
  trackColor_ = colour;
  QPalette p = palette();
  p.setColor(QPalette::Window, colour);
  setPalette(p);
  update();
}

int TTrackBox::HandleAt(int x, int y) const {
  const int w = width(), h = height();
  auto near = [](int v, int from) { return v >= from && v <= from + kHandle; };
  const bool left = near(x, 0), right = near(x, w - kHandle - 1), midX = near(x, (w - kHandle) / 2);
  const bool top = near(y, 0), bottom = near(y, h - kHandle - 1), midY = near(y, (h - kHandle) / 2);
  if (top && left) return 0;
  if (top && midX) return 1;
  if (top && right) return 2;
  if (midY && right) return 3;
  if (bottom && right) return 4;
  if (bottom && midX) return 5;
  if (bottom && left) return 6;
  if (midY && left) return 7;
  return 8;
}

void TTrackBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(trackColor_, 1));
  painter.setBrush(trackColor_);
  const int w = width(), h = height();
  const int mx = (w - kHandle) / 2, my = (h - kHandle) / 2;
  const QPoint corners[8] = {{0, 0},          {mx, 0},           {w - kHandle, 0}, {w - kHandle, my},
                             {w - kHandle, h - kHandle}, {mx, h - kHandle}, {0, h - kHandle}, {0, my}};
  for (const QPoint& c : corners) painter.drawRect(c.x(), c.y(), kHandle - 1, kHandle - 1);
  if (trackLineVisible) {
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(2, 2, w - 5, h - 5);
  }
}

void TTrackBox::mousePressEvent(QMouseEvent* event) {
  down_ = event->position().toPoint();
  handle_ = HandleAt(down_.x(), down_.y());
  mode_ = handle_ < 8 ? 1 : 2;
  raise();
  QWidget::mousePressEvent(event);
}

void TTrackBox::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
  const int w = width(), h = height();
  if (trackSizeEnable && mode_ != 1) {
    const int at = HandleAt(x, y);
    static const Qt::CursorShape shapes[4] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor};
    if (at < 8) setCursor(shapes[at % 4]);
    else unsetCursor();
    if (mode_ == 0) handle_ = at;
  }
  if (mode_ == 2) {
    move(this->x() + x - down_.x(), this->y() + y - down_.y());
    if (onTrackChange) onTrackChange(false);
  } else if (mode_ == 1 && trackSizeEnable) {
    QRect r = geometry();
    bool changed = true;
    switch (handle_) {
      case 0: if (x < w && y < h) r = QRect(r.x() + x, r.y() + y, w - x, h - y); else changed = false; break;
      case 1: if (y < h) r = QRect(r.x(), r.y() + y, w, h - y); else changed = false; break;
      case 2: if (w + x >= 1 && y < h) r = QRect(r.x(), r.y() + y, x, h - y); else changed = false; break;
      case 3: if (y < h) r.setWidth(x); else changed = false; break;
      case 4: if (w + x > 0 && h + y > 0) r.setSize(QSize(x, y)); else changed = false; break;
      case 5: if (h + y > 0) r.setHeight(y); else changed = false; break;
      case 6: if (x < w && h + y > 0) r = QRect(r.x() + x, r.y(), w - x, y); else changed = false; break;
      case 7: if (x < w) r = QRect(r.x() + x, r.y(), w - x, h); else changed = false; break;
      default: changed = false; break;
    }
    if (changed) {
      setGeometry(r);
      if (onTrackChange) onTrackChange(true);
    }
  }
  QWidget::mouseMoveEvent(event);
}

void TTrackBox::mouseReleaseEvent(QMouseEvent* event) {
  mode_ = 0;
  handle_ = 8;
  QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------
// Animation box

TAnimeBox::TAnimeBox(QWidget* parent) : QWidget(parent) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  resize(100, 100);
}

void TAnimeBox::AddFrame(const QImage& frame) {
  frames_.push_back(frame);
  update();
}

void TAnimeBox::ClearFrames() {
  Stop();
  frames_.clear();
}

void TAnimeBox::Start() {
  startedOnce_ = true;
  if (frames_.empty()) return;
  index_ = 0;
  timer_.start(interval_);
  running_ = true;
  update();
}

void TAnimeBox::Stop() {
  index_ = -1;
  timer_.stop();
  running_ = false;
  update();
}

void TAnimeBox::SetInterval(int ms) {
  interval_ = ms;
  if (startedOnce_ && timer_.isActive()) timer_.start(std::max(0, interval_));
}

void TAnimeBox::SetColor(const QColor& c) {
  color_ = c;
  update();
}

void TAnimeBox::SetUseButton(bool on) {
  useButton_ = on;
  update();
}

void TAnimeBox::SetUseButton2(bool on) {
  useButton2_ = on;
  if (on) Stop();
}

void TAnimeBox::SetRepeatTime(int n) { repeatTime_ = repeatLeft_ = n; }

void TAnimeBox::SetShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (!shown) Stop();
  else if (!useButton2_) Start();
  setVisible(shown);
}

void TAnimeBox::Tick() {
  timer_.stop();
  if (useButton_ && held_) {
    timer_.start(std::max(0, interval_));
    return;
  }
  ++index_;
  if (index_ >= static_cast<int>(frames_.size())) {
    index_ = useButton2_ && frames_.size() >= 2 ? 1 : 0;
    if (repeatLeft_ > 0 && --repeatLeft_ == 0) {
      running_ = false;
      return;
    }
  }
  update();
  timer_.start(std::max(0, interval_));
}

void TAnimeBox::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  QPainter painter(this);
  if (!transparent) painter.fillRect(rect(), color_);
  if (!frames_.empty()) {
    QImage frame = frames_[static_cast<size_t>(std::clamp(index_, 0, FrameCount() - 1))];
    if (transparent && !frame.isNull()) {
      // The top-left pixel names the colour that lets the background through.
      frame = frame.convertToFormat(QImage::Format_ARGB32);
      const QRgb key = frame.pixel(0, 0);
      for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
          if (line[x] == key) line[x] = 0;
      }
    }
    if (stretch) painter.drawImage(rect(), frame);
    else painter.drawImage(0, 0, frame);
  }
  if (over_ && useButton_) {
    const int pen = width() / 24 + 1;
    painter.setPen(QPen(palette().color(QPalette::Dark), pen));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.setPen(QPen(palette().color(QPalette::Light), pen));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
  }
  if (held_ && (useButton_ || useButton2_)) {
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(rect(), Qt::white);
  }
}

void TAnimeBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    held_ = true;
    update();
  }
  QWidget::mousePressEvent(event);
}

void TAnimeBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    held_ = false;
    update();
  }
  QWidget::mouseReleaseEvent(event);
}

void TAnimeBox::enterEvent(QEnterEvent* event) {
  if (shown_) {
    if (useButton2_) {
      repeatLeft_ = repeatTime_;
      Start();
    } else {
      over_ = true;
      update();
    }
  }
  QWidget::enterEvent(event);
}

void TAnimeBox::leaveEvent(QEvent* event) {
  if (useButton2_) {
    Stop();
  } else {
    over_ = false;
    update();
  }
  QWidget::leaveEvent(event);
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
