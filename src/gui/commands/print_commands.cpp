// Printing commands: the main window or an image part as a picture fitted
// to the page, plain text line by line, the printer setup and page size,
// and drawing on the page (lines, shapes, text, pictures from files) between
// プリンタ描画開始 and プリンタ描画終了. Coordinates are the printer's device
// pixels; scripts scale by the page size.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "core/builtin_words.h"
#include "core/dialog_host.h"
#include "core/drawing_settings.h"
#include "core/errors.h"
#include "core/pino.h"
#include "gui/bitmap.h"
#include "gui/canvas.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/part_widgets.h"
#include "gui/print_target.h"
#include "platform/qt/qt_text.h"
#include "textdata/sjis_string.h"
#include "textdata/expand_tabs.h"

namespace pino {

namespace {

// Coordinates reach the painter within this range, which its fixed-point
// rasteriser holds; pages are far smaller.
constexpr long long kFar = 1 << 24;
int Near(long long v) { return static_cast<int>(std::clamp(v, -kFar, kFar)); }

IPrintTarget& PrinterOf(TfrmPino& frm) {
  if (!frm.printer) throw std::runtime_error("プリンタがありません。");
  return *frm.printer;
}

// The printer with a document open, for the drawing commands.
IPrintTarget& OpenPrinter(TfrmPino& frm) {
  IPrintTarget& printer = PrinterOf(frm);
  if (!printer.Printing()) throw std::runtime_error("印刷が開始されていません。");
  return printer;
}

std::string Held(TfrmPino& frm, HeldWord word) {
  const PHashNode& node = frm.base.Held(word);
  return node ? node->GetValue() : std::string();
}

std::string MainCaption(TfrmPino& frm) {
  return platform::FromQString(PartLayerOf(frm).MainWindow()->windowTitle());
}

// The printer setup (dlgPrint): true when confirmed; the chosen printer is
// then the target's. Nobody left to answer stops the program as the other
// dialogs do.
bool AskForPrinter(TfrmPino& frm) {
  if (!frm.dialogs) return false;
  IPrintTarget& printer = PrinterOf(frm);
  DialogRequest request;
  request.kind = DialogKind::PrintSetup;
  request.items = printer.Choices();
  request.initialText = printer.Name();
  // The jobs that ask are named after the main window.
  request.directory = printer.Destination(MainCaption(frm));
  const DialogAnswer answer = frm.dialogs->Show(request);
  if (frm.dialogs->InputEnded()) {
    EPino logged(FormatErrorMsg(frm.base, "標準入力が終わった後も問い合わせが続いているので終了します。"));
    frm.ShowErrorWindow();
  }
  if (answer.cancelled) return false;
  printer.Select(answer.text);
  return true;
}

void BeginDocument(TfrmPino& frm, IPrintTarget& printer, const std::string& title) {
  const std::string substitute = printer.BeginDoc(title);
  if (!substitute.empty()) ReportWarning(frm.base, "プリンタがないので、\"%s\"にPDFとして保存します。", substitute);
}

// Runs `draw` in a document of its own; a failure on the way still closes
// the document, so the printer is not left busy.
template <class Draw>
void PrintDocument(TfrmPino& frm, IPrintTarget& printer, const std::string& title, Draw draw) {
  BeginDocument(frm, printer, title);
  try {
    draw();
  } catch (...) {
    try {
      printer.EndDoc();
    } catch (...) {
    }
    throw;
  }
  printer.EndDoc();
}

// The printer font from the font system variables (ApplyPrinterFont):
// colour, size, face and style, in that order.
void ApplyPrinterFont(TfrmPino& frm, IPrintTarget& printer) {
  const FontSettings settings = ReadFontSettings(frm.base);
  TCanvasFont& font = printer.canvas.font;
  font.color = settings.color;
  font.size = settings.font.size;
  font.face = platform::ToQString(SubstituteFontFace(settings.font.face));
  font.bold = settings.font.bold;
  font.italic = settings.font.italic;
  font.underline = settings.font.underline;
}

// The printer font as Qt draws it: points at the printer's resolution.
QFont PrinterFont(IPrintTarget& printer) {
  const TCanvasFont& font = printer.canvas.font;
  QFont f(font.face);
  const double pixels = std::abs(static_cast<double>(font.size)) * printer.Resolution() / 72.0;
  f.setPixelSize(static_cast<int>(std::clamp(std::round(pixels), 1.0, 16384.0)));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// The lines of a text, one below the other, top left at (x, y), in the
// printer's font; the y below the last.
int DrawLines(IPrintTarget& printer, int x, int y, const std::vector<std::string>& lines) {
  const QFont font = PrinterFont(printer);
  const QFontMetrics metrics(font);
  QPainter& painter = printer.Painter();
  painter.setFont(font);
  painter.setPen(QColor::fromRgb(RgbOfColorNumber(printer.canvas.font.color)));
  for (const std::string& line : lines) {
    painter.drawText(QPoint(x, y + metrics.ascent()), platform::ToQString(line));
    y += metrics.lineSpacing();
  }
  return y;
}

// A picture that has no pixels cannot be printed.
void CheckPicture(const QImage& picture) {
  if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
    throw std::runtime_error("ビットマップが不正です。");
}

// Copies the picture stretched into (left, top, width, height) without
// smoothing, each printed pixel taking the colour of its source pixel; a
// negative width or height mirrors it.
void PrintBitmapStretched(IPrintTarget& printer, const QImage& picture, int left, int top, int width, int height) {
  CheckPicture(picture);
  if (width == 0 || height == 0) return;
  // Opaque pixels (a device-independent bitmap has no alpha), so drawing
  // over the page copies them.
  QImage source = picture.convertToFormat(QImage::Format_RGB32);
  if (width < 0 || height < 0) source = source.mirrored(width < 0, height < 0);
  const long long x = width < 0 ? static_cast<long long>(left) + width : left;
  const long long y = height < 0 ? static_cast<long long>(top) + height : top;
  QPainter& painter = printer.Painter();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(Near(x), Near(y), Near(std::llabs(width)), Near(std::llabs(height))), source, source.rect());
  painter.restore();
}

// The size a picture of w x h is printed at on the page: scaled by
// r = max(w / page width, h / page height), so all of it is on the page and
// its longer side (for the page) fills the page, trunc(w / r) x trunc(h / r).
// Worked out on integers, so an exact scale gives exact sides.
QSize FitToPage(long long w, long long h, long long pageWidth, long long pageHeight) {
  if (pageWidth < 1 || pageHeight < 1) return QSize(0, 0);
  if (w * pageHeight >= h * pageWidth) return QSize(static_cast<int>(pageWidth), static_cast<int>(h * pageWidth / w));
  return QSize(static_cast<int>(w * pageHeight / h), static_cast<int>(pageHeight));
}

// A picture fitted to the page at its top left, as a document of its own.
void PrintPicture(TfrmPino& frm, const QImage& picture, const std::string& title) {
  CheckPicture(picture);
  IPrintTarget& printer = PrinterOf(frm);
  const QSize size = FitToPage(picture.width(), picture.height(), printer.PageWidth(), printer.PageHeight());
  PrintDocument(frm, printer, title,
                [&] { PrintBitmapStretched(printer, picture, 0, 0, size.width(), size.height()); });
}

// The printer's pen and brush from the drawing system variables, as the
// main canvas takes them.
void TakeMainPen(TfrmPino& frm, IPrintTarget& printer) {
  const TCanvas& main = PrepareMainCanvas(frm);
  printer.canvas.penColor = main.penColor;
  printer.canvas.penWidth = main.penWidth;
  printer.canvas.penStyle = main.penStyle;
  printer.canvas.brushColor = main.brushColor;
  printer.canvas.brushStyle = main.brushStyle;
}

QPainter& ShapePainter(IPrintTarget& printer) {
  QPainter& painter = printer.Painter();
  painter.setPen(CanvasPen(printer.canvas.penColor, printer.canvas.penWidth, printer.canvas.penStyle));
  painter.setBrush(CanvasBrush(printer.canvas.brushColor, printer.canvas.brushStyle));
  painter.setRenderHint(QPainter::Antialiasing, false);
  return painter;
}

// The box of a shape from two corners, right and bottom edge left out.
QRect ShapeBox(const TPinoPoint& a, const TPinoPoint& b) {
  const int left = Near(std::min(a.x, b.x)), right = Near(std::max(a.x, b.x));
  const int top = Near(std::min(a.y, b.y)), bottom = Near(std::max(a.y, b.y));
  return QRect(left, top, right - left - 1, bottom - top - 1);
}

// ---- the handlers -------------------------------------------------------------

// 母艦印刷: the client area with its parts (the frame is the window
// manager's). A failure of the printer is reported as a warning; the
// program goes on.
void CmdPrintMainWindow(TfrmPino& frm) {
  try {
    if (!AskForPrinter(frm)) return;
    QWidget* main = PartLayerOf(frm).MainWindow();
    const QImage shot = main->grab().toImage();
    PrintPicture(frm, shot, MainCaption(frm));
  } catch (const EPino&) {
    throw;
  } catch (const std::exception& e) {
    ReportWarningText(frm.base, e.what());
  }
}

// イメージ印刷: no dialog.
void CmdPrintImage(TfrmPino& frm) {
  const std::string text = frm.PopArgText();
  TObjNode& record = PartByArgument(frm, text);
  TPartLayer& layer = PartLayerOf(frm);
  TImageView* image = record.id == 0                 ? layer.MainImage()
                      : record.kind == kPartImage ? dynamic_cast<TImageView*>(layer.WidgetOf(&record))
                      : record.kind == kPartForm  ? FormImageOf(layer.WidgetOf(&record))
                                                  : nullptr;
  if (!image) throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、イメージではありません。", record.name));
  const QImage picture = image->Picture();
  PrintPicture(frm, picture, MainCaption(frm));
}

// 簡易印刷: the lines from the top of the page in the printer's font, a new
// page when the next line no longer fits.
void CmdPrintText(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  if (!AskForPrinter(frm)) return;
  const std::vector<std::string> lines = TextLineCopies(text);
  if (lines.empty()) return;
  IPrintTarget& printer = PrinterOf(frm);
  const int pageHeight = printer.PageHeight();
  const int lineStep = QFontMetrics(PrinterFont(printer)).lineSpacing();
  PrintDocument(frm, printer, MainCaption(frm), [&] {
    int y = 0;
    for (const std::string& line : lines) {
      if (y > 0 && y + lineStep > pageHeight) {
        printer.NewPage();
        y = 0;
      }
      y = DrawLines(printer, 0, y, {line});
    }
  });
}

void CmdPrinterSetup(TfrmPino& frm) { frm.SetResult(AskForPrinter(frm) ? "1" : "0", "e"); }

void CmdPageHeight(TfrmPino& frm) { frm.SetResult(std::to_string(PrinterOf(frm).PageHeight()), "e"); }
void CmdPageWidth(TfrmPino& frm) { frm.SetResult(std::to_string(PrinterOf(frm).PageWidth()), "e"); }

// プリンタ描画開始: an empty title names the job after the date and time.
void CmdBeginPrinting(TfrmPino& frm) {
  std::string title = frm.GetArgStr();
  if (title.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%y_%m_%d__%H_%M_%S", &local);
    title = std::string("Pinotaru__") + stamp;
  }
  BeginDocument(frm, PrinterOf(frm), title);
}

void CmdEndPrinting(TfrmPino& frm) { OpenPrinter(frm).EndDoc(); }

// The two points of プリンタ線, プリンタ四角形 and プリンタ円形, the end
// point popped first.
void PopTwoPoints(TfrmPino& frm, TPinoPoint& from, TPinoPoint& to) {
  to = frm.ParsePoint(frm.PopArgText());
  from = frm.ParsePoint(frm.PopArgText());
}

// The two corners of a shape, with the drawing pen, on the open page.
template <class Draw>
void PrinterShape(TfrmPino& frm, Draw draw) {
  TPinoPoint from, to;
  PopTwoPoints(frm, from, to);
  IPrintTarget& printer = PrinterOf(frm);
  TakeMainPen(frm, printer);
  OpenPrinter(frm);
  draw(ShapePainter(printer), from, to);
}

void CmdPrinterLine(TfrmPino& frm) {
  PrinterShape(frm, [](QPainter& painter, const TPinoPoint& from, const TPinoPoint& to) {
    painter.drawLine(QPoint(Near(from.x), Near(from.y)), QPoint(Near(to.x), Near(to.y)));
  });
}

// A rectangle or an ellipse without width or height draws nothing.
void CmdPrinterRectangle(TfrmPino& frm) {
  PrinterShape(frm, [](QPainter& painter, const TPinoPoint& from, const TPinoPoint& to) {
    if (from.x != to.x && from.y != to.y) painter.drawRect(ShapeBox(from, to));
  });
}

void CmdPrinterEllipse(TfrmPino& frm) {
  PrinterShape(frm, [](QPainter& painter, const TPinoPoint& from, const TPinoPoint& to) {
    if (from.x != to.x && from.y != to.y) painter.drawEllipse(ShapeBox(from, to));
  });
}

// プリンタ文字描画: tabs expanded as 表示 expands them.
void CmdPrinterText(TfrmPino& frm) {
  const TPinoPoint at = frm.ParsePoint(frm.PopArgText());
  const std::string text = frm.GetArgStr();
  const double tabs = std::trunc(TfrmPino::TextToNumber(Held(frm, HeldWord::TabWidth)));
  const int tabWidth = tabs >= 0 && tabs <= 1024 ? static_cast<int>(tabs) : 0;
  IPrintTarget& printer = PrinterOf(frm);
  ApplyPrinterFont(frm, printer);
  OpenPrinter(frm);
  DrawLines(printer, Near(at.x), Near(at.y), TextLineCopies(ExpandTabs(text, tabWidth)));
}

// プリンタ画像描画: the picture stretched into the rectangle.
void CmdPrinterPicture(TfrmPino& frm) {
  const TPinoRect r = frm.ParseRect(frm.PopArgText());
  const std::string file(TrimBlanks(frm.GetArgStr()));
  IPrintTarget& printer = OpenPrinter(frm);
  const QImage picture = LoadPictureFile(frm, file);
  PrintBitmapStretched(printer, picture, r.left, r.top, Near(static_cast<long long>(r.right) - r.left),
                       Near(static_cast<long long>(r.bottom) - r.top));
}

void CmdPrinterTextWidth(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  IPrintTarget& printer = PrinterOf(frm);
  ApplyPrinterFont(frm, printer);
  const int width = QFontMetrics(PrinterFont(printer)).horizontalAdvance(platform::ToQString(text));
  frm.SetResult(std::to_string(width), "e");
}

void CmdPrinterTextHeight(TfrmPino& frm) {
  frm.GetArgStr();
  IPrintTarget& printer = PrinterOf(frm);
  ApplyPrinterFont(frm, printer);
  frm.SetResult(std::to_string(QFontMetrics(PrinterFont(printer)).height()), "e");
}

}  // namespace

void RegisterPrintCommands(HandlerTable& table) {
  table.Set(116, CmdPrintMainWindow);
  table.Set(241, CmdPrintText);
  table.Set(300, CmdPrintImage);
  table.Set(486, CmdPrinterSetup);
  table.Set(487, CmdPageHeight);
  table.Set(488, CmdPageWidth);
  table.Set(489, CmdBeginPrinting);
  table.Set(490, CmdEndPrinting);
  table.Set(491, CmdPrinterLine);
  table.Set(492, CmdPrinterRectangle);
  table.Set(493, CmdPrinterEllipse);
  table.Set(494, CmdPrinterText);
  table.Set(495, CmdPrinterPicture);
  table.Set(496, CmdPrinterTextWidth);
  table.Set(497, CmdPrinterTextHeight);
}

}  // namespace pino
