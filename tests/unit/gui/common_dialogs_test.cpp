// Colour, font, file and folder dialogs, and the Qt text and font helpers.
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include "gui/dialog_form_util.h"
#include "gui/qt_dialog_host.h"
#include "gui_test_util.h"
#include "platform/qt/qt_font.h"

namespace pino {
namespace {

using test::OnModal;
using test::S;

TEST(ColorDialog, AnswerIsTheColourNumber) {
  QtDialogHost host;
  DialogRequest r;
  r.kind = DialogKind::Color;
  OnModal([](QWidget* w) {
    auto* d = qobject_cast<QColorDialog*>(w);
    ASSERT_NE(d, nullptr);
    d->setCurrentColor(QColor(1, 2, 3));
    static_cast<QDialog*>(d)->accept();  // QFileDialog hides its accept()
  });
  DialogAnswer a = host.Show(r);
  EXPECT_FALSE(a.cancelled);
  // The answer is the colour as a decimal number with red in the lowest byte.
  EXPECT_EQ(a.text, "197121");  // 1 + 2*256 + 3*65536

  OnModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_TRUE(host.Show(r).cancelled);
}

// The answer joins family, style and size with |. The style field is empty for a plain font and
// reads 太字下線 for bold with underline.
TEST(FontDialog, AnswerIsAFontDescription) {
  QtDialogHost host;
  DialogRequest r;
  r.kind = DialogKind::Font;
  const QString serif = platform::SubstituteFontFamily(S("ＭＳ 明朝"));
  // The expected strings name the substituted family, so the test stops when that family is not
  // installed.
  ASSERT_TRUE(QFontDatabase::hasFamily(serif));
  struct Case {
    bool bold, underline;
    std::string want;
  } cases[] = {
      {false, false, "Noto Serif CJK JP||12"},
      {true, true, "Noto Serif CJK JP|太字下線|12"},
  };
  for (const Case& c : cases) {
    OnModal([&](QWidget* w) {
      auto* d = qobject_cast<QFontDialog*>(w);
      ASSERT_NE(d, nullptr);
      QFont f(serif, 12);
      f.setBold(c.bold);
      f.setUnderline(c.underline);
      d->setCurrentFont(f);
      d->accept();
    });
    DialogAnswer a = host.Show(r);
    EXPECT_FALSE(a.cancelled);
    EXPECT_EQ(a.text, c.want);
  }
}

// Each test gets its own host and a fresh temporary folder holding empty a.txt and b.txt and a sub
// folder. QTemporaryDir removes the folder when the fixture is destroyed.
class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"a.txt", "b.txt"}) {
      QFile f(dir.filePath(name));
      // Opening the file for writing creates it empty, and QFile closes it at the end of the
      // scope.
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  }
  // Gives the full path of a name inside the folder, in the program's string form, for comparing
  // with answers.
  std::string Path(const std::string& name) { return platform::FromQString(dir.filePath(S(name))); }
  QTemporaryDir dir;
  QtDialogHost host;
};

TEST_F(FileDialogs, OpenGivesTheChosenFiles) {
  DialogRequest r;
  r.kind = DialogKind::OpenFile;
  r.filter = BuildFileFilter(".txt");
  r.directory = platform::FromQString(dir.path());
  OnModal([&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    // Only a Qt-drawn dialog has the fileNameEdit child that the callback types into.
    EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(d->nameFilters(), QStringList({S("txt 形式(*.txt)"), S("全て(*.*)")}));
    EXPECT_EQ(QDir(d->directory()), QDir(dir.path()));
    // Two quoted names select both files. The answer lists their full paths joined by CR LF.
    d->findChild<QLineEdit*>("fileNameEdit")->setText("\"a.txt\" \"b.txt\"");
    static_cast<QDialog*>(d)->accept();  // QFileDialog hides its accept()
  });
  DialogAnswer a = host.Show(r);
  EXPECT_FALSE(a.cancelled);
  EXPECT_EQ(a.text, Path("a.txt") + "\r\n" + Path("b.txt"));

  OnModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_TRUE(host.Show(r).cancelled);
}

TEST_F(FileDialogs, SaveTakesTheDefaultExtensionFromTheFilter) {
  DialogRequest r;
  r.kind = DialogKind::SaveFile;
  // The filter is written as description|pattern. The pattern's extension becomes the default
  // suffix, so the typed name 絵 is answered as 絵.bmp.
  r.filter = "画像|*.bmp";
  r.directory = platform::FromQString(dir.path());
  r.initialText = "絵";
  OnModal([&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->defaultSuffix(), QString("bmp"));
    EXPECT_EQ(d->nameFilters(), QStringList({S("画像 (*.bmp)")}));
    EXPECT_EQ(d->findChild<QLineEdit*>("fileNameEdit")->text(), S("絵"));
    static_cast<QDialog*>(d)->accept();  // QFileDialog hides its accept()
  });
  DialogAnswer a = host.Show(r);
  EXPECT_FALSE(a.cancelled);
  EXPECT_EQ(a.text, Path("絵.bmp"));
}

TEST_F(FileDialogs, FolderGivesTheChosenFolder) {
  DialogRequest r;
  r.kind = DialogKind::Folder;
  r.directory = platform::FromQString(dir.path());
  OnModal([&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
    // In Directory mode, typing the name of a folder and accepting answers that folder's full
    // path.
    d->findChild<QLineEdit*>("fileNameEdit")->setText("sub");
    static_cast<QDialog*>(d)->accept();  // QFileDialog hides its accept()
  });
  DialogAnswer a = host.Show(r);
  EXPECT_FALSE(a.cancelled);
  EXPECT_EQ(a.text, Path("sub"));
}

TEST(QtFilters, PairsBecomeQtNameFilters) {
  // Each description|pattern pair becomes description (patterns), and ; between patterns becomes a
  // space.
  EXPECT_EQ(ToQtNameFilters("*.txt|*.txt|すべてのファイル|*.*"),
            QStringList({"*.txt (*.txt)", S("すべてのファイル (*.*)")}));
  EXPECT_EQ(ToQtNameFilters("画像|*.bmp;*.png"), QStringList({S("画像 (*.bmp *.png)")}));
  // A description without its pattern is dropped.
  EXPECT_EQ(ToQtNameFilters("文書|*.doc|余り"), QStringList({S("文書 (*.doc)")}));
}

TEST(QtText, Cp932CrossesLosslessly) {
  // 0x80 and 0xFF are no CP932 characters; they still come back.
  const std::string raw = std::string("ポ表\x80\xFF", 6);
  // Every byte must survive the round trip. The Lines variants turn CR LF and a lone CR into LF
  // one way, and LF into CR LF the other.
  EXPECT_EQ(platform::FromQString(platform::ToQString(raw)), raw);
  EXPECT_EQ(platform::ToQString("ポ"), QString::fromUtf8("\xE3\x83\x9D"));
  EXPECT_EQ(platform::ToQStringLines("a\r\nb\rc"), QString("a\nb\nc"));
  EXPECT_EQ(platform::FromQStringLines("a\nb"), "a\r\nb");
}

TEST(QtFonts, WindowsJapaneseFacesMapToNoto) {
  struct Case {
    std::string face;
    const char* family;
  } cases[] = {
      {"ＭＳ Ｐゴシック", "Noto Sans CJK JP"}, {"ＭＳ ゴシック", "Noto Sans CJK JP"},
      {"MS Gothic", "Noto Sans CJK JP"},      {"ｍｓ　ｐゴシック", "Noto Sans CJK JP"},
      {"ＭＳ 明朝", "Noto Serif CJK JP"},     {"MS PMincho", "Noto Serif CJK JP"},
      {"DejaVu Sans", "DejaVu Sans"},
  };
  // Windows Japanese faces map to the Noto CJK families whether they are written in full-width or
  // half-width letters, with or without P. Other names pass through unchanged.
  for (const Case& c : cases) EXPECT_EQ(platform::SubstituteFontFamily(S(c.face)), QString(c.family)) << c.family;
  // Size 14 is taken as a point size here, and the flags passed as true show up as bold and
  // underline.
  QFont f = platform::MakeQFont("ＭＳ ゴシック", 14, true, false, true);
  EXPECT_EQ(f.family(), QString("Noto Sans CJK JP"));
  EXPECT_EQ(f.pointSize(), 14);
  EXPECT_TRUE(f.bold());
  EXPECT_TRUE(f.underline());
  // A negative size is read as pixels, so -12 gives a pixel size of 12.
  EXPECT_EQ(platform::MakeQFontPx("ＭＳ Ｐゴシック", -12).pixelSize(), 12);
}

}  // namespace
}  // namespace pino
