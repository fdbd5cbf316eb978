// The self-extracting commands of UNLHA32 ("s") and CAB32 ("-f").
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "arc_test_util.h"
#include "archive/arclib/arc_errors.h"
#include "archive/arclib/arclib.h"
#include "archive/arclib/sfx_command.h"

namespace pino::arclib {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::Shell;
using testing::TempDir;
using testing::WriteFile;

const std::string kData = std::string(PINO_TEST_DATA) + "/arclib/";

// A missing library or entry returns -1 here, without recording a failure.
int Command(const char* file, const char* prefix, const std::string& line, std::string* message = nullptr) {
  ModuleHandle m = LoadLibrary(file);
  const CommandFn* fn = m ? m->Find<CommandFn>(prefix) : nullptr;
  if (fn == nullptr) return -1;
  std::vector<char> out(4096, 'x');
  const int r = (*fn)(0, line, out.data(), static_cast<uint32_t>(out.size()));
  if (message != nullptr) *message = out.data();
  return r;
}

TEST(SfxCommand, FirstEightCharactersNeverSplitACharacter) {
  // The expected results keep whole characters and drop one that would not fit, as "a日本語日本"
  // shortened to "a日本語" shows.
  EXPECT_EQ(FirstEightCharacters("verylongname"), "verylong");
  EXPECT_EQ(FirstEightCharacters("short"), "short");
  EXPECT_EQ(FirstEightCharacters("a日本語日本"), "a日本語");
  EXPECT_EQ(FirstEightCharacters("表表表表表"), "表表表表");
  EXPECT_EQ(FirstEightCharacters("abcdefgソ"), "abcdefg");
}

TEST(SfxCommand, LhaAndCabJoinTheSelfExtractorAndTheArchive) {
  TempDir dir;
  const std::string module = dir / "sfx-module";
  WriteFile(module, "MODULE");
  // The finder returns a six-byte file, so each result must be exactly "MODULE" followed by the
  // archive's bytes.
  SetSfxProgramFinder([&] { return module; });
  const std::string lzh = ReadFile(kData + "lh5.lzh");
  WriteFile(dir / "verylongname.lzh", lzh);
  WriteFile(dir / "a日本語日本.lzh", lzh);
  std::string message;
  // Beside the archive, and into a folder given on the line.
  EXPECT_EQ(Command("UNLHA32.DLL", "Unlha", "s -+ -x1 -jso1 \"" + dir / "verylongname.lzh\"", &message), 0)
      << message;
  // Without a folder the program goes beside the archive, named by the first eight characters of
  // its name plus .exe.
  EXPECT_EQ(ReadFile(dir / "verylong.exe"), "MODULE" + lzh);
  struct stat st {};
  ASSERT_EQ(stat(testing::Os(dir / "verylong.exe").c_str(), &st), 0);
  // The joined program is made executable, mode 0755.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The folder on the line does not exist yet, so the result is kArcErrCannotWrite. Once out/
  // exists, the same line succeeds.
  EXPECT_EQ(Command("UNLHA32.DLL", "Unlha", "s -+ -jso1 \"" + dir / "a日本語日本.lzh\" \"" + dir.path() + "\\out\\\""),
            kArcErrCannotWrite);
  WriteFile(dir / "out/keep", "");
  EXPECT_EQ(Command("UNLHA32.DLL", "Unlha", "s -+ -jso1 \"" + dir / "a日本語日本.lzh\" \"" + dir.path() + "\\out\\\""), 0);
  EXPECT_EQ(ReadFile(dir / "out/a日本語.exe"), "MODULE" + lzh);

  if (testing::HaveTool("gcab")) {
    WriteFile(dir / "src/plain.txt", "plain");
    ASSERT_TRUE(Shell(dir / "src", "gcab -c -z ../verylongname.cab plain.txt"));
    // CAB's name is kept whole: verylongname.exe.
    EXPECT_EQ(Command("CAB32.DLL", "Cab", "-f \"" + dir / "verylongname.cab\"", &message), 0) << message;
    EXPECT_EQ(ReadFile(dir / "verylongname.exe"), "MODULE" + ReadFile(dir / "verylongname.cab"));
  }

  // Not an archive of the library's format, and no self-extractor.
  WriteFile(dir / "junk.lzh", "junk");
  // A file that is not an LHA archive is rejected, and no program is written.
  EXPECT_EQ(Command("UNLHA32.DLL", "Unlha", "s -+ -jso1 \"" + dir / "junk.lzh\""), kArcErrNotArcFile);
  EXPECT_FALSE(Exists(dir / "junk.exe"));
  // An empty path from the finder means no self-extractor is available: kArcErrNotSupport, with a
  // message naming pinotaru-sfx.
  SetSfxProgramFinder([] { return std::string(); });
  EXPECT_EQ(Command("UNLHA32.DLL", "Unlha", "s -+ -jso1 \"" + dir / "verylongname.lzh\"", &message),
            kArcErrNotSupport);
  EXPECT_NE(message.find("pinotaru-sfx"), std::string::npos);
  // Resets the finder so later tests do not inherit this one's program.
  SetSfxProgramFinder({});
}

}  // namespace
}  // namespace pino::arclib
