// Image effect commands: flips and turns, colour mappings, filters, text
// drawn into a picture (plain or smoothed), the translucent copy of one
// picture onto another, and the screen fades of the main window.
//
// Every command works on a copy of the picture and puts the result back, so
// a failure leaves the picture as it was. The pixel work is the model's
// (gui/model/image_effects.h); this layer finds the part, takes the
// arguments and moves pictures between Qt and the pixel routines.
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/builtin_words.h"
#include "core/drawing_settings.h"
#include "core/errors.h"
#include "core/event_loop.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "gui/bitmap.h"
#include "gui/canvas.h"
#include "gui/commands/commands.h"
#include "gui/commands/part_args.h"
#include "gui/main_window.h"
#include "gui/model/dib_files.h"
#include "gui/model/image_effects.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/part_widgets.h"
#include "platform/qt/qt_text.h"
#include "textdata/sjis_string.h"
#include "textdata/expand_tabs.h"

namespace pino {

namespace {

std::out_of_range RangeError() { return std::out_of_range("範囲チェックエラー"); }

// The image view of the part a script names: the name as written (a literal
// stands for its content), else the value of the text. Image parts give
// their picture, forms (and the main window) their drawing surface "img".
TImageView& ImageArgument(TfrmPino& frm, const std::string& text) {
  TObjNode* record = FindLivePart(frm, text);
  if (!record) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", RawLiteralText(text)));
  TImageView* view = ImageViewOf(frm, *record);
  if (!view) throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、イメージではありません。", record->name));
  return *view;
}

// A new 32-bit RGB picture whose size the script decides (through a control
// or a text); one that cannot be made is a range error, never a null
// picture worked on.
QImage ScriptSizedPicture(long long width, long long height, long long limit = kMaxDibSide) {
  if (width < 1 || height < 1 || width > limit || height > limit) throw RangeError();
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  if (image.isNull()) throw RangeError();
  return image;
}

// The blank white picture drawing makes for a control that has none.
QImage BlankPictureOf(const QWidget& view) {
  QImage blank = ScriptSizedPicture(std::max(1, view.width()), std::max(1, view.height()));
  blank.fill(Qt::white);
  return blank;
}

// A turn of so many whole degrees, less whole turns; an angle that is no
// finite number cannot be turned by.
double Degrees(double number) {
  if (!std::isfinite(number)) throw RangeError();
  return std::fmod(std::trunc(number), 360.0);
}

// The working copy of a picture, 32-bit RGB, sharing nothing with it.
QImage WorkingCopy(const QImage& picture) {
  QImage copy = picture.convertToFormat(QImage::Format_RGB32);
  copy.detach();
  return copy;
}

TPixelView MutablePixelsOf(QImage& rgb32) {
  return {rgb32.bits(), rgb32.width(), rgb32.height(), static_cast<std::ptrdiff_t>(rgb32.bytesPerLine())};
}

TConstPixelView ConstPixelsOf(const QImage& rgb32) {
  return {rgb32.constBits(), rgb32.width(), rgb32.height(), static_cast<std::ptrdiff_t>(rgb32.bytesPerLine())};
}

QImage ImageOfBuffer(const TPixelBuffer& pixels) {
  QImage image = ScriptSizedPicture(pixels.Width(), pixels.Height());
  const TConstPixelView v = pixels.View();
  for (int y = 0; y < v.height; ++y) std::copy_n(v.Row(y), static_cast<size_t>(v.width) * kPixelBytes, image.scanLine(y));
  return image;
}

// The result goes back into the image with its declared format.
void PutBack(TImageView& view, QImage result, int bits) {
  DeclareBitmapBits(result, bits);
  view.SetPicture(std::move(result));
}

int TruncatedInt(double value) {
  const double t = std::trunc(value);
  if (!(t >= INT_MIN)) return INT_MIN;
  if (t > INT_MAX) return INT_MAX;
  return static_cast<int>(t);
}

TRgb RgbOfColour(int colour) {
  return TRgb{static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
              static_cast<uint8_t>((colour >> 16) & 0xFF)};
}

// ---------------------------------------------------------------------------
// Transforms: 0 vertical flip, 1 horizontal flip, 2 quarter turn right,
// 3 negative, 4 grayscale, 5 solarisation, 6 brightness, 7 gamma, 8 free
// rotation keeping the size.

void DoImageEffect(TfrmPino& frm, int code) {
  const double number = code >= 6 ? frm.GetArgNum() : 0;
  TImageView& view = ImageArgument(frm, frm.PopArgText());
  const double degrees = code == 8 ? Degrees(number) : 0;
  if (view.Picture().isNull()) {
    if (code == 2) throw std::runtime_error("ビットマップが不正です。");
    return;
  }
  QImage b = WorkingCopy(view.Picture());
  const TPixelView pixels = MutablePixelsOf(b);
  switch (code) {
    case 0: FlipVertical(pixels); break;
    case 1: FlipHorizontal(pixels); break;
    case 2: b = ImageOfBuffer(RotateRight(pixels)); break;
    case 3: Negative(pixels); break;
    case 4: Grayscale(pixels); break;
    case 5: Solarize(pixels); break;
    case 6: Brightness(pixels, TruncatedInt(number)); break;
    case 7: Gamma(pixels, number); break;
    default: RotateFree(pixels, degrees); break;
  }
  if (code == 2) view.resize(b.width(), b.height());
  PutBack(view, std::move(b), code == 8 ? 32 : 24);
}

// ---------------------------------------------------------------------------
// Text into a picture.

// One line drawn smoothed: the text is rendered white on black at three
// times the size, and each picture pixel is mixed towards the font colour by
// the level of the 3 x 3 block it covers. Only the part of the text that
// lands on the picture is rendered, however long the text or far off the
// point.
void AntialiasTextOut(QImage& target, int x, int y, const QString& text, const QFont& font, int colour) {
  QFont big = font;
  big.setPixelSize(font.pixelSize() * 3);
  big.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(big);
  // Small pixel px (from 1) lies on picture column x + px - 1 and covers big
  // columns 3px - 1 .. 3px + 1; the text starts at big column 3.
  const long long w = metrics.horizontalAdvance(text) / 3 + 1;
  const long long h = metrics.height() / 3 + 1;
  const long long firstX = std::max(1LL, 1LL - x), firstY = std::max(1LL, 1LL - y);
  const long long endX = std::min(w, static_cast<long long>(target.width()) - x + 1);
  const long long endY = std::min(h, static_cast<long long>(target.height()) - y + 1);
  if (firstX >= endX || firstY >= endY) return;
  // The rendered window starts one small pixel before the first one that
  // lands on the picture, so its first row and column are the untouched
  // ones of the reduction step.
  const long long skipX = firstX - 1, skipY = firstY - 1;
  const long long cols = endX - skipX, rows = endY - skipY;
  // Within the picture's size, three times over.
  QImage bigImage = ScriptSizedPicture(3 * cols, 3 * rows, LLONG_MAX);
  bigImage.fill(Qt::black);
  {
    QPainter painter(&bigImage);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(big);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(3.0 - 3.0 * skipX, 3.0 - 3.0 * skipY + metrics.ascent()), text);
  }
  TPixelBuffer small(static_cast<int>(cols), static_cast<int>(rows));
  const int smallLeft = static_cast<int>(x + skipX - 1), smallTop = static_cast<int>(y + skipY - 1);
  CopyPixels(small.View(), -smallLeft, -smallTop, ConstPixelsOf(target));
  AntialiasReduce(small.View(), ConstPixelsOf(bigImage), RgbOfColour(colour));
  const TConstPixelView inner(small.Pixel(1, 1), small.Width() - 1, small.Height() - 1, small.Stride());
  CopyPixels(MutablePixelsOf(target), smallLeft + 1, smallTop + 1, inner);
}

// Text lines at a point: smoothed (文字描画) or plain on a transparent
// background (文字表示), in the font of the drawing settings.
void DrawTextLines(TfrmPino& frm, QImage& target, const TPinoPoint& at, const std::string& text, bool smooth) {
  TCanvas& canvas = PrepareMainFont(frm);
  const QFont font = canvas.MakeFont();
  const PHashNode& tabWord = frm.base.Held(HeldWord::TabWidth);
  const int tabWidth = TruncatedInt(TfrmPino::TextToNumber(tabWord ? tabWord->GetValue() : std::string()));
  const int step = static_cast<int>(canvas.TextHeight(QStringLiteral("あ")) * 1.2);
  long long y = at.y;
  for (const std::string& line : TextLineCopies(ExpandTabs(text, tabWidth))) {
    if (y > INT_MAX || y < INT_MIN) break;
    const QString shown = platform::ToQString(line);
    if (smooth) {
      AntialiasTextOut(target, at.x, static_cast<int>(y), shown, font, canvas.font.color);
    } else {
      // The drawing font is smoothed as the platform draws text; this
      // command's text is not.
      QFont plain = font;
      plain.setStyleStrategy(QFont::NoAntialias);
      QPainter painter(&target);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setRenderHint(QPainter::TextAntialiasing, false);
      painter.setFont(plain);
      painter.setPen(QColor::fromRgb(RgbOfColorNumber(canvas.font.color)));
      painter.drawText(QPointF(at.x, static_cast<double>(y) + QFontMetrics(plain).ascent()), shown);
    }
    y += step;
  }
}

// ---------------------------------------------------------------------------
// Translucent copy.

// The source stretched (nearest pixel) to width x height and blended at
// (left, top) onto the target; only the part that lands on the target is
// made.
void BlendStretched(QImage& target, const QImage& source, int left, int top, long long width, long long height,
                    int alpha) {
  const long long x0 = std::max(0LL, static_cast<long long>(left));
  const long long y0 = std::max(0LL, static_cast<long long>(top));
  const long long x1 = std::min<long long>(target.width(), left + width);
  const long long y1 = std::min<long long>(target.height(), top + height);
  if (x0 >= x1 || y0 >= y1) return;
  TPixelBuffer part(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
  const TConstPixelView from = ConstPixelsOf(source);
  for (long long y = y0; y < y1; ++y) {
    const long long sy = ((2 * (y - top) + 1) * from.height) / (2 * height);
    uint8_t* d = part.Pixel(0, static_cast<int>(y - y0));
    for (long long x = x0; x < x1; ++x, d += kPixelBytes) {
      const long long sx = ((2 * (x - left) + 1) * from.width) / (2 * width);
      std::copy_n(from.Pixel(static_cast<int>(sx), static_cast<int>(sy)), kPixelBytes, d);
    }
  }
  DrawTranslucent(MutablePixelsOf(target), static_cast<int>(x0), static_cast<int>(y0), part.View(), part.Width(),
                  part.Height(), alpha);
}

void CopyTranslucent(TImageView& source, double percent, const TPinoRect& r, TImageView& target) {
  const double alpha = TranslucentAlpha(percent);
  if (!(alpha >= 0 && alpha <= 65535)) throw RangeError();
  QImage& picture = source.Picture();
  if (!picture.isNull()) SetBitmapBits(picture, 24);
  if (picture.isNull()) return;
  // The destination as drawing makes it, at 32 bits per pixel.
  QImage result = target.Picture().isNull() ? BlankPictureOf(target) : WorkingCopy(target.Picture());
  if (r.right == 0 && r.bottom == 0) {
    const QImage a = WorkingCopy(picture);
    DrawTranslucent(MutablePixelsOf(result), r.left, r.top, ConstPixelsOf(a), a.width(), a.height(), static_cast<int>(alpha));
  } else {
    const long long w = static_cast<long long>(r.right) - r.left, h = static_cast<long long>(r.bottom) - r.top;
    if (w < 1 || h < 1) return;
    BlendStretched(result, WorkingCopy(picture), r.left, r.top, w, h, static_cast<int>(alpha));
  }
  PutBack(target, std::move(result), 32);
}

// ---------------------------------------------------------------------------
// Filters: 0 smoothed text, 1 turn about the centre, 2 edges, 3 blur,
// 4 sharpen, 5 sepia, 6 translucent copy, 7 plain text.

void DoImageFilter(TfrmPino& frm, int code) {
  std::string text;
  TPinoPoint at{};
  double number = 0;
  int colour = 0;
  TPinoRect rect{};
  TImageView* target = nullptr;
  switch (code) {
    case 0:
    case 7:
      text = frm.GetArgStr();
      at = frm.ParsePoint(frm.PopArgText());
      break;
    case 1:
    case 3:
    case 4: number = frm.GetArgNum(); break;
    case 5: colour = ParseColorValue(frm.GetArgStr()); break;
    case 6:
      number = frm.GetArgNum();
      rect = frm.ParseRect(frm.PopArgText());
      target = &ImageArgument(frm, frm.PopArgText());
      break;
    default: break;
  }
  TImageView& view = ImageArgument(frm, frm.PopArgText());
  if (code == 6) {
    CopyTranslucent(view, number, rect, *target);
    return;
  }
  // Checked before any work, so a failing call changes nothing.
  int amount = 0;
  double degrees = 0;
  if (code == 1) {
    degrees = Degrees(number);
  } else if (code == 3) {
    const double radius = std::trunc(number / 10);
    if (radius < 0 || std::isnan(radius)) throw RangeError();
    amount = radius > INT_MAX ? INT_MAX : static_cast<int>(radius);
  } else if (code == 4) {
    const double k = std::trunc(number);
    if (!(k >= 0 && k <= 255)) throw RangeError();
    amount = static_cast<int>(k);
  }
  QImage& picture = view.Picture();
  QImage a;
  if (picture.isNull()) {
    a = BlankPictureOf(view);
  } else {
    SetBitmapBits(picture, 24);
    a = WorkingCopy(picture);
  }
  const TPixelView pixels = MutablePixelsOf(a);
  switch (code) {
    case 0:
    case 7: DrawTextLines(frm, a, at, text, code == 0); break;
    case 1: RotateImageFixed(pixels, degrees); break;
    case 2: EdgeDetect(pixels); break;
    case 3: Blur(pixels, amount); break;
    case 4: Sharpen(pixels, amount); break;
    default: Sepia(pixels, RgbOfColour(colour)); break;
  }
  PutBack(view, std::move(a), 32);
}

// ---------------------------------------------------------------------------
// Screen fades: a snapshot of the main window's client area with its parts
// is laid over the parts in the main image and darkened (0) or lightened (1)
// in 26 levels, then sent behind the parts again.

void ProcessEvents(TfrmPino& frm) {
  if (frm.loop) frm.loop->ProcessPendingEvents();
  else QCoreApplication::processEvents();
}

bool Stopped(TfrmPino& frm) {
  return frm.base.pc.IsNil() || frm.base.quitRequested || (frm.loop && frm.loop->QuitRequested());
}

void DoScreenFade(TfrmPino& frm, int code) {
  const int speed = TruncatedInt(frm.GetArgNum());
  TPartLayer& layer = PartLayerOf(frm);
  QWidget* main = layer.MainWindow();
  TImageView* img = layer.MainImage();
  QPalette colours = main->palette();
  colours.setColor(QPalette::Window, Qt::white);
  main->setPalette(colours);
  main->repaint();
  QImage shot = main->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (shot.isNull()) return;
  DeclareBitmapBits(shot, 24);
  img->SetPicture(std::move(shot));
  ProcessEvents(frm);
  img->raise();
  const std::vector<int> levels = code == 0 ? FadeOutLevels() : FadeInLevels();
  bool stopped = false;
  for (int level : levels) {
    QImage& picture = img->Picture();
    if (!picture.isNull()) {
      if (picture.format() != QImage::Format_RGB32) DeclareBitmapBits(picture, 24);
      if (code == 0) ApplyFadeOutLevel(MutablePixelsOf(picture), level);
      else ApplyFadeInLevel(MutablePixelsOf(picture), level);
    }
    img->repaint();
    for (int i = 0; speed > 0 && i <= speed && !stopped; ++i) {
      ProcessEvents(frm);
      if (frm.loop) frm.loop->Wait(2);
      else QThread::msleep(2);
      stopped = Stopped(frm);
    }
    if (stopped) break;
  }
  img->lower();
  ProcessEvents(frm);
  main->update();
}

void CmdFlipVertical(TfrmPino& frm) { DoImageEffect(frm, 0); }
void CmdFlipHorizontal(TfrmPino& frm) { DoImageEffect(frm, 1); }
void CmdRotateRight(TfrmPino& frm) { DoImageEffect(frm, 2); }
void CmdNegative(TfrmPino& frm) { DoImageEffect(frm, 3); }
void CmdGrayscale(TfrmPino& frm) { DoImageEffect(frm, 4); }
void CmdSolarize(TfrmPino& frm) { DoImageEffect(frm, 5); }
void CmdBrightness(TfrmPino& frm) { DoImageEffect(frm, 6); }
void CmdGamma(TfrmPino& frm) { DoImageEffect(frm, 7); }
void CmdRotateFree(TfrmPino& frm) { DoImageEffect(frm, 8); }
void CmdDrawTextSmooth(TfrmPino& frm) { DoImageFilter(frm, 0); }
void CmdRotateImage(TfrmPino& frm) { DoImageFilter(frm, 1); }
void CmdEdgeDetect(TfrmPino& frm) { DoImageFilter(frm, 2); }
void CmdBlur(TfrmPino& frm) { DoImageFilter(frm, 3); }
void CmdSharpen(TfrmPino& frm) { DoImageFilter(frm, 4); }
void CmdSepia(TfrmPino& frm) { DoImageFilter(frm, 5); }
void CmdCopyImageTranslucent(TfrmPino& frm) { DoImageFilter(frm, 6); }
void CmdDrawText(TfrmPino& frm) { DoImageFilter(frm, 7); }
void CmdFadeOut(TfrmPino& frm) { DoScreenFade(frm, 0); }
void CmdFadeIn(TfrmPino& frm) { DoScreenFade(frm, 1); }

}  // namespace

void RegisterEffectCommands(HandlerTable& table) {
  table.Set(143, CmdFadeOut);
  table.Set(144, CmdFadeIn);
  table.Set(243, CmdFlipVertical);
  table.Set(244, CmdFlipHorizontal);
  table.Set(245, CmdRotateRight);
  table.Set(246, CmdNegative);
  table.Set(247, CmdGrayscale);
  table.Set(248, CmdSolarize);
  table.Set(249, CmdBrightness);
  table.Set(250, CmdGamma);
  table.Set(251, CmdDrawTextSmooth);
  table.Set(252, CmdRotateImage);
  table.Set(253, CmdEdgeDetect);
  table.Set(254, CmdBlur);
  table.Set(255, CmdSharpen);
  table.Set(256, CmdSepia);
  table.Set(257, CmdCopyImageTranslucent);
  table.Set(439, CmdDrawText);
  table.Set(484, CmdRotateFree);
}

}  // namespace pino
