// Pictures in and out: our BMP and ICO files read by Qt's own readers,
// pictures through plug-ins, icons of executables, and the messages of the
// loader, the saver and the image commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../gui_model/pe_builder.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "gui/bitmap.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/model/dib_files.h"
#include "gui/part_layer.h"
#include "gui/picture_files.h"
#include "platform/text.h"
#include "../support/run_script.h"

namespace pino {
namespace {

namespace fs = std::filesystem;

// Writes the bytes as the whole file, replacing any file already there.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Picks each pixel's colour by (3x + 5y + xy) mod count, so neighbouring pixels differ. For
// example, at (1,1) the sum is 9, which is index 3 of a six-colour list.
QImage Pattern(int w, int h, const std::vector<QRgb>& colours) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, colours[(x * 3 + y * 5 + x * y) % colours.size()]);
  return image;
}

// Builds the palette the encoders take, in list order, so palette index i is colours[i]. Alpha is
// dropped.
std::vector<TRgb> Palette(const std::vector<QRgb>& colours) {
  std::vector<TRgb> p;
  for (QRgb c : colours)
    p.push_back(TRgb{static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c))});
  return p;
}

class PictureFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static flag makes the three handler registrations happen once per process, although
    // SetUp runs for every test.
    static const bool registered = [] {
      AddHandlerRegistration(RegisterPartCommands);
      AddHandlerRegistration(RegisterDrawingCommands);
      AddHandlerRegistration(RegisterImageCommands);
      return true;
    }();
    (void)registered;
    frm.RegisterBuiltinWords();
    frm.windows = &window;
    window.AttachInterpreter(&frm);
    // The file name shows up in script errors, as in "t.pnt(1行目)" among the expected messages.
    frm.base.fileName = "t.pnt";
    // mkdtemp rewrites the XXXXXX in place, making a fresh folder for each test that TearDown
    // removes.
    char pattern[] = "/tmp/pino_pictures_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  // Runs a script; the error log (empty when it ran through).
  std::string Run(const std::string& source) {
    return test::RunForError(frm, source);
  }

  // Returns null when the named part's widget is not an image view.
  TImageView* View(const std::string& name) {
    TPartLayer& layer = window.Parts();
    return dynamic_cast<TImageView*>(layer.WidgetOf(frm.base.parts.FindByName(name)));
  }

  std::string In(const std::string& name) const { return (folder / name).string(); }

  TfrmPino frm;
  TMainWindow window{[] { return true; }};
  fs::path folder;
};

TEST(PictureWritersTest, QtReadsOurBmpAndIcoFiles) {
  const std::vector<QRgb> sixteen = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 128, 255), qRgb(255, 255, 255),
                                     qRgb(10, 20, 30), qRgb(200, 100, 50)};
  const std::vector<QRgb> extremes = {qRgb(0, 0, 0), qRgb(255, 0, 255), qRgb(0, 255, 0), qRgb(255, 255, 255)};
  const std::vector<QRgb> blackWhite = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  struct Case {
    int bits;
    const std::vector<QRgb>& colours;
  };
  // 1-bit gets two colours, and the palette depths get six. The 15 and 16-bit depths get only 0
  // and 255 channels, so shifting back can miss by at most the slack.
  for (const Case& c : {Case{1, blackWhite}, Case{4, sixteen}, Case{8, sixteen}, Case{15, extremes},
                        Case{16, extremes}, Case{24, sixteen}, Case{32, sixteen}}) {
    const QImage image = Pattern(13, 5, c.colours);
    const std::vector<uint8_t> bmp = EncodeBmp(PixelsOf(image), c.bits, Palette(c.colours));
    const QImage read = QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
    ASSERT_FALSE(read.isNull()) << c.bits << " bits";
    ASSERT_EQ(read.size(), image.size());
    // Qt widens 5 and 6-bit channels by shifting (31 reads as 248).
    const int slack = c.bits == 15 || c.bits == 16 ? 8 : 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb a = read.pixel(x, y), b = image.pixel(x, y);
        // Sums the absolute channel differences. The sum must be 0 for every depth except 15 and
        // 16 bits, where it may reach 24.
        ASSERT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 3 * slack)
            << c.bits << " bits at " << x << "," << y;
      }
  }
  for (int bits : {4, 8}) {
    const QImage image = Pattern(32, 32, sixteen);
    std::vector<uint8_t> mask(32 * 32, 0);
    // The mask marks the anti-diagonal: row i, column 31 - i, so row 0 hides column 31.
    for (int i = 0; i < 32; ++i) mask[i * 32 + (31 - i)] = 1;
    const std::vector<uint8_t> ico = EncodeIcon(PixelsOf(image), mask, bits, Palette(sixteen));
    const QImage read = QImage::fromData(ico.data(), static_cast<int>(ico.size()), "ICO");
    ASSERT_EQ(read.size(), QSize(32, 32)) << bits << " bits";
    const QImage argb = read.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Masked pixels must come back with alpha 0, and all others must match the source colour
        // exactly.
        if (mask[y * 32 + x])
          ASSERT_EQ(qAlpha(argb.pixel(x, y)), 0) << x << "," << y;
        else
          ASSERT_EQ(argb.pixel(x, y), image.pixel(x, y)) << bits << " bits at " << x << "," << y;
      }
  }
}

TEST_F(PictureFilesTest, PicturesThroughPlugins) {
  // The plug-in folder comes from the build.
  UsePicturePluginFolder(PINO_TEST_SPI_DIR);
  // The checks below expect the test plug-in to read these bytes as a 2 by 1 picture whose second
  // pixel is (40, 50, 60).
  std::vector<uint8_t> pic = {'P', 'I', 'N', 'O', 'P', 'I', 'C', 0, 2, 0, 0, 0, 1, 0, 0, 0, 10, 20, 30, 40, 50, 60};
  WriteBytes(folder / "x.pic", pic);
  const std::string fail = "PINOFAIL";
  WriteBytes(folder / "y.pfl", std::vector<uint8_t>(fail.begin(), fail.end()));
  // The same bytes under an extension no reader claims must give the unsupported-format message.
  WriteBytes(folder / "z.xyz", pic);
  const QImage image = LoadPictureFile(frm, In("x.pic"));
  ASSERT_EQ(image.size(), QSize(2, 1));
  EXPECT_EQ(image.pixel(1, 0), qRgb(40, 50, 60));
  // Returns the loader's EPino text, or "loaded" when no error was thrown.
  const auto message = [&](const std::string& name) -> std::string {
    try {
      LoadPictureFile(frm, In(name));
    } catch (const EPino& e) {
      return e.what();
    }
    return "loaded";
  };
  // Only the part after the first ": " is compared. The file name appears twice, followed by the
  // plug-in's read error.
  EXPECT_EQ(message("y.pfl").substr(message("y.pfl").find(':') + 2), "画像ファイル\"" + In("y.pfl") + "\"が読込めません。\"" + In("y.pfl") +
                                  "\"が読込めません。Susie PlugInの読み込みエラー。");
  EXPECT_NE(message("z.xyz").find("未対応のファイル形式です。"), std::string::npos);
  // While the plug-in folder is in use, its extensions follow the built-in ones. A missing folder
  // leaves only the built-in list.
  EXPECT_EQ(ReadablePictureFormats(), "*.BMP;*.ICO;*.JPG;*.JPEG;*.PNG;*.MAG;*.PFL;*.PIC;*.PI2");
  UsePicturePluginFolder("/nonexistent-folder");
  EXPECT_EQ(ReadablePictureFormats(), "*.BMP;*.ICO;*.JPG;*.JPEG;*.PNG;*.MAG");
}

TEST_F(PictureFilesTest, IconsOfExecutables) {
  // Icon 1 (8 x 8) and 2 (48 x 48) in group 0, and icon 3 in group 1.
  const auto icon = [](int size, QRgb colour) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    std::vector<uint8_t> mask(size * size, 0);
    mask[0] = 1;  // the top-left pixel is transparent
    const std::vector<uint8_t> file = EncodeIcon(PixelsOf(image), mask, 8, Palette({colour}));
    // Skips the 22-byte header and single directory entry of the ICO file, leaving the raw image
    // that an icon resource holds.
    return std::vector<uint8_t>(file.begin() + 22, file.end());
  };
  // Resource type 3 holds the icon images and type 14 holds the groups that list them by id.
  WriteBytes(folder / "prog.exe",
             test::BuildPe({{3, {{1, icon(8, qRgb(255, 0, 0))}, {2, icon(48, qRgb(0, 0, 255))},
                                 {3, icon(32, qRgb(0, 255, 0))}}},
                            {14, {{1, test::IconGroup({{8, 1}, {48, 2}})}, {2, test::IconGroup({{32, 3}})}}}}));
  ASSERT_EQ(Run("「画」をイメージとして作成\r\n「" + In("prog.exe") + "」の0を画にアイコン抽出\r\n"), "");
  QImage picture = View("画")->Picture();
  EXPECT_TRUE(IsIconPicture(picture));
  // Group 0 yields its 48 by 48 icon, not the 8 by 8 one. Its masked top-left pixel comes back
  // with alpha 0.
  ASSERT_EQ(picture.size(), QSize(48, 48));
  EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
  EXPECT_EQ(picture.pixel(1, 0), qRgb(0, 0, 255));
  // Saved as an icon it keeps its own size and mask.
  ASSERT_EQ(Run("「画」を「" + In("a.ico") + "」へイメージ保存\r\n"), "");
  std::ifstream in(folder / "a.ico", std::ios::binary);
  const std::vector<uint8_t> ico((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(ico.size(), 22u);
  // Bytes 6 and 7 are the width and height of the first directory entry, so the saved icon keeps
  // the 48 by 48 size.
  EXPECT_EQ(ico[6], 48);
  EXPECT_EQ(ico[7], 48);
  const TIconImage back = DecodeIconFile(ico.data(), ico.size());
  EXPECT_EQ(back.mask[0], 1);
  EXPECT_EQ(back.mask[1], 0);

  ASSERT_EQ(Run("「" + In("prog.exe") + "」の1を画にアイコン抽出\r\n"), "");
  // Group 1 holds only icon 3, the green one.
  EXPECT_EQ(View("画")->Picture().pixel(5, 5), qRgb(0, 255, 0));
  // The loader takes the first icon, drawn on white.
  const QImage first = LoadPictureFile(frm, In("prog.exe"));
  ASSERT_EQ(first.size(), QSize(48, 48));
  EXPECT_EQ(first.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(first.pixel(1, 0), qRgb(0, 0, 255));

  // No such group; an ELF file has none at all.
  EXPECT_NE(Run("「" + In("prog.exe") + "」の2を画にアイコン抽出\r\n").find("アイコンがありません。"), std::string::npos);
  // The plug-in file is copied under an executable's name, so its contents are not a PE file.
  fs::copy_file(fs::path(PINO_TEST_SPI_DIR) / "good.spi", folder / "elf.exe");  // a small ELF file
  EXPECT_NE(Run("「" + In("elf.exe") + "」の0を画にアイコン抽出\r\n").find("アイコンがありません。"), std::string::npos);
  try {
    LoadPictureFile(frm, In("elf.exe"));
    ADD_FAILURE() << "an ELF file gave an icon";
  } catch (const EPino& e) {
    EXPECT_NE(std::string(e.what()).find("画像ファイル\"" + In("elf.exe") + "\"が読込めません。"), std::string::npos);
  }
}

TEST_F(PictureFilesTest, Messages) {
  ASSERT_EQ(Run("「画」をイメージとして作成\r\n「ボ」をボタンとして作成\r\n"), "");
  // These bytes make the MAG reader fail with its own message.
  WriteBytes(folder / "bad.mag", {'M', 'A', 'K', 'I', '0', '1', ' ', ' '});
  struct Case {
    std::string script, message;
  };
  const Case cases[] = {
      {"「画」を2ビットに画像ビット数変更", "\"画像ビット数変更\"命令の引数に誤りがあります。2ビットはサポートしていません。"},
      {"「幽霊」を8ビットに画像ビット数変更", "部品\"幽霊\"は、作成されていません。"},
      {"「ボ」を8ビットに画像ビット数変更", "部品\"ボ\"は、作成されていません。"},
      {"「ボ」を(5,5)にイメージサイズ変更", "ボはイメージ部品ではありません。"},
      {"「ボ」を「" + In("x.png") + "」へイメージ保存", "\"ボ\"はイメージではありません。"},
      {"「幽霊」を「" + In("x.png") + "」へイメージ保存", "部品\"幽霊\"は、作成されていません。"},
      {"JPEG圧縮率=0\r\n「画」を「" + In("x.jpg") + "」へイメージ保存", "範囲チェックエラー"},
      {"JPEG圧縮率=101\r\n「画」を「" + In("x.jpeg") + "」へイメージ保存", "範囲チェックエラー"},
      {"画の画像は「ボ」", "画像ファイル\"ボ\"が読込めません。[エラー] t.pnt(1行目): 画像として、\"ボ\"を読み込めません。"},
      {"画の画像は「" + In("bad.mag") + "」", "が読込めません。MAG image error:is not MAG."},
      {"画の画像は「" + In("none.png") + "」", "画像ファイル\"" + In("none.png") + "\"が読込めません。\r\n"},
      {"「" + In("x.exe") + "」の0をボにアイコン抽出", "\"ボ\"は、部品ではありません。イメージを指定します。"},
      {"「" + In("x.exe") + "」の-1を画にアイコン抽出", "範囲チェックエラー"},
  };
  // Each message is searched for as a substring of the log. On failure, the script and log are
  // shown converted from CP932.
  for (const Case& c : cases) {
    const std::string log = Run(c.script + "\r\n");
    EXPECT_NE(log.find(c.message), std::string::npos) << platform::Cp932ToUtf8(c.script) << "\n" << platform::Cp932ToUtf8(log);
  }
  // Nothing was written by the failed saves.
  EXPECT_FALSE(fs::exists(folder / "x.png"));
  EXPECT_FALSE(fs::exists(folder / "x.jpg"));
}

}  // namespace
}  // namespace pino
