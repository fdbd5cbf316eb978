// The printing commands on the image target (pages of 4800 x 6600 pixels at
// 600 dots per inch): pictures fitted to the page, drawing at device pixels
// with the drawing variables, text metrics, plain text over pages, the
// printer setup, and the PDF target's files and failures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <filesystem>
#include <string>

#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_layer.h"
#include "gui/part_widgets.h"
#include "gui/print_target.h"
#include "gui/qt_dialog_host.h"
#include "gui_test_util.h"
#include "platform/qt/qt_text.h"
#include "../support/run_script.h"

namespace pino {
namespace {

namespace fs = std::filesystem;

const QRgb kWhite = qRgb(255, 255, 255);

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      AddHandlerRegistration(RegisterPartCommands);
      AddHandlerRegistration(RegisterDrawingCommands);
      AddHandlerRegistration(RegisterPrintCommands);
      return true;
    }();
    (void)registered;
    char pattern[] = "/tmp/pino_print_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    target = std::make_unique<TImagePrintTarget>((folder / "pages").string());
    frm.RegisterBuiltinWords();
    frm.windows = &window;
    frm.dialogs = &host;
    frm.printer = target.get();
    window.AttachInterpreter(&frm);
    window.resize(640, 400);
    frm.base.fileName = "t.pnt";
  }
  void TearDown() override {
    frm.printer = nullptr;
    target.reset();
    fs::remove_all(folder);
  }

  // Runs a script; the error log (empty when it ran through).
  std::string Run(const std::string& source) {
    return test::RunForError(frm, source);
  }

  std::string Result(const std::string& source) {
    EXPECT_EQ(Run(source), "");
    return frm.Sore().GetValue();
  }

  // An image part holding the picture.
  void ImagePart(const std::string& name, const QImage& picture) {
    ASSERT_EQ(Run("「" + name + "」をイメージとして作成\r\n"), "");
    auto* view = dynamic_cast<TImageView*>(window.Parts().WidgetOf(frm.base.parts.FindByName(name)));
    ASSERT_NE(view, nullptr);
    view->SetPicture(picture);
  }

  void Confirm(const std::string& name = "PDF") {
    DialogAnswer answer;
    answer.cancelled = false;
    answer.text = name;
    host.QueueAnswer(answer);
  }

  QRgb Pixel(int x, int y) const { return target->LastPage().pixel(x, y); }

  fs::path folder;
  std::unique_ptr<TImagePrintTarget> target;
  ScriptedDialogHost host;
  TfrmPino frm;
  TMainWindow window{[] { return true; }};
};

QImage Filled(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// 800 x 600 scales by exactly 6: the picture fills (0, 0)-(4799, 3599), each
// source pixel a block of 6 x 6, and the page is saved as a picture file.
TEST_F(PrintTest, ImagePrintFillsThePageWidthExactly) {
  QImage picture = Filled(800, 600, qRgb(255, 0, 0));
  picture.setPixel(1, 1, qRgb(0, 0, 255));
  picture.setPixel(799, 599, qRgb(0, 255, 0));
  ImagePart("甲", picture);
  ASSERT_EQ(Run("甲をイメージ印刷\r\n"), "");
  ASSERT_EQ(target->PageCount(), 1);
  EXPECT_EQ(Pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(Pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(Pixel(6, 6), qRgb(0, 0, 255));
  EXPECT_EQ(Pixel(11, 11), qRgb(0, 0, 255));
  EXPECT_EQ(Pixel(12, 12), qRgb(255, 0, 0));
  EXPECT_EQ(Pixel(4794, 3594), qRgb(0, 255, 0));
  EXPECT_EQ(Pixel(4799, 3599), qRgb(0, 255, 0));
  EXPECT_EQ(Pixel(4793, 3593), qRgb(255, 0, 0));
  EXPECT_EQ(Pixel(0, 3600), kWhite);
  EXPECT_EQ(Pixel(4799, 3600), kWhite);
  // The job is named after the main window.
  EXPECT_EQ(platform::ToQString(target->Title()), window.windowTitle());
  ASSERT_EQ(target->SavedPages().size(), 1u);
  const QImage saved(QString::fromStdString(target->SavedPages()[0]));
  EXPECT_EQ(saved.size(), QSize(4800, 6600));
  EXPECT_EQ(saved.pixel(4799, 3599), qRgb(0, 255, 0));
}

// Whatever its shape, the whole picture is on the page, its longer side (for
// the page) filling the page.
TEST_F(PrintTest, TallAndWidePicturesLieWhollyOnThePage) {
  struct Case {
    int w, h;
    int printedW, printedH;
  };
  int n = 0;
  for (const Case& c : {Case{100, 1000, 660, 6600}, Case{1000, 10, 4800, 48}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const std::string name = "絵" + std::to_string(++n);
    ImagePart(name, Filled(c.w, c.h, qRgb(0, 0, 128)));
    ASSERT_EQ(Run(name + "をイメージ印刷\r\n"), "");
    EXPECT_EQ(Pixel(c.printedW - 1, c.printedH - 1), qRgb(0, 0, 128));
    if (c.printedW < 4800) {
      EXPECT_EQ(Pixel(c.printedW, 0), kWhite);
    }
    if (c.printedH < 6600) {
      EXPECT_EQ(Pixel(0, c.printedH), kWhite);
    }
  }
}

TEST_F(PrintTest, MainWindowPrintsItsClientAreaScaledToThePage) {
  window.resize(800, 600);
  ASSERT_EQ(Run("「#00FF00」で画面クリア\r\n"), "");
  // Cancelled: nothing is printed.
  ASSERT_EQ(Run("母艦印刷\r\n"), "");
  EXPECT_EQ(target->Documents(), 0);
  Confirm();
  ASSERT_EQ(Run("母艦印刷\r\n"), "");
  ASSERT_EQ(target->Documents(), 1);
  EXPECT_EQ(Pixel(4799, 3599), qRgb(0, 255, 0));
  EXPECT_EQ(Pixel(0, 3600), kWhite);
  ASSERT_EQ(host.Log().size(), 2u);
  EXPECT_EQ(host.Log()[1].kind, DialogKind::PrintSetup);
  EXPECT_EQ(host.Log()[1].initialText, target->Name());
}

// Shapes, text and a picture file land at the given device pixels with the
// pen, brush and font of the drawing variables.
TEST_F(PrintTest, DrawingLandsAtDevicePixels) {
  QImage file = Filled(2, 2, qRgb(10, 20, 30));
  file.setPixel(1, 1, qRgb(200, 100, 50));
  const std::string picture = (folder / "p.png").string();
  ASSERT_TRUE(file.save(QString::fromStdString(picture)));
  ASSERT_EQ(Run("「図面」でプリンタ描画開始\r\n"
                "ペン色=「#FF0000」\r\nペン太さ=3\r\n塗り色=「#00FF00」\r\n"
                "(100,100)から(400,100)へプリンタ線\r\n"
                "(500,500)から(900,800)へプリンタ四角形\r\n"
                "ペン色=「#0000FF」\r\nペン太さ=1\r\n"
                "(1000,1000)から(1400,1400)へプリンタ円形\r\n"
                "文字色=「#FF00FF」\r\n文字サイズ=20\r\n"
                "「表示\r\n二行目」を(2000,2000)へプリンタ文字描画\r\n"
                "「" + picture + "」を(3000,3000,3200,3100)へプリンタ画像描画\r\n"),
            "");
  EXPECT_EQ(target->Title(), "図面");
  ASSERT_EQ(Run("プリンタ描画終了\r\n"), "");
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
  // The line, three pixels wide.
  EXPECT_EQ(Pixel(250, 100), red);
  EXPECT_EQ(Pixel(250, 101), red);
  EXPECT_EQ(Pixel(250, 104), kWhite);
  // The rectangle: its outline in the pen, filled with the brush.
  EXPECT_EQ(Pixel(500, 650), red);
  EXPECT_EQ(Pixel(700, 650), green);
  EXPECT_EQ(Pixel(495, 650), kWhite);
  EXPECT_EQ(Pixel(905, 650), kWhite);
  // The ellipse: its edge at the box's middles, its corners left out.
  EXPECT_EQ(Pixel(1200, 1200), green);
  EXPECT_EQ(Pixel(1000, 1200), blue);
  EXPECT_EQ(Pixel(1005, 1005), kWhite);
  // The text: both lines below and right of the position, in the font's
  // colour at 20 points of 600 dots per inch (167 pixels high).
  int inked = 0, outside = 0, lowest = 0;
  for (int y = 1900; y < 2600; ++y)
    for (int x = 1900; x < 2600; ++x) {
      if (Pixel(x, y) != qRgb(255, 0, 255)) continue;
      ++inked;
      if (x < 2000 || y < 2000) ++outside;
      lowest = std::max(lowest, y);
    }
  EXPECT_GT(inked, 1000);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(lowest, 2000 + 167) << "the second line is below the first";
  // The picture stretched into its rectangle, each pixel a block.
  EXPECT_EQ(Pixel(3000, 3000), qRgb(10, 20, 30));
  EXPECT_EQ(Pixel(3099, 3049), qRgb(10, 20, 30));
  EXPECT_EQ(Pixel(3100, 3050), qRgb(200, 100, 50));
  EXPECT_EQ(Pixel(3199, 3099), qRgb(200, 100, 50));
  EXPECT_EQ(Pixel(3200, 3100), kWhite);
}

TEST_F(PrintTest, PageSizeAndTextMetrics) {
  EXPECT_EQ(Result("用紙横サイズ取得\r\n"), "4800");
  EXPECT_EQ(Result("用紙縦サイズ取得\r\n"), "6600");
  const int small = std::stoi(Result("文字サイズ=10\r\n「あいうABC」のプリンタ文字幅取得\r\n"));
  const int large = std::stoi(Result("文字サイズ=20\r\n「あいうABC」のプリンタ文字幅取得\r\n"));
  EXPECT_GT(small, 0);
  EXPECT_GT(large, small * 3 / 2);
  const int high = std::stoi(Result("文字サイズ=20\r\n「あ」のプリンタ文字高取得\r\n"));
  // 20 points at 600 dots per inch are 167 pixels.
  EXPECT_GE(high, 167);
  EXPECT_LT(high, 400);
}

TEST_F(PrintTest, EmptyTitleNamesTheJobAfterTheTime) {
  ASSERT_EQ(Run("「」でプリンタ描画開始\r\nプリンタ描画終了\r\n"), "");
  const QString title = QString::fromStdString(target->Title());
  EXPECT_TRUE(QRegularExpression("^Pinotaru__\\d\\d_\\d\\d_\\d\\d__\\d\\d_\\d\\d_\\d\\d$").match(title).hasMatch())
      << target->Title();
  // yy_mm_dd of today (or of the minute before midnight).
  const QDateTime now = QDateTime::currentDateTime();
  const QString today = now.toString("yy_MM_dd"), before = now.addSecs(-60).toString("yy_MM_dd");
  EXPECT_TRUE(title.mid(10, 8) == today || title.mid(10, 8) == before) << target->Title();
  EXPECT_EQ(target->PageCount(), 1);
}

// Plain text goes down the page in the printer's font (the default face at
// 10 points at first) and on to the next page when a line no longer fits.
TEST_F(PrintTest, PlainTextGoesOverPages) {
  std::string text;
  for (int i = 1; i <= 300; ++i) text += "行" + std::to_string(i) + "\r\n";
  Confirm();
  ASSERT_EQ(Run("「" + text + "」を簡易印刷\r\n"), "");
  QFont font(TPrinterCanvas().font.face);
  font.setPixelSize(83);  // 10 points at 600 dots per inch
  const int step = QFontMetrics(font).lineSpacing();
  const int perPage = 6600 / step;
  EXPECT_EQ(target->PageCount(), (300 + perPage - 1) / perPage);
  EXPECT_GT(target->PageCount(), 1);
  EXPECT_EQ(target->SavedPages().size(), static_cast<size_t>(target->PageCount()));
  // The last page holds the rest, from the top.
  const int rest = 300 - (target->PageCount() - 1) * perPage;
  bool inkAtTop = false, inkBelowRest = false;
  for (int x = 0; x < 400; ++x) {
    for (int y = 0; y < step; ++y) inkAtTop |= Pixel(x, y) != kWhite;
    for (int y = rest * step + 2; y < (rest + 1) * step; ++y) inkBelowRest |= Pixel(x, y) != kWhite;
  }
  EXPECT_TRUE(inkAtTop);
  EXPECT_FALSE(inkBelowRest);
  // An empty text prints no page; a cancelled setup prints nothing.
  const int documents = target->Documents();
  Confirm();
  ASSERT_EQ(Run("「」を簡易印刷\r\n"), "");
  ASSERT_EQ(Run("「文」を簡易印刷\r\n"), "");
  EXPECT_EQ(target->Documents(), documents);
}

TEST_F(PrintTest, Errors) {
  ImagePart("白紙", QImage());
  ASSERT_EQ(Run("「ボ」をボタンとして作成\r\n"), "");
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"(0,0)から(9,9)へプリンタ線", "『プリンタ線』命令の実行中にエラー。理由は、印刷が開始されていません。"},
      {"「x」を(0,0)へプリンタ文字描画", "印刷が開始されていません。"},
      {"プリンタ描画終了", "『プリンタ描画終了』命令の実行中にエラー。理由は、印刷が開始されていません。"},
      {"「甲」でプリンタ描画開始\r\n「乙」でプリンタ描画開始", "理由は、印刷中です。"},
      {"幽霊をイメージ印刷", "部品\"幽霊\"は、作成されていません。"},
      {"白紙をイメージ印刷", "理由は、ビットマップが不正です。"},
      {"ボをイメージ印刷", "\"ボ\"は、イメージではありません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string log = Run(std::string(c.script) + "\r\n");
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
  // The document begun above is still open and ends normally.
  ASSERT_EQ(Run("プリンタ描画終了\r\n"), "");
  EXPECT_EQ(target->Title(), "甲");
}

TEST_F(PrintTest, QtHostShowsThePrintDialog) {
  QtDialogHost qt;
  DialogRequest request;
  request.kind = DialogKind::PrintSetup;
  request.items = {"PDF"};
  request.initialText = "PDF";
  test::OnModal([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
  DialogAnswer answer = qt.Show(request);
  EXPECT_FALSE(answer.cancelled);
  EXPECT_EQ(answer.text, "PDF");
  test::OnModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_TRUE(qt.Show(request).cancelled);
}

// The printer setup shows where the job will really go: the pictures'
// folder of the image target, or the PDF file, kept or chosen anew.
TEST_F(PrintTest, PrinterSetupShowsTheRealTarget) {
  Confirm(target->Name());
  ASSERT_EQ(Run("プリンタ設定\r\n"), "");
  ASSERT_FALSE(host.Log().empty());
  EXPECT_EQ(host.Log().back().initialText, target->Name());
  EXPECT_EQ(host.Log().back().directory, (folder / "pages").string());
}

TEST_F(PrintTest, QtHostShowsTheTargetsOwnPlace) {
  QtDialogHost qt;
  // The image target: a confirmation naming its folder.
  DialogRequest pages;
  pages.kind = DialogKind::PrintSetup;
  pages.items = {target->Name()};
  pages.initialText = target->Name();
  pages.directory = (folder / "pages").string();
  QString shown;
  test::OnModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    shown = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  DialogAnswer answer = qt.Show(pages);
  EXPECT_TRUE(shown.contains(QString::fromStdString(pages.directory))) << shown.toStdString();
  EXPECT_FALSE(answer.cancelled);
  EXPECT_EQ(answer.text, target->Name());

  // A PDF file: the dialog's file is the target's; keeping it keeps PDF,
  // another file becomes the target's file.
  DialogRequest pdf;
  pdf.kind = DialogKind::PrintSetup;
  pdf.items = {"PDF"};
  pdf.initialText = "PDF";
  pdf.directory = (folder / "job.pdf").string();
  const QString other = QString::fromStdString((folder / "other.pdf").string());
  for (bool change : {false, true}) {
    SCOPED_TRACE(change);
    bool showsFile = false;
    test::OnModal([&](QWidget* w) {
      for (QLineEdit* edit : w->findChildren<QLineEdit*>())
        if (edit->text() == QString::fromStdString(pdf.directory)) {
          showsFile = true;
          if (change) edit->setText(other);
        }
      qobject_cast<QDialog*>(w)->accept();
    });
    answer = qt.Show(pdf);
    EXPECT_TRUE(showsFile);
    EXPECT_FALSE(answer.cancelled);
    EXPECT_EQ(answer.text, change ? "pdf:" + other.toStdString() : std::string("PDF"));
  }
}

int CountPdfPages(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  return static_cast<int>(QString::fromLatin1(file.readAll()).count(QRegularExpression("/Type\\s*/Page(?![a-zA-Z])")));
}

// The PDF target: A4 at 600 dots per inch, one page per page begun, the
// file replaced only when the document is written whole.
TEST(PrintTargetTest, PdfFileTarget) {
  char pattern[] = "/tmp/pino_pdf_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string path = (dir / "out.pdf").string();
  std::unique_ptr<IPrintTarget> pdf = CreatePrintTarget(("pdf:" + path).c_str());
  EXPECT_EQ(pdf->Name(), "PDF");
  EXPECT_EQ(pdf->Resolution(), 600);
  EXPECT_NEAR(pdf->PageWidth(), 4961, 3);
  EXPECT_NEAR(pdf->PageHeight(), 7016, 3);
  EXPECT_EQ(pdf->BeginDoc("文書"), "");
  pdf->Painter().drawLine(0, 0, 100, 100);
  pdf->NewPage();
  pdf->NewPage();
  EXPECT_THROW(pdf->BeginDoc("二つ目"), std::runtime_error);
  pdf->EndDoc();
  EXPECT_FALSE(pdf->Printing());
  EXPECT_EQ(CountPdfPages(path), 3);
  EXPECT_THROW(pdf->EndDoc(), std::runtime_error);

  // A folder that does not exist: the file's message, nothing left open.
  std::unique_ptr<IPrintTarget> lost = CreatePrintTarget(("pdf:" + (dir / "no/such/out.pdf").string()).c_str());
  try {
    lost->BeginDoc("x");
    ADD_FAILURE() << "no failure";
  } catch (const EPrintFailure& e) {
    EXPECT_NE(std::string(e.what()).find("の、読み込みか書き込みに、失敗しました。"), std::string::npos);
  }
  EXPECT_FALSE(lost->Printing());
  fs::remove_all(dir);
}

// A file chosen in the printer setup becomes the PDF target's file.
TEST(PrintTargetTest, ChosenPdfFileIsWhereTheJobGoes) {
  char pattern[] = "/tmp/pino_pdf_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  std::unique_ptr<IPrintTarget> pdf = CreatePrintTarget(("pdf:" + (dir / "given.pdf").string()).c_str());
  EXPECT_EQ(pdf->Destination("題"), (dir / "given.pdf").string());
  pdf->Select("pdf:" + (dir / "chosen.pdf").string());
  EXPECT_EQ(pdf->Name(), "PDF");
  EXPECT_EQ(pdf->Destination("題"), (dir / "chosen.pdf").string());
  EXPECT_EQ(pdf->BeginDoc("題"), "");
  pdf->EndDoc();
  EXPECT_EQ(CountPdfPages((dir / "chosen.pdf").string()), 1);
  EXPECT_FALSE(fs::exists(dir / "given.pdf"));
  fs::remove_all(dir);
}

// "image:" without a folder saves its pages into the documents folder (made
// when missing), never at the root of the file system.
TEST(PrintTargetTest, ImageTargetWithoutFolderSavesIntoTheDocumentsFolder) {
  char pattern[] = "/tmp/pino_home_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path home = pattern;
  const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
  const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  qputenv("HOME", QByteArray::fromStdString(home.string()));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / "config").string()));
  std::unique_ptr<IPrintTarget> target = CreatePrintTarget("image:");
  auto* image = dynamic_cast<TImagePrintTarget*>(target.get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(target->BeginDoc("x"), "");
  target->EndDoc();
  qputenv("HOME", oldHome);
  if (hadConfig)
    qputenv("XDG_CONFIG_HOME", oldConfig);
  else
    qunsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(image->SavedPages().size(), 1u);
  EXPECT_EQ(image->SavedPages()[0], (home / "Documents" / "page-001.png").string());
  EXPECT_TRUE(fs::is_regular_file(home / "Documents" / "page-001.png"));
  fs::remove_all(home);
}

TEST(PrintTargetTest, UnknownPrinterIsNotFound) {
  std::unique_ptr<IPrintTarget> printer = CreatePrintTarget("Pinotaru-No-Such-Printer");
  EXPECT_EQ(printer->Name(), "Pinotaru-No-Such-Printer");
  try {
    printer->PageWidth();
    ADD_FAILURE() << "no failure";
  } catch (const EPrintFailure& e) {
    EXPECT_STREQ(e.what(), "プリンタ\"Pinotaru-No-Such-Printer\"が見つかりません。");
  }
  EXPECT_THROW(printer->BeginDoc("x"), EPrintFailure);
  EXPECT_FALSE(printer->Printing());
}

}  // namespace
}  // namespace pino
