/*
 * Provides the print targets the runtime draws on: a system printer or PDF through Qt, and a
 * target that renders pages into PNG files in a folder. CreatePrintTarget picks one from a choice
 * string by its "pdf:" or "image:" prefix, with empty meaning the system default. A document runs
 * BeginDoc, then drawing on Painter with NewPage between pages, then EndDoc. For the Qt target,
 * Printing is true while a painter exists, and BeginDoc or a changed selection during that time
 * throws Busy. Destructors end an open document and drop its errors.
 */
#include "gui/print_target.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "textdata/zlib_library.h"

namespace pino {

using platform::FromQString;
using platform::ToQString;

namespace {

// PDF pages are laid out at 600 dots per inch, which is also what Resolution reports for PDF.
constexpr int kPdfResolution = 600;

std::runtime_error Busy() { return std::runtime_error("印刷中です。"); }
std::runtime_error NotStarted() { return std::runtime_error("印刷が開始されていません。"); }

// The read-or-write failure used for both PDF and page files.
EPrintFailure FileFailure(const QString& path) {
  return EPrintFailure(FormatText("ファイル\"%s\"の、読み込みか書き込みに、失敗しました。", {FromQString(path)}));
}

// Writes the bytes to the file through a temporary file beside it.
bool SaveBytes(const QString& path, const QByteArray& bytes) {
  // On a short write the temporary is cancelled explicitly, so the target file is never touched.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// A page as a PNG file's bytes: 8-bit RGB rows without filtering, packed
// with zlib's run-length strategy, which is quick on a page that is mostly
// paper. Empty when zlib fails.
QByteArray PagePng(const QImage& page) {
  // Each row is a filter byte 0 followed by R, G, B per pixel, so it takes width*3+1 bytes, e.g.
  // 301 for a 100-pixel row.
  const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
  const int width = rgb.width(), height = rgb.height();
  z_stream z{};
  // Level 1, a 32 KiB window (15), memory level 9 and the run-length strategy.
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK) return {};
  QByteArray packed;
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3 + 1);
  std::vector<unsigned char> out(1 << 16);
  bool ok = true;
  for (int y = 0; y < height && ok; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    row[0] = 0;  // no filter
    for (int x = 0; x < width; ++x) {
      row[1 + 3 * x] = static_cast<unsigned char>(qRed(line[x]));
      row[2 + 3 * x] = static_cast<unsigned char>(qGreen(line[x]));
      row[3 + 3 * x] = static_cast<unsigned char>(qBlue(line[x]));
    }
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    // Only the last row finishes the stream; earlier rows are fed with no flush.
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    // Drains deflate through the 64 KiB buffer: for ordinary rows until output space is left
    // unused, and for the last row until Z_STREAM_END.
    for (;;) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int r = deflate(&z, flush);
      if (r == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      packed.append(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size() - z.avail_out));
      if (flush == Z_FINISH ? r == Z_STREAM_END : z.avail_out != 0) break;
    }
  }
  deflateEnd(&z);
  // A stream error yields an empty array, which EndDoc reports as a failure of that page's file.
  if (!ok) return {};

  // After the 8-byte signature, each chunk is written as a big-endian length, the type, the data
  // and a CRC over type plus data.
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  const auto put32 = [](QByteArray& to, uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    to.append(b, 4);
  };
  const auto chunk = [&](const char* type, const QByteArray& data) {
    put32(png, static_cast<uint32_t>(data.size()));
    QByteArray body(type, 4);
    body.append(data);
    png.append(body);
    put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                           static_cast<uInt>(body.size()))));
  };
  QByteArray header;
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height));
  header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", QByteArray());
  return png;
}

// A4 portrait with zero margins, so the page rect is the full sheet.
QPageLayout A4Layout() {
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void SetUpPdf(QPdfWriter& pdf) {
  pdf.setResolution(kPdfResolution);
  pdf.setPageLayout(A4Layout());
  pdf.setCreator(QStringLiteral("Pinotaru"));
}

// A job title as a file name: separators and control characters become
// "_"; an empty title is "Pinotaru".
QString TitleAsFileName(const std::string& title) {
  // ':' is replaced as well, and "." and ".." fall back to the default name, as they would name
  // folders.
  QString name = ToQString(title);
  for (QChar& c : name)
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c == u':') c = u'_';
  name = name.trimmed();
  if (name.isEmpty() || name == "." || name == "..") name = QStringLiteral("Pinotaru");
  return name;
}

// The documents folder (made when missing when `make` is set), or the home
// folder.
QString DocumentsFolder(bool make = true) {
  // Falls back to the home folder when the location is unknown or, with make, cannot be created
  // or, without make, does not exist; without make nothing is created.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || (make ? !QDir().mkpath(folder) : !QDir(folder).exists())) folder = QDir::homePath();
  return folder;
}

// folder/NAME.pdf, or folder/NAME (2).pdf … for the first that names no file.
QString UniquePdfPath(const QString& folder, const QString& name) {
  QString path = folder + u'/' + name + QStringLiteral(".pdf");
  // Numbering starts at 2, e.g. with Report.pdf and Report (2).pdf present, Report (3).pdf is
  // chosen.
  for (int n = 2; QFileInfo::exists(path); ++n)
    path = folder + u'/' + name + QStringLiteral(" (%1).pdf").arg(n);
  return path;
}

// The system's printers and PDF output. The choice is a CUPS printer by name
// or PDF (a given file, or a file per job in the documents folder); with no
// choice given it is made on first use: the default printer, else PDF.
class TQtPrintTarget : public IPrintTarget {
 public:
  enum class Start { SystemDefault, PdfFile, Printer };
  // Only the starts that carry a value store it; any explicit start counts as decided, so Decide
  // never replaces it with the default printer.
  TQtPrintTarget(Start start, QString value) {
    if (start == Start::PdfFile) pdfFile_ = std::move(value);
    if (start == Start::Printer) printerName_ = std::move(value);
    decided_ = start != Start::SystemDefault;
  }
  ~TQtPrintTarget() override {
    // A document still open when the program ends is sent, not lost.
    if (Printing()) {
      try {
        EndDoc();
      } catch (...) {
      }
    }
  }

  // Deciding first means an undecided target reports the default printer's name, or PDF when there
  // is none.
  std::string Name() override {
    Decide();
    return printerName_.isEmpty() ? std::string("PDF") : FromQString(printerName_);
  }

  // The printers Qt reports, with PDF last.
  std::vector<std::string> Choices() override {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(FromQString(name));
    names.push_back("PDF");
    return names;
  }

  void Select(const std::string& name) override {
    // "pdf:FILE" selects PDF to that file; it is a no-op when the target is already PDF to the
    // same file, even during a print.
    if (name.rfind("pdf:", 0) == 0) {
      const QString file = ToQString(name.substr(4));
      if (printerName_.isEmpty() && file == pdfFile_) return;
      if (Printing()) throw Busy();
      decided_ = true;
      printerName_.clear();
      pdfFile_ = file;
      return;
    }
    // Name has already decided, so selecting the current choice is a no-op even mid-document, and
    // a new choice is not overwritten later by the default; "PDF" keeps the earlier PDF file.
    if (name == Name()) return;
    if (Printing()) throw Busy();
    printerName_ = name == "PDF" ? QString() : ToQString(name);
  }

  std::string Destination(const std::string& title) override {
    Decide();
    // Printers have no destination path, so the result is empty.
    if (!printerName_.isEmpty()) return std::string();
    // A job without a file of its own goes beside the others in the
    // documents folder (made only when a job is written).
    const QString path = pdfFile_.isEmpty() ? UniquePdfPath(DocumentsFolder(false), TitleAsFileName(title)) : pdfFile_;
    return FromQString(path);
  }

  // Page size in device pixels of the open device, or of a scratch device when none is open.
  int PageWidth() override { return PageRect().width(); }
  int PageHeight() override { return PageRect().height(); }
  int Resolution() override {
    Decide();
    if (printerName_.isEmpty()) return kPdfResolution;
    // Reading a printer's resolution needs it opened, which throws when the printer is missing.
    return OpenPrinter()->resolution();
  }

  // Returns the generated PDF path when one is made per job, else empty. The members are set only
  // after the painter begins, so a throw before that leaves Printing false and the unique_ptrs
  // free what was made.
  std::string BeginDoc(const std::string& title) override {
    if (Printing()) throw Busy();
    Decide();
    title_ = title;
    std::string substitute;
    if (printerName_.isEmpty()) {
      QString path = pdfFile_;
      if (path.isEmpty()) {
        path = UniquePdfPath(DocumentsFolder(), TitleAsFileName(title));
        substitute = FromQString(path);
      }
      // The PDF goes through a QSaveFile, so nothing replaces the target file until EndDoc
      // commits.
      auto file = std::make_unique<QSaveFile>(path);
      if (!file->open(QIODevice::WriteOnly)) throw FileFailure(path);
      auto pdf = std::make_unique<QPdfWriter>(file.get());
      SetUpPdf(*pdf);
      pdf->setTitle(ToQString(title));
      auto painter = std::make_unique<QPainter>();
      if (!painter->begin(pdf.get())) throw FileFailure(path);
      file_ = std::move(file);
      pdf_ = std::move(pdf);
      painter_ = std::move(painter);
      filePath_ = path;
    } else {
      std::unique_ptr<QPrinter> printer = OpenPrinter();
      printer->setDocName(ToQString(title));
      auto painter = std::make_unique<QPainter>();
      if (!painter->begin(printer.get())) throw PrinterFailure();
      printer_ = std::move(printer);
      painter_ = std::move(painter);
    }
    Prepare(*painter_);
    return substitute;
  }

  bool Printing() const override { return painter_ != nullptr; }
  QPainter& Painter() override { return *painter_; }

  void NewPage() override {
    if (!Printing()) throw NotStarted();
    // A failed new page closes the document, discarding an uncommitted PDF, before throwing.
    const bool ok = pdf_ ? pdf_->newPage() : printer_->newPage();
    if (!ok) {
      Close();
      throw FailureOfDevice();
    }
    Prepare(*painter_);
  }

  void EndDoc() override {
    if (!Printing()) throw NotStarted();
    // The painter ends first so the PDF writer flushes its last page before commit; a printer has
    // no file, so saved is true.
    const bool painted = painter_->end();
    const bool saved = !file_ || (painted && file_->commit());
    // Built before Close, because Close clears pdf_, which decides whether the failure names the
    // file or the printer.
    const EPrintFailure failure = FailureOfDevice();
    Close();
    if (!painted || !saved) throw failure;
  }

  std::string Title() const override { return title_; }

 private:
  // Runs once: an unset choice becomes the default printer, or empty (PDF) when there is none.
  void Decide() {
    if (decided_) return;
    decided_ = true;
    printerName_ = QPrinterInfo::defaultPrinterName();
  }

  static void Prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  }

  EPrintFailure PrinterFailure() const {
    return EPrintFailure(FormatText("プリンタ\"%s\"で印刷できませんでした。", {FromQString(printerName_)}));
  }
  EPrintFailure FailureOfDevice() const { return pdf_ ? FileFailure(filePath_) : PrinterFailure(); }

  // The painter goes before the devices it paints on, and the PDF writer before its file; a file
  // not yet committed is cancelled, so a half-written PDF never replaces the target.
  void Close() {
    painter_.reset();
    pdf_.reset();
    if (file_) file_->cancelWriting();
    file_.reset();
    printer_.reset();
  }

  // The chosen printer, set up to print on; raises when CUPS has none of
  // that name.
  std::unique_ptr<QPrinter> OpenPrinter() {
    // Unknown names fail with a not-found message before any QPrinter is made.
    if (QPrinterInfo::printerInfo(printerName_).isNull())
      throw EPrintFailure(FormatText("プリンタ\"%s\"が見つかりません。", {FromQString(printerName_)}));
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(printerName_);
    if (!printer->isValid()) throw PrinterFailure();
    return printer;
  }

  // The printable area in device pixels.
  QRect PageRect() {
    Decide();
    // An open document's device comes first; otherwise PDF is measured on a throwaway writer into
    // a memory buffer, and a printer is opened only to measure it.
    if (printer_) return QRect(0, 0, printer_->width(), printer_->height());
    if (printerName_.isEmpty()) {
      if (pdf_) return QRect(0, 0, pdf_->width(), pdf_->height());
      QBuffer buffer;
      QPdfWriter pdf(&buffer);
      SetUpPdf(pdf);
      return QRect(0, 0, pdf.width(), pdf.height());
    }
    const std::unique_ptr<QPrinter> printer = OpenPrinter();
    return QRect(0, 0, printer->width(), printer->height());
  }

  // False until a choice is given or Decide picks the default.
  bool decided_ = false;
  QString printerName_;  // empty: PDF
  QString pdfFile_;      // the PDF file given; empty: one per job
  std::string title_;
  // The open document.
  std::unique_ptr<QPrinter> printer_;
  // file_, pdf_ and filePath_ are set only for PDF documents, and printer_ only for printers.
  std::unique_ptr<QSaveFile> file_;
  std::unique_ptr<QPdfWriter> pdf_;
  QString filePath_;
  // Non-null exactly while a document is open; Printing tests it.
  std::unique_ptr<QPainter> painter_;
};

}  // namespace

// ---- the image target -------------------------------------------------------

TImagePrintTarget::TImagePrintTarget(std::string folder) : folder_(std::move(folder)) {}

// An open document is ended so its pages are saved; its errors are dropped.
TImagePrintTarget::~TImagePrintTarget() {
  if (Printing()) {
    try {
      EndDoc();
    } catch (...) {
    }
  }
}

// folder_ is held as UTF-8 and converted with Utf8ToCp932 for the script.
std::string TImagePrintTarget::Name() { return "image:" + platform::Utf8ToCp932(folder_); }

std::string TImagePrintTarget::Destination(const std::string&) { return platform::Utf8ToCp932(folder_); }

// Clears the kept pages and the saved list from any earlier document, then opens the first page.
std::string TImagePrintTarget::BeginDoc(const std::string& title) {
  if (Printing()) throw Busy();
  title_ = title;
  finished_.clear();
  savedPages_.clear();
  StartPage();
  return {};
}

void TImagePrintTarget::StartPage() {
  // The old painter is destroyed before page_ is replaced, because it paints on page_.
  painter_.reset();
  page_ = QImage(kPageWidth, kPageHeight, QImage::Format_RGB32);
  page_.fill(Qt::white);
  // 600 dots per inch.
  page_.setDotsPerMeterX(23622);
  page_.setDotsPerMeterY(23622);
  painter_ = std::make_unique<QPainter>(&page_);
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// Painting ends before encoding so every stroke is in the image; pages stay in memory as PNG bytes
// until EndDoc.
void TImagePrintTarget::KeepPage() {
  painter_.reset();
  finished_.push_back(PagePng(page_));
}

void TImagePrintTarget::NewPage() {
  if (!Printing()) throw NotStarted();
  KeepPage();
  StartPage();
}

void TImagePrintTarget::EndDoc() {
  if (!Printing()) throw NotStarted();
  KeepPage();
  ++documents_;
  // No folder named is the documents folder, as for PDF files; never the
  // root of the file system that an empty folder name would make of it.
  const QString folder = folder_.empty() ? DocumentsFolder() : QString::fromStdString(folder_);
  // The result of mkpath is not checked; a folder that cannot be made shows up as a failure to
  // save the first page.
  QDir().mkpath(folder);
  // Pages leave finished_ before saving, so a throw midway does not carry them into a later
  // document.
  std::vector<QByteArray> pages = std::move(finished_);
  finished_.clear();
  for (const QByteArray& png : pages) {
    char name[32];
    // Three digits, zero-padded; numbering continues from the previous document of this target
    // rather than restarting.
    std::snprintf(name, sizeof name, "page-%03d.png", nextNumber_++);
    const QString path = folder + u'/' + QString::fromLatin1(name);
    // An empty PNG (zlib failed) or a failed write stops with a failure naming that page; pages
    // already written stay listed in savedPages_.
    if (png.isEmpty() || !SaveBytes(path, png)) throw FileFailure(path);
    savedPages_.push_back(path.toStdString());
  }
}

// ---- choosing the target ------------------------------------------------------

std::unique_ptr<IPrintTarget> CreatePrintTarget(const char* choice) {
  // A null or empty choice is the system default; the prefixes are checked in the order "pdf:"
  // then "image:", and anything else is taken as a printer name.
  const QString text = choice ? QString::fromUtf8(choice) : QString();
  if (text.isEmpty()) return std::make_unique<TQtPrintTarget>(TQtPrintTarget::Start::SystemDefault, QString());
  if (text.startsWith(QStringLiteral("pdf:")))
    return std::make_unique<TQtPrintTarget>(TQtPrintTarget::Start::PdfFile, text.mid(4));
  if (text.startsWith(QStringLiteral("image:"))) return std::make_unique<TImagePrintTarget>(text.mid(6).toStdString());
  return std::make_unique<TQtPrintTarget>(TQtPrintTarget::Start::Printer, text);
}

}  // namespace pino
