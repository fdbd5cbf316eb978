// The printer of the printing commands: one print target per process, which
// gives the page size in device pixels, begins and ends a document under a
// job title, and lends a QPainter for the page while a document is open.
// It also keeps the printer canvas's pen, brush and font between commands.
//
// Targets, chosen by PINOTARU_PRINTER (CreatePrintTarget):
//   unset         the system's default printer (Qt print support, CUPS), or,
//                 when CUPS has no printer, a PDF file in the documents folder
//                 named after the job title;
//   pdf:FILE      a PDF file (A4, 600 dots per inch), replaced per document;
//   image:FOLDER  pages of 4800 x 6600 pixels (600 dots per inch) kept as
//                 pictures and saved as page-NNN.png when the document ends
//                 (no folder: the documents folder);
//   other text    the CUPS printer of that name.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/canvas.h"

namespace pino {

// A failure of the device (CP932 message): a file that could not be
// written, or the printer's own message.
class EPrintFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The printer canvas's settings, kept between commands as the printer keeps
// them: a black one-pixel pen, a white brush and the default face at 10
// points until a command sets them.
struct TPrinterCanvas {
  int penColor = 0;
  int penWidth = 1;
  int penStyle = kPenSolid;
  int brushColor = 0xFFFFFF;
  int brushStyle = kBrushSolid;
  TCanvasFont font = [] {
    TCanvasFont f;
    f.size = 10;
    return f;
  }();
};

class IPrintTarget {
 public:
  virtual ~IPrintTarget() = default;

  // The name the printer setup shows for the target: a printer's name or
  // "PDF".
  virtual std::string Name() = 0;
  // What the printer setup offers: the system's printer names and "PDF".
  virtual std::vector<std::string> Choices() = 0;
  // Makes the chosen name the target's printer ("PDF", "pdf:" and a file the
  // jobs are then written to, or a printer name); raises 印刷中です。 while a
  // document is open and it would change.
  virtual void Select(const std::string& name) = 0;
  // Where a job under the title would be written when the target writes
  // files (CP932): the PDF file, or the folder of the page pictures; empty
  // for a printer. The printer setup shows it.
  virtual std::string Destination(const std::string& title) = 0;

  // The page in device pixels and the device's dots per inch; raise
  // EPrintFailure when the printer cannot be reached.
  virtual int PageWidth() = 0;
  virtual int PageHeight() = 0;
  virtual int Resolution() = 0;

  // Begins a document with the job title. Raises 印刷中です。 while one is
  // open, EPrintFailure when the device cannot be opened. Gives the path of
  // the PDF that takes the place of a missing printer, else an empty text.
  virtual std::string BeginDoc(const std::string& title) = 0;
  virtual bool Printing() const = 0;
  // The page's painter while a document is open.
  virtual QPainter& Painter() = 0;
  // Ends the page and starts the next one.
  virtual void NewPage() = 0;
  // Sends the document to the device; raises EPrintFailure when it cannot
  // be written. The document is closed either way.
  virtual void EndDoc() = 0;
  // The job title of the document open now or last.
  virtual std::string Title() const = 0;

  TPrinterCanvas canvas;
};

// The target PINOTARU_PRINTER names (its text in the environment's form,
// UTF-8); see above.
std::unique_ptr<IPrintTarget> CreatePrintTarget(const char* choice);

// The test target: pages of 4800 x 6600 white pixels at 600 dots per inch.
// Each finished page is kept (compressed) until the document ends; then the
// pages are saved into the folder as page-001.png, page-002.png …, the
// numbers going on from document to document within the process. Its name
// is "image:" and the folder; the printer setup offers and keeps only it.
class TImagePrintTarget : public IPrintTarget {
 public:
  static constexpr int kPageWidth = 4800;
  static constexpr int kPageHeight = 6600;
  static constexpr int kResolution = 600;

  // The folder in the file system's form (UTF-8).
  explicit TImagePrintTarget(std::string folder);
  ~TImagePrintTarget() override;

  std::string Name() override;
  std::vector<std::string> Choices() override { return {Name()}; }
  void Select(const std::string&) override {}
  std::string Destination(const std::string&) override;
  int PageWidth() override { return kPageWidth; }
  int PageHeight() override { return kPageHeight; }
  int Resolution() override { return kResolution; }
  std::string BeginDoc(const std::string& title) override;
  bool Printing() const override { return painter_ != nullptr; }
  QPainter& Painter() override { return *painter_; }
  void NewPage() override;
  void EndDoc() override;
  std::string Title() const override { return title_; }

  // The last document: its number of pages, its last page as drawn, and
  // the files its pages were saved to.
  int PageCount() const { return static_cast<int>(savedPages_.size()); }
  const QImage& LastPage() const { return page_; }
  const std::vector<std::string>& SavedPages() const { return savedPages_; }
  // Documents ended so far.
  int Documents() const { return documents_; }

 private:
  void StartPage();
  void KeepPage();

  std::string folder_;
  std::string title_;
  QImage page_;
  std::unique_ptr<QPainter> painter_;
  std::vector<QByteArray> finished_;  // PNG data of the document's pages
  std::vector<std::string> savedPages_;
  int nextNumber_ = 1;
  int documents_ = 0;
};

}  // namespace pino
