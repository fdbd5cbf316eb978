/*
 * Tests the packing helpers: text encryption and decryption, the entry lists that say what goes
 * into a container, and joining a runtime with a container into a stand-alone program. Encrypted
 * text must round-trip, be exactly four bytes longer, match a file made by an independent writer
 * and refuse bytes that were never encrypted. Entry lists are lines of the form "path=name=flag",
 * built from list text or from a script plus a list. The last test reuses a joined program as the
 * stub, so the old container must be dropped and only the runtime kept.
 */
#include "system/packing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "mix_test_util.h"
#include "system/exe_overlay.h"
#include "system/file_mix.h"

namespace pino {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// EXPECT_TRUE records a failure but still returns the bytes, so the checks that follow still run
// and report their own results.
std::string Encrypted(std::string_view text) {
  std::string bytes;
  EXPECT_TRUE(EncryptText(text, bytes));
  return bytes;
}

// The text tests/data/encrypted_text.py encrypts.
std::string SampleText() {
  // Multibyte characters and CRLF line ends; the text must stay identical to the one the Python
  // writer encrypts, or the comparison with its file fails.
  std::string text = "表ソ";
  for (int i = 0; i < 100; ++i) text += "チ形義ア\r\n";
  return text + "終わり";
}

TEST(EncryptedText, RoundTripsAndIsFourBytesLonger) {
  std::string big;
  // Builds a 1 MiB text of varied bytes: the loop runs until the size reaches 2^20 and resize then
  // trims it to exactly that length.
  for (size_t i = 0; big.size() < (1u << 20); ++i) big += static_cast<char>(i * 7 + (i >> 8));
  big.resize(1u << 20);
  // Cases are empty, one byte, a text with an embedded NUL (the explicit length 5 keeps the NUL
  // and what follows it), the sample and the large text.
  for (const std::string& text : {std::string(), std::string("a"), std::string("表\0ソ", 5), SampleText(), big}) {
    const std::string bytes = Encrypted(text);
    // Empty text encrypts to nothing; any other text gains four bytes, for example "a" becomes 5
    // bytes.
    EXPECT_EQ(bytes.size(), text.empty() ? 0 : text.size() + 4);
    // back starts as "old", so a match shows that DecryptText replaces the output rather than
    // appending to it.
    std::string back = "old";
    ASSERT_TRUE(DecryptText(bytes, back));
    EXPECT_EQ(back, text);
  }
  // The same text gives the same bytes every time: the key stream restarts.
  EXPECT_EQ(Encrypted(SampleText()), Encrypted(SampleText()));
}

// A file written by the independent writer in tests/data decrypts, and our
// writer gives the same bytes.
TEST(EncryptedText, ReadsTheIndependentWritersFile) {
  const std::string file = ReadFile(std::string(PINO_TEST_DATA) + "/encrypted_text.dat");
  // The size is checked first so that a wrong data file fails here, before any attempt to decrypt
  // it.
  ASSERT_EQ(file.size(), SampleText().size() + 4);
  std::string text;
  ASSERT_TRUE(DecryptText(file, text));
  EXPECT_EQ(text, SampleText());
  EXPECT_EQ(Encrypted(SampleText()), file);
}

TEST(EncryptedText, BytesThatAreNoEncryptedTextAreRefused) {
  const std::string good = Encrypted("表ソの暗号");
  std::string text = "kept";
  // Two bytes, the valid bytes less their last byte, the valid bytes plus one extra byte, and
  // plain text; each must be refused.
  for (const std::string& bytes : {std::string("ab"), good.substr(0, good.size() - 1), good + "x",
                                   std::string("plain text, never encrypted")}) {
    EXPECT_FALSE(DecryptText(bytes, text)) << bytes.size();
    // A refused decryption leaves the output text exactly as it was.
    EXPECT_EQ(text, "kept");
  }
}

TEST(EntryLists, JoiningListLinesByTheirOwnForm) {
  struct Case {
    std::string list;
    std::vector<std::string> lines;
  };
  // Lines without "=" take the last path component as the name and 0 as the flag; surrounding
  // blanks are trimmed and empty lines dropped, so an empty list gives no lines.
  const Case cases[] = {
      {"a.txt\r\nsub/b.dat", {"a.txt=a.txt=0", "sub/b.dat=b.dat=0"}},
      // Commas stand for "=".
      {"x/a.txt,NAME,1\nb.txt,B", {"x/a.txt=NAME=1", "b.txt=B"}},
      // Mixed forms, blanks and empty lines; "\" folders and 表 (trail byte 5C).
      {"  c.txt=C=1 \r\n\r\n" "表\\ソ.txt\r\n", {"c.txt=C=1", "表\\ソ.txt=ソ.txt=0"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinListEntryLines(c.list), c.lines) << c.list;
}

TEST(EntryLists, ProgramListPutsTheScriptFirstAndScramblesFilesByName) {
  // resolve prefixes "/base/", so the result shows that only the path part of each entry is
  // resolved and never the name.
  const auto resolve = [](std::string_view name) { return "/base/" + std::string(name); };
  // The script always comes first as "pinotaru.pnt" with flag 1; a bare list line here gets flag 1
  // ("pic/a.png=a.png=1"), while an explicit "=DATA=0" is kept as written.
  EXPECT_EQ(ProgramEntryLines("main.pnt", "", resolve), std::vector<std::string>{"/base/main.pnt=pinotaru.pnt=1"});
  EXPECT_EQ(ProgramEntryLines("main.pnt", "pic/a.png\r\ndata.csv=DATA=0\r\n", resolve),
            (std::vector<std::string>{"/base/main.pnt=pinotaru.pnt=1", "/base/pic/a.png=a.png=1",
                                      "/base/data.csv=DATA=0"}));
}

TEST(EntryLists, FirstUnreadableEntryNamesTheMissingPath) {
  TempFolder dir;
  WriteFile(dir / "here.txt", "x");
  // An empty result means every entry can be read; otherwise the path part of the first failing
  // entry comes back, a folder counts as unreadable, and an entry with an empty path returns its
  // whole line.
  EXPECT_EQ(FirstUnreadableEntry({dir / "here.txt=A=0"}), "");
  EXPECT_EQ(FirstUnreadableEntry({dir / "here.txt=A=0", dir / "gone.txt=B=0"}), dir / "gone.txt");
  EXPECT_EQ(FirstUnreadableEntry({dir.path() + "=F=0"}), dir.path());  // a folder
  EXPECT_EQ(FirstUnreadableEntry({"=NAME=0"}), "=NAME=0");
}

// A stand-alone program used as the stub gives its runtime only: the new
// program carries one container, the new one.
TEST(StandAlone, ProgramAsStubCarriesOnlyItsRuntime) {
  TempFolder dir;
  // The running test executable serves as the runtime; it carries no container of its own.
  const std::string runtime = ReadFile(kRunningExeFileName);
  WriteFile(dir / "script.pnt", "first");
  TFileMixWriter writer;
  writer.AddFile(dir / "script.pnt", "pinotaru.pnt", 1);
  ASSERT_TRUE(writer.SaveToFile(dir / "one.dat"));
  ASSERT_TRUE(JoinExeAndContainer(dir / "one", kRunningExeFileName, dir / "one.dat"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "one").c_str(), &st), 0);
  // The joined program must be executable: 0755 with no other mode bits set.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // ExeImageSize gives the runtime part only, so the joined program and the plain runtime report
  // the same size.
  EXPECT_EQ(ExeImageSize(dir / "one"), runtime.size());
  EXPECT_EQ(ExeImageSize(kRunningExeFileName), runtime.size());

  WriteFile(dir / "script.pnt", "second");
  ASSERT_TRUE(writer.SaveToFile(dir / "two.dat"));
  // The joined program "one" becomes the stub; its old container must not be carried into "two".
  ASSERT_TRUE(JoinExeAndContainer(dir / "two", dir / "one", dir / "two.dat"));
  const std::string two = ReadFile(dir / "two");
  // The result is the runtime, the new container and 16 further bytes; with the old container
  // still inside, the size would be larger.
  EXPECT_EQ(two.size(), runtime.size() + ReadFile(dir / "two.dat").size() + 16);
  EXPECT_EQ(two.compare(0, runtime.size(), runtime), 0);
  std::string container;
  ASSERT_TRUE(ExtractExeOverlay(dir / "two", container));
  EXPECT_EQ(container, ReadFile(dir / "two.dat"));
}

}  // namespace
}  // namespace pino
