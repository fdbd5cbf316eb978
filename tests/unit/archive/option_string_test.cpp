/*
 * Checks two parts of option handling. ParseArchiverOptions reads blank-separated "-name<digit>"
 * tokens into the one-digit switches of TArchiverOptions, and SetSwitches prints back every switch
 * that is not -1, so each case compares one string. MoveFileReplacing runs in a per-process
 * temporary folder, with ScopedRenameForMove swapping in a rename that fails with EXDEV for its
 * scope to force the copying path.
 */
#include "archive/option_string.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace pino {
namespace {

// The switches a case reads back, as "name=value" for every switch set.
std::string SetSwitches(const TArchiverOptions& o) {
  // The output follows this table, not the text: "-a1 -r2 -x1 -l1 -jp1 -o2 -ji0" prints as "a=1
  // l=1 o=2 r=2 x=1 ji=0 jp=1".
  const std::pair<const char*, int8_t> all[] = {
      {"a", o.a},   {"c", o.c},   {"l", o.l},   {"m", o.m},   {"o", o.o},     {"r", o.r},     {"x", o.x},
      {"ji", o.ji}, {"jp", o.jp}, {"jse", o.jse}, {"jso", o.jso}, {"jyo", o.jyo}, {"gw", o.gw}, {"gu", o.gu}};
  std::string out;
  for (const auto& [name, value] : all) {
    // -1 means unset; 0 is a real value and is printed.
    if (value == -1) continue;
    if (!out.empty()) out += ' ';
    out += std::string(name) + "=" + std::to_string(value);
  }
  return out;
}

TEST(ParseArchiverOptions, ReadsOneDigitSwitchesByExactName) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"-a1 -r2 -x1 -l1 -jp1 -o2 -ji0", "a=1 l=1 o=2 r=2 x=1 ji=0 jp=1"},
      {"-a1 -r2 -x1 -jp1 -c0 -m1", "a=1 c=0 m=1 r=2 x=1 jp=1"},
      // gx is no switch: only the known ones count.
      {"-x1 -r2 -gx0 -gw4", "r=2 x=1 gw=4"},
      // r1 is no switch; a capital letter names none either.
      {"-r12", ""},
      {"-A1 -a2", "a=2"},
      // Tabs trimmed from a token, doubled blanks give empty tokens.
      {"\t-a1\t  -x1  \t", "a=1 x=1"},
      // A switch without a digit, a lone "-", and a name without a "-".
      {"-jse -jso1 - gu3 --a1", "jso=1 gu=3"},
      {"-jyo1 -jse0", "jse=0 jyo=1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    TArchiverOptions options;
    ParseArchiverOptions(options, c.text);
    EXPECT_EQ(SetSwitches(options), c.expected) << c.text;
  }
}

TEST(ParseArchiverOptions, KeepsSwitchesTheTextDoesNotName) {
  TArchiverOptions options;
  options.jse = 1;
  options.w = "tmp";
  // Only switches named in the text are written: jse stays 1, and -w1 leaves the text option w as
  // it was.
  ParseArchiverOptions(options, "-a1 -w1");
  EXPECT_EQ(options.jse, 1);
  EXPECT_EQ(options.a, 1);
  EXPECT_EQ(options.w, "tmp");
}

class MoveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps folders of parallel test runs apart; TearDown removes the folder again.
    dir_ = std::filesystem::temp_directory_path() / ("pino_move_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes, mode_t mode) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TEST_F(MoveFileTest, CopiesAcrossFileSystemsKeepingTheMode) {
  // The explicit length 6 keeps the embedded NUL byte, which a plain literal would cut off.
  const std::string from = Write("prog.exe", std::string("\x7f" "ELF\0x", 6), 0755);
  const std::string to = Write("target.exe", "old", 0644);
  int renames = 0;
  // Every call fails with EXDEV. One call in all shows the mover copies after the first failure
  // instead of retrying the rename.
  ScopedRenameForMove crossDevice([&](const char*, const char*) {
    ++renames;
    errno = EXDEV;
    return -1;
  });
  ASSERT_TRUE(MoveFileReplacing(from, to));
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(Read(to), std::string("\x7f" "ELF\0x", 6));
  struct stat st {};
  ASSERT_EQ(::stat(to.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_FALSE(std::filesystem::exists(from));
  // Nothing but the target is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(MoveFileTest, OtherFailuresLeaveBothFiles) {
  const std::string from = Write("prog.exe", "new", 0755);
  const std::string missing = (dir_ / "no" / "target.exe").string();
  // The target's folder is missing, so the move fails and the source stays. With EXDEV forced
  // below, the copy fails too and the source is still whole.
  EXPECT_FALSE(MoveFileReplacing(from, missing));
  EXPECT_EQ(Read(from), "new");
  ScopedRenameForMove crossDevice([](const char*, const char*) {
    errno = EXDEV;
    return -1;
  });
  EXPECT_FALSE(MoveFileReplacing(from, missing));
  EXPECT_EQ(Read(from), "new");
}

}  // namespace
}  // namespace pino
