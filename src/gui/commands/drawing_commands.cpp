// Drawing commands: text at the cursor (表示), shapes on the main window and
// on image parts, single pixels, clearing, pictures at the cursor, colour
// numbers, pen and brush styles and the font list.
#include <QCoreApplication>
#include <QFontDatabase>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/builtin_words.h"
#include "core/drawing_settings.h"
#include "core/errors.h"
#include "core/event_loop.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/services.h"
#include "gui/bitmap.h"
#include "gui/canvas.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/model/smooth_stretch.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "platform/qt/qt_text.h"
#include "textdata/sjis_string.h"
#include "textdata/expand_tabs.h"
#include "textdata/paths.h"

namespace pino {

namespace {

// Texts longer than this are drawn cut, without tab expansion.
constexpr size_t kDisplayLimit = 4096;

// The position of each name is the style number kept in base.penStyle; StyleIndex gives 0 for any
// name not in this array.
const char* const kPenStyleNames[] = {"実線", "破線", "点線", "点破線", "点々破線", "透明"};
const char* const kBrushStyleNames[] = {"べた", "透明", "横線", "縦線", "左斜め線", "右斜め線", "十字線", "斜め十字線"};

// A command-less call gets a reference to a static empty string, so the returned reference always
// stays valid.
const std::string& CommandName(TfrmPino& frm) {
  static const std::string none;
  return frm.currentCommand ? frm.currentCommand->name : none;
}

// A held word whose node is null reads as the empty string, not as an error.
std::string Held(TfrmPino& frm, HeldWord word) {
  const PHashNode& node = frm.base.Held(word);
  return node ? node->GetValue() : std::string();
}

QWidget* MainWindowOf(TfrmPino& frm) { return PartLayerOf(frm).MainWindow(); }
TImageView* MainImageOf(TfrmPino& frm) { return PartLayerOf(frm).MainImage(); }

// NaN fails the first test and gives INT32_MIN; 3e9 gives INT32_MAX, and 12.7 casts to 12.
int ClampToInt(double v) {
  if (!(v >= -2147483648.0)) return INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}

// Drops bytes up to 0x20 (spaces, tabs, CR, LF) at both ends. Bytes of multi-byte characters are
// above 0x80, so they are never cut. For example "\r\n10,20\r\n" becomes "10,20".
std::string TrimControls(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// Each line of the trimmed text is one point, read by ParsePoint in order.
std::vector<QPoint> ParsePointArray(TfrmPino& frm, const std::string& text) {
  std::vector<QPoint> points;
  for (const std::string& line : TextLineCopies(TrimControls(text))) {
    const TPinoPoint p = frm.ParsePoint(line);
    points.emplace_back(p.x, p.y);
  }
  return points;
}

// 表示 with 表示出力先 set: the text is appended to the file as it is.
void WriteDisplayToFile(TfrmPino& frm, const std::string& outFile, const std::string& text) {
  // The name is resolved through the search path first, so the confirmation names the file that is
  // really written.
  const std::string name = FindFileInSearchPath(frm.base, outFile);
  IPinoServices* services = frm.base.services;
  // A true answer from ConfirmFileOperation ends the command without writing.
  if (services && services->ConfirmFileOperation(name, "\"" + name + "\"へ書き込みます。")) return;
  const auto failed = [&] {
    return EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"の、読み込みか書き込みに、失敗しました。", name));
  };
  // A file that does not exist yet is created whole by the services with the text alone. An
  // existing file, or any file when there are no services, gets the text appended followed by CR
  // LF.
  if (!FileExists(name) && services) {
    if (!services->SaveTextToFile(name, text)) throw failed();
    return;
  }
  // Binary mode keeps the "\r\n" exactly as written.
  std::ofstream out(OsPath(name), std::ios::binary | std::ios::app);
  if (!out) throw failed();
  out << text << "\r\n";
  out.flush();
  // Checked again after the flush, so a failed write is reported and not only a failed open.
  if (!out) throw failed();
}

// 表示
void CmdDisplay(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  const std::string outFile = Held(frm, HeldWord::ShowOutputFile);
  // With an output file set, nothing is drawn and the cursor does not move.
  if (!outFile.empty()) {
    WriteDisplayToFile(frm, outFile, text);
    return;
  }
  int x = frm.base.cursorX, y = frm.base.cursorY;
  TCanvas& canvas = PrepareMainFont(frm);
  // A clear brush leaves the background behind the text as it is. Solid is restored on both the
  // normal path and the exception path.
  canvas.brushStyle = kBrushClear;
  try {
    std::vector<std::string> lines;
    // A 5000-byte text is cut to at most 4096 bytes and its tabs stay unexpanded; shorter texts
    // get their tabs expanded to the held tab width.
    if (text.size() <= kDisplayLimit) {
      const int tabWidth = ClampToInt(std::trunc(TfrmPino::TextToNumber(Held(frm, HeldWord::TabWidth))));
      lines = TextLineCopies(ExpandTabs(text, tabWidth));
    } else {
      // Cut where a character ends, never between the bytes of one.
      lines = TextLineCopies(CutOnCharBoundary(text, kDisplayLimit));
    }
    // The line step is 1.2 times the height of a full-width character. A height of 15 gives 18.
    const int lineStep = static_cast<int>(canvas.TextHeight(QStringLiteral("あ")) * 1.2);
    for (const std::string& line : lines) {
      const QString shown = platform::ToQString(line);
      // With centring on, x is worked out again for each line from that line's width; with
      // centring off, every line starts at the cursor's x.
      if (frm.base.centering) x = (MainWindowOf(frm)->width() - canvas.TextWidth(shown)) / 2;
      canvas.TextOut(x, y, shown);
      y += lineStep;
    }
  } catch (...) {
    canvas.brushStyle = kBrushSolid;
    throw;
  }
  canvas.brushStyle = kBrushSolid;
  // Only y moves, to just below the last line drawn.
  frm.base.cursorY = y;
}

// 移動
void CmdMoveCursor(TfrmPino& frm) {
  const TPinoPoint p = frm.ParsePoint(frm.PopArgText());
  frm.base.cursorX = p.x;
  frm.base.cursorY = p.y;
}

// 画面クリア
void CmdClearScreen(TfrmPino& frm) {
  // The omitted flag is read before the argument is popped.
  const bool omitted = frm.base.omittedArgument;
  const std::string text = frm.PopArgText();
  QWidget* main = MainWindowOf(frm);
  int color;
  // An omitted argument, seen as それ, clears to the window's current background colour.
  if (text == "それ" && omitted)
    color = ColorNumberOf(main->palette().color(QPalette::Window).rgb());
  else
    color = ParseColorValue(frm.EvalArgText(text));
  TImageView* img = MainImageOf(frm);
  // The blank is at least 1 x 1 even when the image view has zero size.
  QImage blank = BlankBitmap(std::max(1, img->width()), std::max(1, img->height()), color);
  SetBitmapBits(blank, 24);
  img->SetPicture(std::move(blank));
  TCanvas& canvas = MainCanvas(frm);
  // Pen and brush both take the clear colour, so later shapes start from that colour.
  canvas.brushColor = canvas.penColor = color;
  canvas.brushStyle = kBrushSolid;
  canvas.penStyle = kPenSolid;
  QPalette colours = main->palette();
  colours.setColor(QPalette::Window, QColor::fromRgb(RgbOfColorNumber(color)));
  main->setPalette(colours);
  PrepareMainPenBrushStyle(frm, canvas);
  // After a clear, the cursor always returns to (10, 10).
  frm.base.cursorX = 10;
  frm.base.cursorY = 10;
}

// 線: from the cursor when the first argument is left out.
void CmdLine(TfrmPino& frm) {
  const bool omitted = frm.base.omittedArgument;
  // Arguments are popped from the last one backwards, so the end point comes off first. The start
  // text is still popped when it was omitted, so that the argument is used up.
  const TPinoPoint to = frm.ParsePoint(frm.PopArgText());
  const std::string fromText = frm.PopArgText();
  TPinoPoint from{frm.base.cursorX, frm.base.cursorY};
  if (!omitted) from = frm.ParsePoint(fromText);
  TCanvas& canvas = PrepareMainCanvas(frm);
  canvas.MoveTo(from.x, from.y);
  canvas.LineTo(to.x, to.y);
}

// The two corners of 四角形, 円形 and 角丸四角形: two points, or one
// rectangle when the first is left out.
TPinoRect ShapeCorners(TfrmPino& frm, bool omitted) {
  const std::string toText = frm.PopArgText();
  const std::string fromText = frm.PopArgText();
  // When the first corner is omitted, the second argument holds the whole rectangle, for example
  // "10,10,100,50".
  if (fromText == "それ" && omitted) {
    // A literal stands for its content, as it does for a point.
    const bool literal = !toText.empty() && (toText[0] == '`' || toText[0] == '"');
    return frm.ParseRect(literal ? frm.EvalArgText(toText) : toText);
  }
  const TPinoPoint from = frm.ParsePoint(fromText);
  const TPinoPoint to = frm.ParsePoint(toText);
  return TPinoRect{from.x, from.y, to.x, to.y};
}

void CmdRectangle(TfrmPino& frm) {
  const TPinoRect r = ShapeCorners(frm, frm.base.omittedArgument);
  PrepareMainCanvas(frm).Rectangle(r.left, r.top, r.right, r.bottom);
}

void CmdCircle(TfrmPino& frm) {
  const TPinoRect r = ShapeCorners(frm, frm.base.omittedArgument);
  PrepareMainCanvas(frm).Ellipse(r.left, r.top, r.right, r.bottom);
}

void CmdRoundRect(TfrmPino& frm) {
  const bool omitted = frm.base.omittedArgument;
  // The corner sizes are the last argument, so they are popped before ShapeCorners takes the two
  // corners.
  const TPinoPoint corner = frm.ParsePoint(frm.PopArgText());
  const TPinoRect r = ShapeCorners(frm, omitted);
  PrepareMainCanvas(frm).RoundRect(r.left, r.top, r.right, r.bottom, corner.x, corner.y);
}

void CmdPolygon(TfrmPino& frm) {
  const std::vector<QPoint> points = ParsePointArray(frm, frm.GetArgStr());
  // Fewer than three points cannot make a polygon, and nothing is drawn.
  if (points.size() < 3) throw std::runtime_error("多角形を使うときは、座標配列を３つ以上指定する必要があります。");
  PrepareMainCanvas(frm).Polygon(points);
}

// Shapes on an image part: 0 line, 1 rectangle, 2 ellipse, 3 rounded
// rectangle, 4 polygon.
void DoDrawShape(TfrmPino& frm, int code) {
  TPinoPoint corner, from, to;
  std::vector<QPoint> points;
  // Only the rounded rectangle (code 3) has the extra corner-size argument, and it is the last
  // one.
  if (code == 3) corner = frm.ParsePoint(frm.PopArgText());
  if (code == 4) {
    points = ParsePointArray(frm, frm.GetArgStr());
    if (points.size() < 3) throw std::runtime_error("多角形描画で座標配列は３つ以上必要です。");
  } else {
    // As elsewhere, the end point is popped before the start point.
    to = frm.ParsePoint(frm.PopArgText());
    from = frm.ParsePoint(frm.PopArgText());
  }
  const std::string partText = frm.PopArgText();
  TObjNode& record = PartByArgument(frm, partText);
  TPartLayer& layer = PartLayerOf(frm);
  QWidget* view = nullptr;
  // The part with id 0 stands for the main window, which draws on its main image.
  if (record.id == 0) view = layer.MainImage();
  else if (record.kind == kPartImage) view = layer.WidgetOf(&record);
  else if (record.kind == kPartForm) view = FormImageOf(layer.WidgetOf(&record));
  if (!view) throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、イメージではありません。", record.name));
  // The main canvas is prepared only so that its pen and brush can be copied onto the target; the
  // styles come from base instead.
  const TCanvas& main = PrepareMainCanvas(frm);
  TCanvas& target = TCanvas::Of(view);
  target.penColor = main.penColor;
  target.penWidth = main.penWidth;
  target.brushColor = main.brushColor;
  target.penStyle = frm.base.penStyle;
  target.brushStyle = frm.base.brushStyle;
  switch (code) {
    case 0:
      target.MoveTo(from.x, from.y);
      target.LineTo(to.x, to.y);
      break;
    case 1: target.Rectangle(from.x, from.y, to.x, to.y); break;
    case 2: target.Ellipse(from.x, from.y, to.x, to.y); break;
    case 3: target.RoundRect(from.x, from.y, to.x, to.y, corner.x, corner.y); break;
    // Code 4, the polygon, is the only one that reaches default.
    default: target.Polygon(points); break;
  }
}

void CmdDrawLine(TfrmPino& frm) { DoDrawShape(frm, 0); }
void CmdDrawRectangle(TfrmPino& frm) { DoDrawShape(frm, 1); }
void CmdDrawEllipse(TfrmPino& frm) { DoDrawShape(frm, 2); }
void CmdDrawRoundRect(TfrmPino& frm) { DoDrawShape(frm, 3); }
void CmdDrawPolygon(TfrmPino& frm) { DoDrawShape(frm, 4); }

// The canvas of 点描画 and 座標色取得: the main window for それ.
TCanvas& PointCanvas(TfrmPino& frm, const std::string& partText) {
  // それ names the main window's canvas.
  if (partText == "それ") return MainCanvas(frm);
  TCanvas* canvas = GetPartCanvas(frm, partText);
  // The record is looked up only to name the part in the error.
  if (!canvas) {
    const TObjNode& record = PartByArgument(frm, partText);
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、イメージではありません。", record.name));
  }
  return *canvas;
}

void CmdDrawPoint(TfrmPino& frm) {
  const TPinoPoint p = frm.ParsePoint(frm.PopArgText());
  TCanvas& canvas = PointCanvas(frm, frm.PopArgText());
  // The pixel takes the colour of the held pen-colour word.
  canvas.SetPixel(p.x, p.y, ParseColorValue(Held(frm, HeldWord::PenColor)));
}

void CmdGetPixelColor(TfrmPino& frm) {
  const TPinoPoint p = frm.ParsePoint(frm.PopArgText());
  TCanvas& canvas = PointCanvas(frm, frm.PopArgText());
  // The colour number is returned in decimal.
  frm.SetResult(std::to_string(canvas.GetPixel(p.x, p.y)), "e");
}

// Draws a picture at the cursor (centred when centring is on) and moves the
// cursor below it.
void ShowPictureAtCursor(TfrmPino& frm, const QImage& picture) {
  int x = frm.base.cursorX;
  if (frm.base.centering) x = (MainWindowOf(frm)->width() - picture.width()) / 2;
  TCanvas& canvas = MainCanvas(frm);
  QImage& surface = canvas.Surface();
  // The main surface is made 24-bit before anything is drawn onto it.
  if (BitmapBits(surface) != 24) SetBitmapBits(surface, 24);
  if (!picture.isNull()) canvas.Draw(x, frm.base.cursorY, picture);
  // A null picture draws nothing and moves the cursor by its height of 0.
  frm.base.cursorY += picture.height();
}

void CmdShowImage(TfrmPino& frm) {
  const std::string file(TrimBlanks(frm.GetArgStr()));
  QImage picture = LoadPictureFile(frm, file);
  if (!picture.isNull()) SetBitmapBits(picture, 24);
  ShowPictureAtCursor(frm, picture);
}

void CmdShowImageStretched(TfrmPino& frm) {
  const TPinoPoint size = frm.ParsePoint(frm.PopArgText());
  const std::string file(TrimBlanks(frm.GetArgStr()));
  const QImage picture = LoadPictureFile(frm, file);
  int x = frm.base.cursorX;
  // Centring uses the requested width, not the picture's own width.
  if (frm.base.centering) x = (MainWindowOf(frm)->width() - size.x) / 2;
  TCanvas& canvas = MainCanvas(frm);
  QImage& surface = canvas.Surface();
  if (BitmapBits(surface) != 24) SetBitmapBits(surface, 24);
  // A missing picture or a size that is not positive draws nothing, but the cursor still moves by
  // size.y.
  if (!picture.isNull() && size.x > 0 && size.y > 0) {
    // The stretch routine reads the RGB32 pixel layout, so the source is converted to it first.
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    TPixelBuffer stretched = SmoothStretched(
        TConstPixelView(source.constBits(), source.width(), source.height(), source.bytesPerLine()), size.x, size.y);
    const TPixelView v = stretched.View();
    QImage result = NewPicture(v.width, v.height, QImage::Format_RGB32);
    // The copy goes row by row because a QImage line may be longer than width × kPixelBytes.
    for (int row = 0; row < v.height; ++row)
      std::memcpy(result.scanLine(row), v.Row(row), static_cast<size_t>(v.width) * kPixelBytes);
    canvas.Draw(x, frm.base.cursorY, result);
  }
  frm.base.cursorY += size.y;
}

void CmdCenteringOn(TfrmPino& frm) { frm.base.centering = true; }
void CmdCenteringOff(TfrmPino& frm) { frm.base.centering = false; }

void CmdRefreshDrawing(TfrmPino& frm) {
  // The update is queued first and pending events are then processed, so the repaint happens
  // before the command returns.
  MainWindowOf(frm)->update();
  if (frm.loop) frm.loop->ProcessPendingEvents();
  else QCoreApplication::processEvents();
}

// RGB: red, green, blue, each taken modulo 256; a negative one is an error.
void CmdRGB(TfrmPino& frm) {
  double parts[3];
  // The arguments are popped last-first, so blue lands in parts[2] and red in parts[0].
  for (int i = 2; i >= 0; --i) parts[i] = std::trunc(TfrmPino::TextToNumber(frm.GetArgStr()));
  long long value = 0;
  for (int i = 0; i < 3; ++i) {
    // NaN or a negative part is an error. Values of 256 and up wrap, so 300 becomes 44.
    if (parts[i] < 0 || std::isnan(parts[i]))
      throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。", CommandName(frm)));
    // Red is the low byte: RGB 255,128,0 gives 255 | 128<<8 = 33023.
    value |= static_cast<long long>(std::fmod(parts[i], 256.0)) << (8 * i);
  }
  frm.Sore().SetValue(std::to_string(value));
}

// CMYK: each of cyan, magenta, yellow and black in 0 to 255.
void CmdCMYK(TfrmPino& frm) {
  int parts[4];
  for (int i = 3; i >= 0; --i) {
    const double v = std::trunc(TfrmPino::TextToNumber(frm.GetArgStr()));
    // A part outside 0..255, or NaN, fails before anything is stored.
    if (!(v >= 0 && v <= 255)) throw std::out_of_range("範囲チェックエラー");
    parts[i] = static_cast<int>(v);
  }
  const int black = parts[3];
  // Each channel is 255 − ink − black, floored at 0. For example C0 M100 Y255 K50 gives R205 G105
  // B0, and the value 205 | 105<<8 = 27085.
  const auto channel = [black](int ink) { return ink + black >= 255 ? 0 : 255 - ink - black; };
  const int value = channel(parts[0]) | (channel(parts[1]) << 8) | (channel(parts[2]) << 16);
  frm.Sore().SetValue(std::to_string(value));
}

// A name that is not found selects style 0, not an error.
template <size_t N>
int StyleIndex(const char* const (&names)[N], const std::string& name) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<int>(i);
  return 0;
}

void CmdSetPenStyle(TfrmPino& frm) { frm.base.penStyle = StyleIndex(kPenStyleNames, frm.GetArgStr()); }
void CmdSetBrushStyle(TfrmPino& frm) { frm.base.brushStyle = StyleIndex(kBrushStyleNames, frm.GetArgStr()); }

void CmdGetFontList(TfrmPino& frm) {
  std::string list;
  for (const QString& family : QFontDatabase::families()) {
    // The families are joined by CR LF, with no separator after the last one.
    if (!list.empty()) list += "\r\n";
    list += platform::FromQString(family);
  }
  frm.SetResult(list, "s");
}

}  // namespace

// Each number is the command's slot in the handler table.
void RegisterDrawingCommands(HandlerTable& table) {
  table.Set(0, CmdDisplay);
  table.Set(1, CmdMoveCursor);
  table.Set(4, CmdClearScreen);
  table.Set(14, CmdLine);
  table.Set(15, CmdRectangle);
  table.Set(16, CmdCircle);
  table.Set(18, CmdShowImage);
  table.Set(29, CmdCenteringOn);
  table.Set(30, CmdCenteringOff);
  table.Set(39, CmdShowImageStretched);
  table.Set(117, CmdRefreshDrawing);
  table.Set(123, CmdDrawPoint);
  table.Set(145, CmdRGB);
  table.Set(258, CmdDrawLine);
  table.Set(259, CmdDrawRectangle);
  table.Set(260, CmdDrawEllipse);
  table.Set(329, CmdGetPixelColor);
  table.Set(411, CmdCMYK);
  table.Set(483, CmdGetFontList);
  table.Set(503, CmdSetPenStyle);
  table.Set(504, CmdSetBrushStyle);
  table.Set(505, CmdRoundRect);
  table.Set(506, CmdDrawRoundRect);
  table.Set(507, CmdPolygon);
  table.Set(508, CmdDrawPolygon);
}

}  // namespace pino
