#include "gui/canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "core/pino.h"
#include "gui/bitmap.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/part_widgets.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

constexpr const char* kCanvasName = "pinoCanvas";

// What is drawn on a part that has no picture of its own: a transparent
// image above the part, letting the mouse through.
class TCanvasOverlay : public QWidget {
 public:
  explicit TCanvasOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName("pinoCanvasOverlay");
  }
  QImage image;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image);
  }
};

// Dash lengths in pixels of the one-pixel pen styles, on and off in turn.
std::vector<int> DashPattern(int style) {
  switch (style) {
    case kPenDash: return {18, 6};
    case kPenDot: return {3, 3};
    case kPenDashDot: return {9, 6, 3, 6};
    case kPenDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

QPen MakePen(const TCanvas& c) {
  if (c.penStyle == kPenClear) return QPen(Qt::NoPen);
  const int width = std::max(1, c.penWidth);
  QPen pen(QColor::fromRgb(RgbOfColorNumber(c.penColor)));
  pen.setWidth(width);
  if (width == 1) {
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    const std::vector<int> dashes = DashPattern(c.penStyle);
    if (!dashes.empty()) {
      QList<qreal> pattern;
      for (int d : dashes) pattern.append(d);
      pen.setDashPattern(pattern);
      pen.setCapStyle(Qt::FlatCap);
    }
  } else {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  return pen;
}

QBrush MakeBrush(const TCanvas& c) {
  const QColor colour = QColor::fromRgb(RgbOfColorNumber(c.brushColor));
  switch (c.brushStyle) {
    case kBrushClear: return QBrush(Qt::NoBrush);
    case kBrushHorizontal: return QBrush(colour, Qt::HorPattern);
    case kBrushVertical: return QBrush(colour, Qt::VerPattern);
    case kBrushFDiagonal: return QBrush(colour, Qt::FDiagPattern);
    case kBrushBDiagonal: return QBrush(colour, Qt::BDiagPattern);
    case kBrushCross: return QBrush(colour, Qt::CrossPattern);
    case kBrushDiagCross: return QBrush(colour, Qt::DiagCrossPattern);
    default: return QBrush(colour);
  }
}

// The box of a shape from two corners, right and bottom edge left out.
QRect ShapeBox(int x1, int y1, int x2, int y2) {
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  // Qt strokes a one-pixel outline of QRect(x, y, w, h) over x .. x + w.
  return QRect(left, top, right - left - 1, bottom - top - 1);
}

}  // namespace

TCanvas::TCanvas(QWidget* widget) : QObject(widget), widget_(widget) { setObjectName(kCanvasName); }

TCanvas& TCanvas::Of(QWidget* widget) {
  for (QObject* child : widget->children())
    if (auto* canvas = dynamic_cast<TCanvas*>(child)) return *canvas;
  auto* canvas = new TCanvas(widget);
  canvas->font.face = widget->font().family();
  return *canvas;
}

QImage& TCanvas::Surface() {
  if (auto* view = dynamic_cast<TImageView*>(widget_)) {
    QImage& picture = view->Picture();
    if (picture.isNull()) {
      picture = BlankBitmap(std::max(1, widget_->width()), std::max(1, widget_->height()), 0xFFFFFF);
      SetBitmapBits(picture, 24);
    }
    return picture;
  }
  auto* overlay = static_cast<TCanvasOverlay*>(overlay_.data());
  if (!overlay) {
    overlay = new TCanvasOverlay(widget_);
    overlay_ = overlay;
  }
  const QSize size(std::max(1, widget_->width()), std::max(1, widget_->height()));
  if (overlay->image.size() != size) {
    QImage grown(size, QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    if (!overlay->image.isNull()) {
      QPainter painter(&grown);
      painter.drawImage(0, 0, overlay->image);
    }
    overlay->image = std::move(grown);
  }
  overlay->setGeometry(0, 0, size.width(), size.height());
  overlay->raise();
  overlay->show();
  return overlay->image;
}

void TCanvas::Changed() {
  if (overlay_) overlay_->update();
  else widget_->update();
}

void TCanvas::LineTo(int x, int y) {
  const QPoint from = penPos;
  penPos = QPoint(x, y);
  if (penStyle == kPenClear) return;
  QImage& surface = Surface();
  if (penWidth > 1) {
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(MakePen(*this));
    painter.drawLine(from, QPoint(x, y));
  } else {
    // One pixel wide: every pixel of the line but the last, the dashes of
    // the style counted from the first.
    const std::vector<int> dashes = DashPattern(penStyle);
    const QRgb colour = RgbOfColorNumber(penColor) | (surface.hasAlphaChannel() ? 0xFF000000u : 0);
    long long cx = from.x(), cy = from.y();
    const long long dx = std::llabs(x - cx), dy = -std::llabs(y - cy);
    const int sx = cx < x ? 1 : -1, sy = cy < y ? 1 : -1;
    long long err = dx + dy;
    size_t dash = 0;
    int left = dashes.empty() ? 0 : dashes[0];
    const QRect bounds = surface.rect();
    while (cx != x || cy != y) {
      const bool on = dashes.empty() || dash % 2 == 0;
      if (on && bounds.contains(static_cast<int>(cx), static_cast<int>(cy)))
        surface.setPixel(static_cast<int>(cx), static_cast<int>(cy), colour);
      if (!dashes.empty() && --left == 0) {
        dash = (dash + 1) % dashes.size();
        left = dashes[dash];
      }
      const long long e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        cx += sx;
      }
      if (e2 <= dx) {
        err += dx;
        cy += sy;
      }
    }
  }
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  QPainter painter(&Surface());
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(MakePen(*this));
  painter.setBrush(MakeBrush(*this));
  painter.drawRect(ShapeBox(x1, y1, x2, y2));
  painter.end();
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  QPainter painter(&Surface());
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(MakePen(*this));
  painter.setBrush(MakeBrush(*this));
  painter.drawEllipse(ShapeBox(x1, y1, x2, y2));
  painter.end();
  Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  QPainter painter(&Surface());
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(MakePen(*this));
  painter.setBrush(MakeBrush(*this));
  painter.drawRoundedRect(ShapeBox(x1, y1, x2, y2), std::abs(cornerWidth) / 2.0, std::abs(cornerHeight) / 2.0,
                          Qt::AbsoluteSize);
  painter.end();
  Changed();
}

void TCanvas::Polygon(const std::vector<QPoint>& points) {
  QPainter painter(&Surface());
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(MakePen(*this));
  painter.setBrush(MakeBrush(*this));
  painter.drawPolygon(points.data(), static_cast<int>(points.size()), Qt::OddEvenFill);
  painter.end();
  Changed();
}

void TCanvas::SetPixel(int x, int y, int color) {
  QImage& surface = Surface();
  if (!surface.rect().contains(x, y)) return;
  surface.setPixel(x, y, RgbOfColorNumber(color));
  Changed();
}

int TCanvas::GetPixel(int x, int y) {
  QImage& surface = Surface();
  if (!surface.rect().contains(x, y)) return -1;
  const QRgb pixel = surface.pixel(x, y);
  if (overlay_ && qAlpha(pixel) == 0) {
    // Nothing drawn there: the part as it shows.
    overlay_->hide();
    const QImage shown = widget_->grab(QRect(x, y, 1, 1)).toImage();
    overlay_->show();
    return shown.isNull() ? -1 : ColorNumberOf(shown.pixel(0, 0));
  }
  return ColorNumberOf(pixel);
}

QFont TCanvas::MakeFont() const {
  QFont f(font.face);
  // Points map to pixels at 96 to the inch whatever the screen.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(std::abs(font.size) * 96.0 / 72.0))));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

void TCanvas::TextOut(int x, int y, const QString& text) {
  QPainter painter(&Surface());
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  const QFont f = MakeFont();
  painter.setFont(f);
  painter.setPen(QColor::fromRgb(RgbOfColorNumber(font.color)));
  if (brushStyle == kBrushSolid) {
    painter.fillRect(QRect(x, y, TextWidth(text), TextHeight(text)), QColor::fromRgb(RgbOfColorNumber(brushColor)));
  }
  painter.drawText(QPoint(x, y + QFontMetrics(f).ascent()), text);
  painter.end();
  Changed();
}

int TCanvas::TextWidth(const QString& text) { return QFontMetrics(MakeFont()).horizontalAdvance(text); }

int TCanvas::TextHeight(const QString&) { return QFontMetrics(MakeFont()).height(); }

void TCanvas::Draw(int x, int y, const QImage& picture) {
  QPainter painter(&Surface());
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(x, y, picture);
  painter.end();
  Changed();
}

// ---------------------------------------------------------------------------

TCanvas& MainCanvas(TfrmPino& frm) { return TCanvas::Of(PartLayerOf(frm).MainImage()); }

namespace {

std::string RawName(const std::string& text) {
  if (text.size() < 2 || text.front() != '`' || text.back() != '`') return text;
  std::string inner;
  const std::string_view body = std::string_view(text).substr(1, text.size() - 2);
  for (size_t i = 0; i < body.size();) {
    const size_t len = CharLen(body, i);
    inner.append(body.substr(i, len));
    if (len == 1 && body[i] == '`' && i + 1 < body.size() && body[i + 1] == '`') ++i;
    i += len;
  }
  return inner;
}

TObjNode* FindPart(TfrmPino& frm, const std::string& name) {
  TPartLayer& layer = PartLayerOf(frm);
  layer.MainRecord();
  TObjNode* record = name.empty() ? nullptr : frm.base.parts.FindByName(name);
  return record && layer.Alive(record) ? record : nullptr;
}

}  // namespace

TObjNode& PartByArgument(TfrmPino& frm, const std::string& text) {
  TPartLayer& layer = PartLayerOf(frm);
  if (text == "それ") return *layer.MainRecord();
  const std::string name = RawName(text);
  TObjNode* record = FindPart(frm, name);
  if (!record) {
    // A name held in a variable or written as an expression.
    std::string value;
    try {
      value = frm.EvalArgText(text);
    } catch (const std::exception&) {
    }
    if (value != name) record = FindPart(frm, value);
  }
  if (!record) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", name));
  return *record;
}

TCanvas* GetPartCanvas(TfrmPino& frm, const std::string& partText) {
  TObjNode& record = PartByArgument(frm, partText);
  TPartLayer& layer = PartLayerOf(frm);
  if (record.id == 0) return &TCanvas::Of(layer.MainImage());
  QWidget* w = layer.WidgetOf(&record);
  if (!w) return nullptr;
  switch (record.kind) {
    case kPartImage:
    case kPartList:
    case kPartGrid:
    case kPartLabel:
    case kPartAnime:
      return &TCanvas::Of(w);
    case kPartForm:
      if (TImageView* img = FormImageOf(w)) return &TCanvas::Of(img);
      return nullptr;
    default:
      return nullptr;
  }
}

QWidget* GetPartBitmapView(TfrmPino& frm, const std::string& partText) {
  TObjNode& record = PartByArgument(frm, partText);
  TPartLayer& layer = PartLayerOf(frm);
  if (record.id == 0) return layer.MainImage();
  QWidget* w = layer.WidgetOf(&record);
  if (record.kind == kPartImage) return w;
  if (record.kind == kPartForm) return FormImageOf(w);
  return nullptr;
}

bool PartPicture(TfrmPino& frm, const std::string& name, QImage& picture) {
  TPartLayer& layer = PartLayerOf(frm);
  TObjNode* record = FindPart(frm, name);
  if (!record) return false;
  QWidget* w = layer.WidgetOf(record);
  TImageView* view = record->id == 0                 ? layer.MainImage()
                     : record->kind == kPartImage ? dynamic_cast<TImageView*>(w)
                     : record->kind == kPartForm  ? FormImageOf(w)
                                                  : nullptr;
  if (!view) throw EPino(FormatErrorMsg(frm.base, "画像として、\"%s\"を読み込めません。", name));
  picture = view->Picture().copy();
  return true;
}

}  // namespace pino
