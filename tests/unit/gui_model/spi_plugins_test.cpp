/*
 * Tests the picture plug-in library against a temporary folder of test plug-ins. Loading the
 * folder must keep only picture plug-ins and build the file filter and the extension check from
 * them. Picture bytes, from memory or from a file, must reach the plug-in that accepts them.
 * MadeUp builds those bytes so that each pixel's value follows from its position, and any failed
 * or refused load must leave the target picture unchanged.
 */
#include "gui/model/spi_plugins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pixels.h"

using namespace pino;
using namespace pino::test;
namespace fs = std::filesystem;

namespace {

// A folder holding copies of the test plug-ins and a text file named like
// one.
class SpiPluginsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
    // rather than a string literal.
    char pattern[] = "/tmp/pino_spi_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    for (const char* name : {"good.spi", "archive.spi", "fail.spi"})
      fs::copy_file(fs::path(PINO_TEST_SPI_DIR) / name, folder_ / name);
    // broken.spi has the plug-in extension but holds only text, so it has to be skipped when the
    // folder is loaded.
    std::ofstream(folder_ / "broken.spi") << "no library";
    std::ofstream(folder_ / "readme.txt") << "not a plug-in";
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

std::vector<uint8_t> MadeUp(int w, int h, uint8_t flags) {
  std::vector<uint8_t> f = {'P', 'I', 'N', 'O', 'P', 'I', 'C', flags};
  for (int v : {w, h})
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
  // Pixels follow row by row, three bytes each, so the pixel at x 4, y 2 is 160, 100, 6.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      f.push_back(static_cast<uint8_t>(x * 40));  // red
      f.push_back(static_cast<uint8_t>(y * 50));  // green
      f.push_back(static_cast<uint8_t>(x + y));   // blue
    }
  return f;
}

}  // namespace

TEST_F(SpiPluginsTest, KeepsPicturePluginsOnly) {
  TSpiLib32 lib;
  lib.LoadPlugins(folder_.string());
  // fail.spi and good.spi, in name order; the archive plug-in, the text
  // file and the other file are left out.
  ASSERT_EQ(lib.Plugins().size(), 2u);
  EXPECT_EQ(lib.Names(), (std::vector<std::string>{"Failing plug-in", "Test picture plug-in"}));
  EXPECT_EQ(lib.Plugins()[1].typeName, "Test pictures");
  EXPECT_NE(lib.Plugins()[1].getPreview, nullptr);
  EXPECT_EQ(lib.GetFilterText(), "*.PFL;*.PIC;*.PI2");
  EXPECT_TRUE(lib.IsSupportedExt("x.PIC"));
  EXPECT_TRUE(lib.IsSupportedExt("dir.d/y.pic"));
  EXPECT_TRUE(lib.IsSupportedExt("z.pi2"));
  EXPECT_FALSE(lib.IsSupportedExt("x.arc"));
  // A match needs a dot before the extension and must cover the whole extension, in any case,
  // whatever dots a folder name holds.
  EXPECT_FALSE(lib.IsSupportedExt("pic"));
  EXPECT_FALSE(lib.IsSupportedExt("x.pi"));
}

TEST_F(SpiPluginsTest, LoadsPicturesThroughAPlugin) {
  TSpiLib32 lib;
  lib.LoadPlugins(folder_.string());
  for (uint8_t flags : {0, 1}) {  // bottom-up and top-down rows
    const std::vector<uint8_t> file = MadeUp(5, 3, flags);
    TPixelBuffer picture;
    ASSERT_EQ(lib.LoadFromMemory(file.data(), file.size(), picture), TSpiLib32::TResult::Loaded);
    ASSERT_EQ(picture.Width(), 5);
    ASSERT_EQ(picture.Height(), 3);
    EXPECT_EQ(Px(picture, 0, 0), (std::array<int, 4>{0, 0, 0, 255}));
    // The expected values are the last pixel's bytes in reverse, x+y = 6, y*50 = 100, x*40 = 160,
    // then 255, and both row orders must give them.
    EXPECT_EQ(Px(picture, 4, 2), (std::array<int, 4>{6, 100, 160, 255}));
  }
  // Through a file, as the picture loader reads one.
  const fs::path pic = folder_ / "x.pic";
  const std::vector<uint8_t> file = MadeUp(2, 2, 0);
  std::ofstream(pic, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
  TPixelBuffer picture;
  EXPECT_EQ(lib.LoadFromFile(pic.string(), picture), TSpiLib32::TResult::Loaded);
  EXPECT_EQ(picture.Width(), 2);
}

TEST_F(SpiPluginsTest, FailuresLeaveThePictureAlone) {
  TSpiLib32 lib;
  lib.LoadPlugins(folder_.string());
  TPixelBuffer picture(1, 1);
  const std::string fail = "PINOFAIL and more";
  EXPECT_EQ(lib.LoadFromMemory(reinterpret_cast<const uint8_t*>(fail.data()), fail.size(), picture),
            TSpiLib32::TResult::Failed);
  // A bitmap header claiming more rows than the plug-in handed over.
  const std::vector<uint8_t> lying = MadeUp(4, 4, 2);
  EXPECT_EQ(lib.LoadFromMemory(lying.data(), lying.size(), picture), TSpiLib32::TResult::Failed);
  const std::string other = "GIF89a";
  EXPECT_EQ(lib.LoadFromMemory(reinterpret_cast<const uint8_t*>(other.data()), other.size(), picture),
            TSpiLib32::TResult::NotAccepted);
  EXPECT_EQ(lib.LoadFromFile((folder_ / "missing.pic").string(), picture), TSpiLib32::TResult::Failed);
  // After three failures and one refusal, the 1 by 1 picture keeps its size.
  EXPECT_EQ(picture.Width(), 1);
  EXPECT_EQ(picture.Height(), 1);
}

TEST(SpiPluginsEmptyTest, FolderWithoutPlugins) {
  TSpiLib32 lib;
  lib.LoadPlugins("/nonexistent-folder");
  EXPECT_TRUE(lib.Plugins().empty());
  EXPECT_EQ(lib.GetFilterText(), "");
  EXPECT_FALSE(lib.IsSupportedExt("x.pic"));
}
