/*
 * Tests the fMix container: TFileMixWriter builds a file from entry lines or AddFile calls, and
 * TFileMixReader loads it and looks names up through its TFileMixHash. SplitToken cuts the
 * "path=name=flag" lines the writer parses. The Header and Entry helpers build the exact bytes the
 * tests compare. A file is an 11-byte header ("fMix", byte 1, 2-byte count, 4-byte total), then
 * one 265-byte directory entry per line (256-byte NUL-padded name, 4-byte offset, 4-byte size,
 * 1-byte flag), then the payloads. Errors arrive as EFileMix, whose CP932 messages are compared
 * byte for byte.
 */
#include "system/file_mix.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mix_test_util.h"

namespace pino {
namespace {

using test::Hex;
using test::Le;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// "…は、TFileMixHeaderでは形式が違うため読めません。" and the file I/O message,
// as CP932 bytes.
const std::string kFormatSuffix =
    "\x82\xcd\x81\x41" "TFileMixHeader"
    "\x82\xc5\x82\xcd\x8c\x60\x8e\xae\x82\xaa\x88\xe1\x82\xa4\x82\xbd\x82\xdf\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81\x42";
// Bytes put in front of the quoted path in the message for a file that cannot be read.
const std::string kIoPrefix = "\x83\x74\x83\x40\x83\x43\x83\x8b";
const std::string kIoSuffix =
    "\x82\xcc\x81\x41\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xa9\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xc9\x81\x41"
    "\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";

// resize pads short names with NULs to the fixed 256 bytes; a longer name would be cut to 256.
std::string Entry(const std::string& name, uint32_t offset, uint32_t size, uint8_t flag) {
  std::string e = name;
  e.resize(256, '\0');
  return e + Le(offset, 4) + Le(size, 4) + static_cast<char>(flag);
}

// The writer puts the whole file length in total: 561 = 11 + 2*265 + 3 + 17 for the two-entry
// case. The reader accepts 0 there, as `good` below shows.
std::string Header(uint16_t count, uint32_t total) {
  return std::string("fMix") + '\x01' + Le(count, 2) + Le(total, 4);
}

// The reader is built only for the exception its constructor may throw; a successful load gives
// "(no error)".
std::string ErrorOf(const std::string& path) {
  try {
    TFileMixReader reader(path);
  } catch (const EFileMix& e) {
    return e.what();
  }
  return "(no error)";
}

class FileMix : public ::testing::Test {
 protected:
  TempFolder dir;
  // The length argument keeps the bytes after the embedded NUL; without it the string would stop
  // at "Hello, fMix!".
  const std::string payload2 = std::string("Hello, fMix!\0tail", 17);

  // Two entries: a plain one whose name mixes a double-byte character with
  // an 'a' trail byte (ヂ, 83 61) and a full-width small letter, and a
  // scrambled one whose payload holds a NUL byte.
  std::string WriteTwoEntries() {
    WriteFile(dir / "one.txt", "abc");
    WriteFile(dir / "two.bin", payload2);
    TFileMixWriter writer;
    // AddFile returns the index of the new entry: 0 here, 1 for the next.
    EXPECT_EQ(writer.AddFile(dir / "one.txt", "\x83\x61\x82\x82.txt", 0), 0);
    EXPECT_EQ(writer.AddFile(dir / "two.bin", "data.bin", 1), 1);
    const std::string out = dir / "mix.dat";
    EXPECT_TRUE(writer.SaveToFile(out));
    return out;
  }
};

TEST_F(FileMix, WriterProducesTheLayoutByteForByte) {
  // Offsets follow the directory: 541 = 11 + 2*265, and 544 = 541 + 3. Names are stored
  // upper-cased: ".txt" becomes ".TXT" and 82 82 becomes 82 61, while the 61 trail byte after 83
  // stays as it is.
  const std::string expected = Header(2, 561) +
                               Entry("\x83\x61\x82\x61.TXT", 541, 3, 0) +
                               Entry("DATA.BIN", 544, 17, 1) +
                               "abc" +
                               // payload2 under the container key stream (tests/data/cipher_keystream.py)
                               Hex("32ea4cf0bfae4825efaf76e64d84ff720c");
  EXPECT_EQ(ReadFile(WriteTwoEntries()), expected);
}

TEST_F(FileMix, ReaderFindsEntriesUpperCasedAndUnscrambles) {
  TFileMixReader reader(WriteTwoEntries());
  // Both entries are in the hash, one per distinct upper-cased name.
  EXPECT_EQ(reader.Hash().Count(), 2);

  std::string stream = "untouched";
  // The reader upper-cases the asked name before the lookup, so any case finds the entry.
  EXPECT_TRUE(reader.GetStream("Data.Bin", stream));
  EXPECT_EQ(stream, payload2);  // whole, NUL included
  EXPECT_TRUE(reader.GetStream("\x83\x61\x82\x82.txt", stream));
  EXPECT_EQ(stream, "abc");

  stream = "untouched";
  EXPECT_FALSE(reader.GetStream("missing.txt", stream));
  // A failed lookup leaves the output string as it was.
  EXPECT_FALSE(reader.GetStream("", stream));
  EXPECT_EQ(stream, "untouched");

  std::string text;
  // GetString stops at the first NUL, unlike GetStream.
  EXPECT_TRUE(reader.GetString("data.bin", text));
  EXPECT_EQ(text, "Hello, fMix!");

  EXPECT_TRUE(reader.ExtractToFile("data.bin", dir / "out.bin"));
  EXPECT_EQ(ReadFile(dir / "out.bin"), payload2);
  EXPECT_FALSE(reader.ExtractToFile("missing", dir / "none.bin"));
  // A missing entry creates no output file.
  EXPECT_FALSE(std::filesystem::exists(dir / "none.bin"));

  // The hash itself compares exactly: callers upper-case first.
  EXPECT_NE(reader.Hash().Find("DATA.BIN"), nullptr);
  EXPECT_EQ(reader.Hash().Find("data.bin"), nullptr);

  // SaveAllToFile writes the container bytes unchanged.
  reader.SaveAllToFile(dir / "copy.dat");
  EXPECT_EQ(ReadFile(dir / "copy.dat"), ReadFile(reader.FileName()));
}

TEST_F(FileMix, LaterEntryOfTheSameNameWins) {
  WriteFile(dir / "a", "first");
  WriteFile(dir / "b", "second");
  TFileMixWriter writer;
  // SetText splits the text at CRLF into Lines; both names upper-case to SAME.TXT.
  writer.SetText(dir / "a=Same.txt=0\r\n" + dir / "b=same.TXT=1\r\n");
  ASSERT_EQ(writer.Lines.size(), 2u);
  ASSERT_TRUE(writer.SaveToFile(dir / "mix.dat"));
  // 552 bytes: two directory entries plus both payloads ("first" 5, "second" 6), although only one
  // entry can be found.
  EXPECT_EQ(ReadFile(dir / "mix.dat").size(), 11u + 2 * 265 + 5 + 6);  // both payloads written
  TFileMixReader reader(dir / "mix.dat");
  // The later entry replaced the earlier one in the hash.
  EXPECT_EQ(reader.Hash().Count(), 1);
  std::string stream;
  ASSERT_TRUE(reader.GetStream("same.txt", stream));
  EXPECT_EQ(stream, "second");
}

// Entry lines: the flag part and the name's length.
TEST_F(FileMix, EntryLineFlagsAndLongNames) {
  WriteFile(dir / "p", "payload");
  const std::string longName(300, 'x');
  struct Case {
    std::string tail;  // after "path="
    std::string name;  // stored name
    uint8_t flag;
  } cases[] = {
      {"noflag", "NOFLAG", 0},
      {"seven=7", "SEVEN", 7},
      {"word=abc", "WORD", 0},
      {"one= 1", "ONE", 1},
      {"", "", 0},
      {longName + "=0", std::string(255, 'X'), 0},
  };
  // Lines are filled directly. A missing flag, "abc" and an empty tail give 0, " 1" parses as 1,
  // and a 300-character name is cut to 255 characters and upper-cased.
  TFileMixWriter writer;
  for (const auto& c : cases) writer.Lines.push_back(dir / "p=" + c.tail);
  ASSERT_TRUE(writer.SaveToFile(dir / "mix.dat"));
  const std::string bytes = ReadFile(dir / "mix.dat");
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Entry i starts at 11 + 265*i; its flag is its last byte, at 264.
    const std::string entry = bytes.substr(11 + 265 * i, 265);
    EXPECT_EQ(entry.substr(0, 256), cases[i].name + std::string(256 - cases[i].name.size(), '\0')) << i;
    EXPECT_EQ(static_cast<uint8_t>(entry[264]), cases[i].flag) << i;
  }
  TFileMixReader reader(dir / "mix.dat");
  std::string stream;
  ASSERT_TRUE(reader.GetStream("seven", stream));
  EXPECT_EQ(stream, "payload");  // only flag 1 scrambles
  // The 255-character prefix finds the cut-down name.
  ASSERT_TRUE(reader.GetStream(longName.substr(0, 255), stream));
}

// A failed write reports false and leaves the old file as it was, with no
// temporary file left behind.
TEST_F(FileMix, WriterFailuresKeepTheOldFile) {
  WriteFile(dir / "p", "payload");
  // Flags outside a byte (256 and -1) and a source file that does not exist.
  const std::string badLines[] = {dir / "p=name=256", dir / "p=name=-1", dir / "missing=name=0"};
  for (const auto& line : badLines) {
    WriteFile(dir / "old.dat", "old");
    TFileMixWriter writer;
    // A good line comes first, so the failure happens after one entry was already taken.
    writer.Lines = {dir / "p=ok=0", line};
    EXPECT_FALSE(writer.SaveToFile(dir / "old.dat")) << line;
    EXPECT_EQ(ReadFile(dir / "old.dat"), "old") << line;
  }
  size_t files = 0;
  // Counting the folder shows that no temporary file is left.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2u);  // p and old.dat

  TFileMixWriter tooMany;
  // 65536 entries do not fit the 2-byte count (at most 65535); this is thrown as EFileMix rather
  // than returned as false.
  tooMany.Lines.assign(65536, dir / "p=x=0");
  try {
    tooMany.SaveToFile(dir / "big.dat");
    ADD_FAILURE() << "no range error";
  } catch (const EFileMix& e) {
    EXPECT_STREQ(e.what(), "\x94\xcd\x88\xcd\x83\x60\x83\x46\x83\x62\x83\x4e\x83\x47\x83\x89\x81\x5b");
  }
}

TEST_F(FileMix, JapaneseFileNamesReachTheOsAsUtf8) {
  WriteFile(dir / "p", "payload");
  TFileMixWriter writer;
  writer.AddFile(dir / "p", "p", 0);
  const std::string sjisName = dir / "\x83\x52\x83\x93\x83\x65\x83\x69.dat";  // コンテナ.dat
  ASSERT_TRUE(writer.SaveToFile(sjisName));
  // On disk the CP932 name appears in its UTF-8 form.
  EXPECT_TRUE(std::filesystem::exists(dir / "\xe3\x82\xb3\xe3\x83\xb3\xe3\x83\x86\xe3\x83\x8a.dat"));
  TFileMixReader reader(sjisName);
  // FileName keeps the CP932 name as it was given.
  EXPECT_EQ(reader.FileName(), sjisName);
}

TEST_F(FileMix, BrokenContainersFailCleanly) {
  // One entry at 276 = 11 + 265 holding 3 bytes; each case below breaks one part of this.
  const std::string good = Header(1, 0) + Entry("A", 276, 3, 0) + "abc";
  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"not a container", "MZ this is something else"},
      {"empty file", ""},
      {"header cut short", "fMix\x01"},
      {"directory cut short", good.substr(0, 200)},
      {"payload cut short", good.substr(0, good.size() - 1)},
      {"size lies", Header(1, 0) + Entry("A", 276, 0xFFFFFFFF, 0) + "abc"},
      {"offset lies", Header(1, 0) + Entry("A", 0xFFFFFFFF, 2, 0) + "abc"},
      {"count lies", Header(2000, 0) + Entry("A", 276, 3, 0) + "abc"},
  };
  for (const auto& c : cases) {
    const std::string path = dir / "broken.dat";
    WriteFile(path, c.bytes);
    // Every broken layout gives the same message: the quoted path followed by the format suffix.
    EXPECT_EQ(ErrorOf(path), "\"" + path + "\"" + kFormatSuffix) << c.label;
  }
  WriteFile(dir / "good.dat", good);
  TFileMixReader reader(dir / "good.dat");
  std::string stream;
  EXPECT_TRUE(reader.GetStream("a", stream));
  EXPECT_EQ(stream, "abc");

  // A file that cannot be opened gives the I/O message instead of the format one.
  EXPECT_EQ(ErrorOf(dir / "absent.dat"), kIoPrefix + "\"" + dir / "absent.dat" + "\"" + kIoSuffix);
}

TEST(FileMixHash, BucketsAndReplacement) {
  auto node = [](std::string name, uint32_t offset) {
    auto n = std::make_unique<TFileMixHashNode>();
    n->Name = std::move(name);
    n->Offset = offset;
    return n;
  };
  TFileMixHash hash;
  // Add refuses null with -1; otherwise it returns the count after adding.
  EXPECT_EQ(hash.Add(nullptr), -1);
  EXPECT_EQ(hash.Add(node("AB", 1)), 1);
  EXPECT_EQ(hash.Add(node("BA", 2)), 2);  // same byte sum, same bucket
  // A node with the same name replaces the old one, so the count stays 2.
  EXPECT_EQ(hash.Add(node("AB", 3)), 2);  // replaces
  EXPECT_EQ(hash.Find("AB")->Offset, 3u);
  EXPECT_EQ(hash.Find("BA")->Offset, 2u);
  // Lookup compares bytes exactly; lower case does not match.
  EXPECT_EQ(hash.Find("ab"), nullptr);
  EXPECT_EQ(hash.Find(""), nullptr);
  hash.Clear();
  EXPECT_EQ(hash.Count(), 0);
  EXPECT_EQ(hash.Find("AB"), nullptr);
}

// SplitToken returns the text before the delimiter and leaves the rest after it in source. With no
// match, or an empty delimiter, the whole source is the token and the rest is empty. A lead byte
// such as 83 makes its trail byte 5C part of the character, so only the following backslash
// splits.
TEST(SplitToken, CutsAtTheFirstDelimiterOutsideDoubleByteCharacters) {
  struct Case {
    std::string source, delimiter, token, rest;
  } cases[] = {
      {"a=b=c", "=", "a", "b=c"},
      {"abc", "=", "abc", ""},
      {"=x", "=", "", "x"},
      {"\x83\x5c\\x", "\\", "\x83\x5c", "x"},  // ソ ends in 5C, the backslash after it splits
      {"ab::cd", "::", "ab", "cd"},
      {std::string("ab\0=c", 5), "=", std::string("ab\0=c", 5), ""},  // the search stops at NUL
      {"a=b", "", "a=b", ""},
  };
  for (const auto& c : cases) {
    std::string source = c.source;
    EXPECT_EQ(SplitToken(c.delimiter, source), c.token) << c.source;
    EXPECT_EQ(source, c.rest) << c.source;
  }
}

}  // namespace
}  // namespace pino
