/*
 * Keeps a script's drawing state (pen, brush, font, pen position) as a QObject child of a widget
 * and draws either on the widget's own picture or on a transparent overlay image laid over it.
 * Each drawing operation gets its surface through Surface, paints with its own painter, then calls
 * Changed to repaint. The Prepare functions copy the script's held words and stored style indices
 * into the main canvas before a shape or text command. Part lookup turns an argument text into a
 * live part record; CanvasOfPart, GetPartBitmapView and PartPicture then pick the image view or
 * overlay by the record's kind, with id 0 standing for the main window.
 */
#include "gui/canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/source_conv.h"
#include "core/builtin_words.h"
#include "core/drawing_settings.h"
#include "core/errors.h"
#include "core/pino.h"
#include "gui/bitmap.h"
#include "gui/geometry_limits.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/part_widgets.h"
#include "platform/qt/qt_text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

constexpr const char* kCanvasName = "pinoCanvas";

// What is drawn on a part that has no picture of its own: a transparent
// image above the part, letting the mouse through.
class TCanvasOverlay : public QWidget {
 public:
  explicit TCanvasOverlay(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to the part underneath, and with no system background the
    // transparent pixels of the image show that part.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName("pinoCanvasOverlay");
  }
  // Sized and kept in ARGB premultiplied format by TCanvas::Surface, which also matches the
  // widget's geometry to it.
  QImage image;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image);
  }
};

// Coordinates reach the painter within this range, which its fixed-point
// rasteriser holds; surfaces are far smaller, so what shows is unchanged
// (a polygon corner or an ellipse further out moves in by the difference).
constexpr long long kFar = 1 << 24;

// Example: Near(20000000) gives 16777216 and Near(-5) stays -5.
int Near(long long v) { return static_cast<int>(std::clamp(v, -kFar, kFar)); }

// Dash lengths in pixels of the one-pixel pen styles, on and off in turn.
std::vector<int> DashPattern(int style) {
  switch (style) {
    case kPenDash: return {18, 6};
    case kPenDot: return {3, 3};
    case kPenDashDot: return {9, 6, 3, 6};
    case kPenDashDotDot: return {9, 3, 3, 3, 3, 3};
    // Solid, clear and any unknown index give no dashes, which callers treat as a continuous line.
    default: return {};
  }
}

QPen MakePen(const TCanvas& c) { return CanvasPen(c.penColor, c.penWidth, c.penStyle); }
QBrush MakeBrush(const TCanvas& c) { return CanvasBrush(c.brushColor, c.brushStyle); }

}  // namespace

QPen CanvasPen(int color, int penWidth, int style) {
  if (style == kPenClear) return QPen(Qt::NoPen);
  // A width of zero or below becomes 1, so a bad script value still draws a one-pixel line.
  const int width = std::clamp(penWidth, 1, static_cast<int>(kFar));
  QPen pen(QColor::fromRgb(RgbOfColorNumber(color)));
  pen.setWidth(width);
  if (width == 1) {
    // Square caps and miter joins make the ends and corners of a one-pixel stroke cover whole
    // pixels.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    const std::vector<int> dashes = DashPattern(style);
    if (!dashes.empty()) {
      QList<qreal> pattern;
      for (int d : dashes) pattern.append(d);
      // Qt measures dash lengths in pen widths, so at width 1 they are the pixel counts of
      // DashPattern.
      pen.setDashPattern(pattern);
      // Flat caps keep each dash at its stated length instead of growing by the cap.
      pen.setCapStyle(Qt::FlatCap);
    }
  } else {
    // Wider pens ignore the style's dashes and stroke solid with rounded ends and corners.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  return pen;
}

QBrush CanvasBrush(int color, int style) {
  const QColor colour = QColor::fromRgb(RgbOfColorNumber(color));
  switch (style) {
    case kBrushClear: return QBrush(Qt::NoBrush);
    case kBrushHorizontal: return QBrush(colour, Qt::HorPattern);
    case kBrushVertical: return QBrush(colour, Qt::VerPattern);
    case kBrushFDiagonal: return QBrush(colour, Qt::FDiagPattern);
    case kBrushBDiagonal: return QBrush(colour, Qt::BDiagPattern);
    case kBrushCross: return QBrush(colour, Qt::CrossPattern);
    case kBrushDiagCross: return QBrush(colour, Qt::DiagCrossPattern);
    // Solid and any unknown index fill solidly with the colour.
    default: return QBrush(colour);
  }
}

namespace {

// The box of a shape from two corners, right and bottom edge left out.
QRect ShapeBox(int x1, int y1, int x2, int y2) {
  // Example: corners (10, 20) and (4, 5) give QRect(4, 5, 5, 14), whose outline covers x 4 to 9
  // and y 5 to 19, leaving out x 10 and y 20.
  const int left = Near(std::min(x1, x2)), right = Near(std::max(x1, x2));
  const int top = Near(std::min(y1, y2)), bottom = Near(std::max(y1, y2));
  // Qt strokes a one-pixel outline of QRect(x, y, w, h) over x .. x + w.
  return QRect(left, top, right - left - 1, bottom - top - 1);
}

// The part of a segment inside the far range (the same line, cut).
bool ClipFar(QPointF& a, QPointF& b) {
  // Parametric clip of the segment a + t(b - a) against each side of the square from -kFar to
  // kFar; t0 and t1 narrow to the part inside. Example: a (0, 0), b (2kFar, 0) gives t1 = 0.5, so
  // b becomes (kFar, 0).
  double t0 = 0, t1 = 1;
  const double d[2] = {b.x() - a.x(), b.y() - a.y()};
  const double p0[2] = {a.x(), a.y()};
  for (int axis = 0; axis < 2; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const double limit = side ? static_cast<double>(kFar) : -static_cast<double>(kFar);
      const double q = side ? limit - p0[axis] : p0[axis] - limit;
      const double p = side ? d[axis] : -d[axis];
      if (p == 0) {
        // Parallel to this side: the whole segment is outside when its start is beyond it,
        // otherwise this side cuts nothing.
        if (q < 0) return false;
        continue;
      }
      const double t = q / p;
      if (p < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
    }
  }
  // The entering point lies after the leaving point: no part of the segment is inside.
  if (t0 > t1) return false;
  const QPointF start = a;
  a = start + QPointF(d[0] * t0, d[1] * t0);
  b = start + QPointF(d[0] * t1, d[1] * t1);
  return true;
}

}  // namespace

// Parenting to the widget lets Of find the canvas among its children and ties the canvas's
// lifetime to the widget.
TCanvas::TCanvas(QWidget* widget) : QObject(widget), widget_(widget) { setObjectName(kCanvasName); }

TCanvas& TCanvas::Of(QWidget* widget) {
  for (QObject* child : widget->children())
    if (auto* canvas = dynamic_cast<TCanvas*>(child)) return *canvas;
  // Only the face is taken from the widget; size, colour and styles keep the TCanvasFont defaults.
  auto* canvas = new TCanvas(widget);
  canvas->font.face = widget->font().family();
  return *canvas;
}

QImage& TCanvas::Surface() {
  if (auto* view = dynamic_cast<TImageView*>(widget_)) {
    QImage& picture = view->Picture();
    // An image view with no picture yet gets a white one of the widget's canvas size, forced to 24
    // bits per pixel.
    if (picture.isNull()) {
      const QSize size = CanvasSizeFor(widget_->size());
      picture = BlankBitmap(size.width(), size.height(), 0xFFFFFF);
      SetBitmapBits(picture, 24);
    }
    return picture;
  }
  // overlay_ is only ever set to a TCanvasOverlay, and the QPointer turns null if that widget is
  // deleted, so a new one is made.
  auto* overlay = static_cast<TCanvasOverlay*>(overlay_.data());
  if (!overlay) {
    overlay = new TCanvasOverlay(widget_);
    overlay_ = overlay;
  }
  const QSize size = CanvasSizeFor(widget_->size());
  // On a size change the old image is drawn at the origin of a fresh transparent one: growing
  // keeps what was drawn, shrinking crops its right and bottom.
  if (overlay->image.size() != size) {
    QImage grown = NewPicture(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    if (!overlay->image.isNull()) {
      QPainter painter(&grown);
      painter.drawImage(0, 0, overlay->image);
    }
    overlay->image = std::move(grown);
  }
  overlay->setGeometry(0, 0, size.width(), size.height());
  // Raised on every access so the overlay stays above children added to the part later.
  overlay->raise();
  overlay->show();
  return overlay->image;
}

void TCanvas::Changed() {
  // Only the overlay needs repainting when it exists; an image view repaints its whole widget.
  if (overlay_) overlay_->update();
  else widget_->update();
}

void TCanvas::LineTo(int x, int y) {
  const QPoint from = penPos;
  // The pen moves even when the clear style draws nothing, and then no surface or overlay is made.
  penPos = QPoint(x, y);
  if (penStyle == kPenClear) return;
  QImage& surface = Surface();
  if (penWidth > 1) {
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(MakePen(*this));
    QPointF a(from), b(x, y);
    // Clipping first keeps coordinates in the painter's range; the clipped ends are rounded to
    // whole pixels.
    if (ClipFar(a, b)) painter.drawLine(QPoint(qRound(a.x()), qRound(a.y())), QPoint(qRound(b.x()), qRound(b.y())));
  } else {
    // One pixel wide: every pixel of the line but the last, the dashes of
    // the style counted from the first. Pixel i of n steps along the longer
    // axis lies at minor offset round(i * minor / major), so only the steps
    // inside the surface are visited, however far the ends lie outside.
    const std::vector<int> dashes = DashPattern(penStyle);
    long long period = 0;
    // The period is the sum of on and off lengths, e.g. 24 for dash-dot; 0 means solid.
    for (int d : dashes) period += d;
    // On an overlay, which has alpha, the pixel is made opaque so it is not left transparent.
    const QRgb colour = RgbOfColorNumber(penColor) | (surface.hasAlphaChannel() ? 0xFF000000u : 0);
    const long long dx = static_cast<long long>(x) - from.x(), dy = static_cast<long long>(y) - from.y();
    // Equal spans (a 45 degree line) step along x.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const long long minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const long long majorStart = xMajor ? from.x() : from.y();
    const long long minorStart = xMajor ? from.y() : from.x();
    const long long majorSize = xMajor ? surface.width() : surface.height();
    // Steps whose major coordinate lies on the surface.
    long long first = 0, last = major - 1;
    // Example: majorStart -10 on a 100-wide surface with major 200 going right gives steps 10 to
    // 109.
    if (majorStep > 0) {
      first = std::max(first, -majorStart);
      last = std::min(last, majorSize - 1 - majorStart);
    } else {
      first = std::max(first, majorStart - (majorSize - 1));
      last = std::min(last, majorStart);
    }
    for (long long i = first; i <= last; ++i) {
      if (period > 0) {
        // Example with dash-dot {9, 6, 3, 6}: i = 12 gives at 12, minus 9 leaves 3 in dash 1, an
        // odd (off) entry, so the pixel is skipped.
        long long at = i % period;
        size_t dash = 0;
        while (at >= dashes[dash]) at -= dashes[dash++];
        if (dash % 2 == 1) continue;
      }
      // round(i * minor / major) with halves rounded up, in 128 bits so 2 * i * minor cannot
      // overflow. Example: i 3, minor 1, major 4 gives (6 + 4) / 8 = 1.
      const __int128 offset = (static_cast<__int128>(2) * i * minor + major) / (static_cast<__int128>(2) * major);
      const long long m = majorStart + majorStep * i;
      const long long n = minorStart + minorStep * static_cast<long long>(offset);
      const long long px = xMajor ? m : n, py = xMajor ? n : m;
      // The major range was trimmed to the surface but the minor coordinate was not, so each pixel
      // is still bounds-checked.
      if (px >= 0 && py >= 0 && px < surface.width() && py < surface.height())
        surface.setPixel(static_cast<int>(px), static_cast<int>(py), colour);
    }
  }
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  // A shape with zero width or height draws nothing.
  if (x1 == x2 || y1 == y2) return;
  QPainter painter(&Surface());
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(MakePen(*this));
  painter.setBrush(MakeBrush(*this));
  painter.drawRect(ShapeBox(x1, y1, x2, y2));
  painter.end();
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x1 == x2 || y1 == y2) return;
  QPainter painter(&Surface());
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(MakePen(*this));
  painter.setBrush(MakeBrush(*this));
  painter.drawEllipse(ShapeBox(x1, y1, x2, y2));
  painter.end();
  Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  if (x1 == x2 || y1 == y2) return;
  QPainter painter(&Surface());
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(MakePen(*this));
  painter.setBrush(MakeBrush(*this));
  // Corner sizes are diameters, so halves are the radii in pixels; negative sizes count as
  // positive.
  painter.drawRoundedRect(ShapeBox(x1, y1, x2, y2), Near(std::llabs(static_cast<long long>(cornerWidth))) / 2.0, Near(std::llabs(static_cast<long long>(cornerHeight))) / 2.0,
                          Qt::AbsoluteSize);
  painter.end();
  Changed();
}

void TCanvas::Polygon(const std::vector<QPoint>& points) {
  QPainter painter(&Surface());
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(MakePen(*this));
  painter.setBrush(MakeBrush(*this));
  QPolygon polygon;
  // Each corner is held to the far range; odd-even filling leaves the overlaps of a self-crossing
  // polygon empty.
  for (const QPoint& p : points) polygon << QPoint(Near(p.x()), Near(p.y()));
  painter.drawPolygon(polygon, Qt::OddEvenFill);
  painter.end();
  Changed();
}

void TCanvas::SetPixel(int x, int y, int color) {
  QImage& surface = Surface();
  // A pixel off the surface is ignored.
  if (!surface.rect().contains(x, y)) return;
  surface.setPixel(x, y, RgbOfColorNumber(color));
  Changed();
}

int TCanvas::GetPixel(int x, int y) {
  QImage& surface = Surface();
  if (!surface.rect().contains(x, y)) return -1;
  const QRgb pixel = surface.pixel(x, y);
  // A fully transparent overlay pixel means nothing was drawn there, so the part below is read by
  // grabbing the widget with the overlay briefly hidden.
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
  // Points map to pixels at 96 to the inch whatever the screen. An absurd
  // size is held to what a screen can show. Text is drawn as the platform
  // draws it, smoothed.
  const double pixels = std::abs(static_cast<double>(font.size)) * 96.0 / 72.0;
  // Example: size 12 gives 16 pixels; -12 also gives 16; 0 gives the minimum of 1.
  f.setPixelSize(static_cast<int>(std::clamp(std::round(pixels), 1.0, 4096.0)));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  return f;
}

void TCanvas::TextOut(int x, int y, const QString& text) {
  QPainter painter(&Surface());
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  const QFont f = MakeFont();
  painter.setFont(f);
  painter.setPen(QColor::fromRgb(RgbOfColorNumber(font.color)));
  // Only a solid brush paints a box of the text's width and height behind it; other styles draw
  // the text alone.
  if (brushStyle == kBrushSolid) {
    painter.fillRect(QRect(x, y, TextWidth(text), TextHeight(text)), QColor::fromRgb(RgbOfColorNumber(brushColor)));
  }
  // drawText takes a baseline point, so the ascent moves y to the top of the text.
  painter.drawText(QPoint(x, y + QFontMetrics(f).ascent()), text);
  painter.end();
  Changed();
}

int TCanvas::TextWidth(const QString& text) { return QFontMetrics(MakeFont()).horizontalAdvance(text); }

// The height is the font's line height, the same for any text.
int TCanvas::TextHeight(const QString&) { return QFontMetrics(MakeFont()).height(); }

void TCanvas::Draw(int x, int y, const QImage& picture) {
  QPainter painter(&Surface());
  // Source composition copies the picture's pixels, alpha included, instead of blending them over
  // the surface.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(x, y, picture);
  painter.end();
  Changed();
}

// ---------------------------------------------------------------------------

TCanvas& MainCanvas(TfrmPino& frm) { return TCanvas::Of(PartLayerOf(frm).MainImage()); }

namespace {

std::string HeldValue(TfrmPino& frm, HeldWord word) {
  const PHashNode& node = frm.base.Held(word);
  // An empty string when the word holds no value.
  return node ? node->GetValue() : std::string();
}

}  // namespace

void PrepareMainPenBrushStyle(TfrmPino& frm, TCanvas& canvas) {
  canvas.penStyle = frm.base.penStyle;
  canvas.brushStyle = frm.base.brushStyle;
}

TCanvas& PrepareMainCanvas(TfrmPino& frm) {
  TCanvas& canvas = MainCanvas(frm);
  canvas.penColor = ParseColorValue(HeldValue(frm, HeldWord::PenColor));
  int width = 1;
  // A non-integer width falls back to 1.
  if (!ReadIntegerText(HeldValue(frm, HeldWord::PenWidth), width)) width = 1;
  canvas.penWidth = width;
  canvas.brushColor = ParseColorValue(HeldValue(frm, HeldWord::FillColor));
  PrepareMainPenBrushStyle(frm, canvas);
  QImage& surface = canvas.Surface();
  // Each prepare returns the surface to 24 bits per pixel.
  if (BitmapBits(surface) != 24) SetBitmapBits(surface, 24);
  return canvas;
}

TCanvas& PrepareMainFont(TfrmPino& frm) {
  TCanvas& canvas = MainCanvas(frm);
  const FontSettings settings = ReadFontSettings(frm.base);
  canvas.font.color = settings.color;
  canvas.font.size = settings.font.size;
  canvas.font.face = platform::ToQString(SubstituteFontFace(settings.font.face));
  canvas.font.bold = settings.font.bold;
  canvas.font.italic = settings.font.italic;
  canvas.font.underline = settings.font.underline;
  return canvas;
}

namespace {

TObjNode* FindPart(TfrmPino& frm, const std::string& name) {
  TPartLayer& layer = PartLayerOf(frm);
  layer.MainRecord();
  // An empty name is never looked up, and a record no longer alive counts as missing.
  TObjNode* record = name.empty() ? nullptr : frm.base.parts.FindByName(name);
  return record && layer.Alive(record) ? record : nullptr;
}

}  // namespace

TObjNode& PartByArgument(TfrmPino& frm, const std::string& text) {
  TPartLayer& layer = PartLayerOf(frm);
  // Only this exact text means the main window.
  if (text == "それ") return *layer.MainRecord();
  const std::string name = RawLiteralText(text);
  TObjNode* record = FindPart(frm, name);
  if (!record) {
    // A name held in a variable or written as an expression.
    std::string value;
    // A failed evaluation leaves value empty, so no part is found and the error below is raised.
    try {
      value = frm.EvalArgText(text);
    } catch (const std::exception&) {
    }
    // When evaluation gives back the same name, the lookup already failed and is not repeated.
    if (value != name) record = FindPart(frm, value);
  }
  if (!record) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", name));
  return *record;
}

TCanvas* CanvasOfPart(TPartLayer& layer, TObjNode& record) {
  // Record id 0 is the main window, whose canvas is that of its main image.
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
      // A form offers the canvas of its image view, or none when it has none.
      if (TImageView* img = FormImageOf(w)) return &TCanvas::Of(img);
      return nullptr;
    default:
      return nullptr;
  }
}

TCanvas* GetPartCanvas(TfrmPino& frm, const std::string& partText) {
  return CanvasOfPart(PartLayerOf(frm), PartByArgument(frm, partText));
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
  // Id 0 reads the main image; an image part's widget must be an image view, otherwise this is
  // null and the error below is raised.
  TImageView* view = record->id == 0                 ? layer.MainImage()
                     : record->kind == kPartImage ? dynamic_cast<TImageView*>(w)
                     : record->kind == kPartForm  ? FormImageOf(w)
                                                  : nullptr;
  if (!view) throw EPino(FormatErrorMsg(frm.base, "画像として、\"%s\"を読み込めません。", name));
  // A deep copy, so later drawing on the part does not change the returned picture.
  picture = view->Picture().copy();
  return true;
}

}  // namespace pino
