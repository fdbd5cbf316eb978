// What a script author meets on the main window and its parts: a picture
// too large for memory fails its command with the runtime's reason, image
// parts stretch and let their transparent colour through, the main window's
// title is the caption of dialogs, a radio group shows all its items, a
// disabled part reads its own colours, and 表示 draws smoothed text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <QTemporaryDir>
#include <set>
#include <string>
#include <sys/resource.h>

#include "core/commands/dialog_commands.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/out_of_memory.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "gui/bitmap.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_layer.h"
#include "gui/part_widgets.h"
#include "platform/qt/qt_text.h"
#include "../support/run_script.h"

#if defined(__SANITIZE_ADDRESS__)
#define PINO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PINO_UNDER_ASAN 1
#endif
#endif

namespace pino {
namespace {

class WindowPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      AddHandlerRegistration(RegisterPartCommands);
      AddHandlerRegistration(RegisterDrawingCommands);
      AddHandlerRegistration(RegisterDialogCommands);
      return true;
    }();
    (void)registered;
    frm.RegisterBuiltinWords();
    frm.windows = &window;
    frm.dialogs = &dialogs;
    window.AttachInterpreter(&frm);
    window.show();
    frm.base.fileName = "t.pnt";
    frm.base.cursorX = frm.base.cursorY = 10;
    ASSERT_TRUE(folder.isValid());
  }

  // Runs the script; false when it stopped on an error (the log is kept).
  bool Run(const std::string& source) {
    frm.stoppedByError = false;
    frm.base.quitRequested = false;
    ErrorLog().Clear();
    test::RunScriptText(frm, source);
    return !frm.stoppedByError;
  }

  // A picture file in the test's folder; its path as script text.
  std::string Picture(const char* name, const QImage& image) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path));
    return platform::FromQString(path);
  }

  QWidget* WidgetOf(const std::string& name) { return window.Parts().WidgetOf(frm.base.parts.FindByName(name)); }

  TfrmPino frm;
  ScriptedDialogHost dialogs;
  TMainWindow window{[] { return true; }};
  QTemporaryDir folder;
};

// Address space held to what the process has now plus a little, for the
// life of the object.
class MemoryLimit {
 public:
  explicit MemoryLimit(rlim_t extra) {
    getrlimit(RLIMIT_AS, &old_);
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    rlimit limited = old_;
    limited.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
    if (old_.rlim_max != RLIM_INFINITY && limited.rlim_cur > old_.rlim_max) limited.rlim_cur = old_.rlim_max;
    ok_ = pages > 0 && setrlimit(RLIMIT_AS, &limited) == 0;
  }
  ~MemoryLimit() { setrlimit(RLIMIT_AS, &old_); }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  bool ok_ = false;
};

TEST_F(WindowPartsTest, APictureTooLargeForMemoryFailsItsCommandWithTheReason) {
#ifdef PINO_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's allocator aborts on an allocation it cannot make";
#else
  QImage small(4, 4, QImage::Format_RGB32);
  small.fill(Qt::red);
  const std::string file = Picture("grad.png", small);
  // No machine has memory for 2,000,000 x 2,000,000; the limit makes sure
  // of the smaller one too.
  for (const char* size : {"(2000000,2000000)", "(20000,20000)"}) {
    MemoryLimit limit(256u << 20);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(Run("「" + file + "」を" + size + "で画像拡大表示。\r\n")) << size;
    const std::string log = ErrorLog().Text();
    EXPECT_NE(log.find("メモリが不足しています。"), std::string::npos) << log;
    EXPECT_EQ(log.find("bad_alloc"), std::string::npos) << log;
    // A picture Qt cannot allocate is a failure, never a null image to
    // write into.
    EXPECT_THROW(NewPicture(2000000, 2000000, QImage::Format_RGB32), EOutOfMemory);
  }
  // The window goes on working.
  EXPECT_TRUE(Run("「" + file + "」を(30,20)で画像拡大表示。\r\n"));
#endif
}

TEST_F(WindowPartsTest, ImagePartStretchesAndLeavesOutItsTransparentColour) {
  // White with a black centre: white is the transparent colour (the
  // bottom-left pixel's).
  QImage picture(10, 10, QImage::Format_RGB32);
  picture.fill(Qt::white);
  for (int y = 3; y < 7; ++y)
    for (int x = 3; x < 7; ++x) picture.setPixel(x, y, qRgb(0, 0, 0));
  const std::string file = Picture("dot.png", picture);
  ASSERT_TRUE(Run("「#0000FF」で画面クリア\r\n"
                  "「(0,0)」に「絵イメージ」を、イメージとして作成。\r\n"
                  "絵イメージのサイズは「(0,0,100,100)」\r\n"
                  "絵イメージの拡大機能は1\r\n"
                  "絵イメージの画像は「" + file + "」\r\n"
                  "絵イメージの透過処理は1\r\n"));
  QWidget* image = WidgetOf("絵イメージ");
  ASSERT_NE(image, nullptr);
  // Setting the picture kept the part's size.
  EXPECT_EQ(image->size(), QSize(100, 100));
  const QImage shown = window.grab(QRect(0, 0, 100, 100)).toImage().convertToFormat(QImage::Format_RGB32);
  // The black centre is stretched ten times over the part...
  EXPECT_EQ(shown.pixel(50, 50), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(35, 35), qRgb(0, 0, 0));
  // ...and the white around it lets the blue window show.
  EXPECT_EQ(shown.pixel(10, 10), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(90, 20), qRgb(0, 0, 255));
  // Without both, the picture is drawn as it is, at its own size.
  ASSERT_TRUE(Run("絵イメージの拡大機能は0\r\n絵イメージの透過処理は0\r\n"));
  const QImage plain = window.grab(QRect(0, 0, 100, 100)).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(plain.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_EQ(plain.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(plain.pixel(50, 50), qRgb(0, 0, 255));
}

TEST_F(WindowPartsTest, TheMainWindowsTitleIsTheCaptionOfDialogs) {
  ASSERT_TRUE(Run("「一つ目」と言う。\r\n母艦のタイトルは「家計簿」\r\n「二つ目」と言う。\r\n母艦は「出納帳」\r\n"
                  "「三つ目」と言う。\r\n"));
  ASSERT_EQ(dialogs.Log().size(), 3u);
  EXPECT_EQ(dialogs.Log()[0].caption, "ぴのたる");
  EXPECT_EQ(dialogs.Log()[1].caption, "家計簿");
  EXPECT_EQ(dialogs.Log()[2].caption, "出納帳");
  EXPECT_EQ(frm.appTitle, "出納帳");
  EXPECT_EQ(window.windowTitle(), platform::ToQString("出納帳"));
}

TEST_F(WindowPartsTest, ARadioGroupSpreadsItsItemsOverItsHeight) {
  ASSERT_TRUE(Run("「(10,10)」に「選ラジオ」を、ラジオとして作成。\r\n"
                  "選ラジオのアイテムは「春{改行}夏{改行}秋{改行}冬」\r\n"));
  QWidget* group = WidgetOf("選ラジオ");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->size(), QSize(185, 105));
  auto items = [&] {
    QList<QRadioButton*> found = group->findChildren<QRadioButton*>();
    std::sort(found.begin(), found.end(), [](QRadioButton* a, QRadioButton* b) { return a->y() < b->y(); });
    return found;
  };
  ASSERT_EQ(items().size(), 4);
  // Every item lies wholly inside the group, in equal rows.
  int previous = -1;
  for (QRadioButton* b : items()) {
    EXPECT_GE(b->y(), 0);
    EXPECT_LE(b->geometry().bottom(), group->height() - 1) << platform::FromQString(b->text());
    if (previous >= 0) {
      EXPECT_EQ(b->y() - previous, items()[1]->y() - items()[0]->y());
    }
    previous = b->y();
  }
  // A taller group spreads them further: the last one lies in its lower part.
  ASSERT_TRUE(Run("選ラジオの高さは400\r\n"));
  EXPECT_GT(items().back()->y(), 300);
  EXPECT_LE(items().back()->geometry().bottom(), 399);
}

TEST_F(WindowPartsTest, ADisabledPartReadsItsOwnColours) {
  // The colours it was given, and the ones it has by default: the same as
  // an enabled part's, not the greyed ones it is drawn with.
  ASSERT_TRUE(Run("「(10,10)」に「名エディタ」を、エディタとして作成。\r\n"
                  "名エディタの背景色は1193046\r\n"
                  "名エディタのフォント色は3355443\r\n"
                  "名エディタの有効は0\r\n"
                  "「{名エディタの背景色},{名エディタのフォント色},{名エディタの有効}」と言う。\r\n"
                  "「(10,40)」に「元エディタ」を、エディタとして作成。\r\n"
                  "「(10,70)」に「止エディタ」を、エディタとして作成。\r\n"
                  "止エディタの有効は0\r\n"
                  "「{元エディタの背景色},{元エディタのフォント色}」と言う。\r\n"
                  "「{止エディタの背景色},{止エディタのフォント色}」と言う。\r\n"));
  ASSERT_EQ(dialogs.Log().size(), 3u);
  EXPECT_EQ(dialogs.Log()[0].message, "1193046,3355443,0");
  EXPECT_EQ(dialogs.Log()[2].message, dialogs.Log()[1].message);
}

TEST_F(WindowPartsTest, DisplayDrawsSmoothedText) {
  ASSERT_TRUE(Run("文字サイズは24\r\n(10,10)へ移動\r\n「永あW」を表示\r\n"));
  const QImage shown = window.Parts().MainImage()->Picture().copy(10, 10, 120, 40).convertToFormat(QImage::Format_RGB32);
  // Black text on white: smoothed edges bring greys between the two.
  std::set<QRgb> colours;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) colours.insert(shown.pixel(x, y));
  EXPECT_GT(colours.size(), 4u);
}

}  // namespace
}  // namespace pino
