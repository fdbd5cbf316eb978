#include "system/exe_overlay.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "mix_test_util.h"
#include "system/file_mix.h"

namespace pino {
namespace {

using test::Be;
using test::Le;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// A small container as the writer makes it.
std::string MakeContainer(const TempFolder& dir) {
  WriteFile(dir / "script.pnt", "script text");
  TFileMixWriter writer;
  writer.AddFile(dir / "script.pnt", "pinotaru.pnt", 1);
  EXPECT_TRUE(writer.SaveToFile(dir / "container.dat"));
  return ReadFile(dir / "container.dat");
}

std::string Trailer(uint64_t offset) { return "fMixTail" + Le(offset, 8); }

// A hand-made ELF image: header, program headers and section headers at the
// given places, the rest filled with "f" bytes so that nothing but the
// "fMix" magic can mark a container.
struct Elf {
  bool is64 = true;
  bool bigEndian = false;
  std::string bytes;

  Elf(bool is64_, bool bigEndian_, uint64_t size) : is64(is64_), bigEndian(bigEndian_), bytes(size, 'f') {
    bytes.replace(0, 64, std::string("\x7F" "ELF", 4) + static_cast<char>(is64 ? 2 : 1) +
                             static_cast<char>(bigEndian ? 2 : 1) + '\x01' + std::string(57, '\0'));
  }
  void Poke(uint64_t offset, uint64_t value, int width) {
    bytes.replace(offset, width, bigEndian ? Be(value, width) : Le(value, width));
  }
  int Word() const { return is64 ? 8 : 4; }
  void Segments(uint64_t phoff, std::initializer_list<std::pair<uint64_t, uint64_t>> segments) {
    const int entSize = is64 ? 56 : 32;
    Poke(is64 ? 0x20 : 0x1C, phoff, Word());
    Poke(is64 ? 0x36 : 0x2A, entSize, 2);
    Poke(is64 ? 0x38 : 0x2C, segments.size(), 2);
    uint64_t ph = phoff;
    for (auto [offset, size] : segments) {
      Poke(ph + (is64 ? 0x08 : 0x04), offset, Word());
      Poke(ph + (is64 ? 0x20 : 0x10), size, Word());
      ph += entSize;
    }
  }
  void Sections(uint64_t shoff, uint64_t count) {
    Poke(is64 ? 0x28 : 0x20, shoff, Word());
    Poke(is64 ? 0x3A : 0x2E, is64 ? 64 : 40, 2);
    Poke(is64 ? 0x3C : 0x30, count, 2);
  }
};

// A hand-made Windows executable: two sections whose raw data ends at 0x380,
// behind an optional header of 0xF0 bytes (a 64-bit one).
std::string MakePe(char first = 'M') {
  std::string pe(0x380, '\0');
  pe[0] = first;
  pe[1] = 'Z';
  pe.replace(0x3C, 4, Le(0x80, 4));
  pe.replace(0x80, 4, std::string("PE\0\0", 4));
  pe.replace(0x86, 2, Le(2, 2));
  pe.replace(0x94, 2, Le(0xF0, 2));
  const size_t table = 0x80 + 24 + 0xF0;
  pe.replace(table + 16, 8, Le(0x100, 4) + Le(0x200, 4));
  pe.replace(table + 40 + 16, 8, Le(0x80, 4) + Le(0x300, 4));
  pe.replace(0x200, 8, "ffffffff");  // an "f" inside the image is no container
  return pe;
}

class ExeOverlay : public ::testing::Test {
 protected:
  TempFolder dir;
  std::string container = MakeContainer(dir);

  // The overlay found in a file of these bytes, or "(none)".
  std::string OverlayOf(const std::string& bytes) {
    WriteFile(dir / "exe", bytes);
    std::string stream = "(none)";
    if (!ExtractExeOverlay(dir / "exe", stream)) {
      EXPECT_EQ(stream, "(none)");  // untouched on failure
    }
    return stream;
  }
};

TEST_F(ExeOverlay, ElfImageEndFindsTheContainer) {
  Elf elf64(true, false, 592);
  elf64.Segments(64, {{0, 300}, {300, 100}});
  elf64.Sections(400, 3);  // the section-header table ends last, at 592

  Elf elf32(false, false, 600);
  elf32.Segments(52, {{0, 200}, {100, 500}});  // the second segment ends last
  elf32.Sections(120, 2);

  Elf elf64be(true, true, 256);
  elf64be.Segments(64, {{0, 256}});

  Elf extended(true, false, 512);  // section count kept in the first section header
  extended.Segments(64, {{0, 200}});
  extended.Sections(256, 0);
  extended.Poke(256 + 0x20, 4, 8);

  struct Case {
    const char* label;
    const Elf& elf;
  } cases[] = {{"ELF64", elf64}, {"ELF32", elf32}, {"ELF64 big-endian", elf64be}, {"extended numbering", extended}};
  for (const auto& c : cases) {
    EXPECT_EQ(OverlayOf(c.elf.bytes + container), container) << c.label;
    EXPECT_EQ(OverlayOf(c.elf.bytes), "(none)") << c.label;
    EXPECT_EQ(OverlayOf(c.elf.bytes + "xyz" + container), "(none)") << c.label;
    // A trailer wins over the image end and is left out of the stream.
    EXPECT_EQ(OverlayOf(c.elf.bytes + "xyz" + container + Trailer(c.elf.bytes.size() + 3)), container) << c.label;
  }
}

TEST_F(ExeOverlay, LyingHeadersFindNothing) {
  Elf farPhoff(true, false, 256);
  farPhoff.Segments(64, {{0, 256}});
  farPhoff.Poke(0x20, 0xFFFFFFFFFFFFFF00ull, 8);

  Elf longSegment(false, false, 256);
  longSegment.Segments(52, {{0, 0xFFFFFFF0u}});

  Elf farSections(true, false, 256);
  farSections.Segments(64, {{0, 256}});
  farSections.Sections(0xFFFFFFFFFFFFFFC0ull, 1);

  std::string farPe = MakePe();
  farPe.replace(0x3C, 4, Le(0xFFFFFFF0u, 4));

  for (const std::string& bytes : {farPhoff.bytes, longSegment.bytes, farSections.bytes, farPe}) {
    EXPECT_EQ(OverlayOf(bytes + container), "(none)");
  }
  // A trailer that points nowhere useful is ignored.
  Elf elf(true, false, 256);
  elf.Segments(64, {{0, 256}});
  EXPECT_EQ(OverlayOf(elf.bytes + container + Trailer(1ull << 60)), container + Trailer(1ull << 60));
  EXPECT_EQ(OverlayOf(elf.bytes + container + Trailer(5)), container + Trailer(5));
  EXPECT_EQ(OverlayOf("plain text" + container), "(none)");
  EXPECT_EQ(OverlayOf(""), "(none)");
}

TEST_F(ExeOverlay, WindowsExecutableOverlay) {
  EXPECT_EQ(OverlayOf(MakePe() + container), container);
  EXPECT_EQ(OverlayOf(MakePe('m') + container), container);
  EXPECT_EQ(OverlayOf(MakePe()), "(none)");
  EXPECT_EQ(OverlayOf(MakePe() + "data without a container"), "(none)");
  EXPECT_EQ(OverlayOf(MakePe() + "fMi"), "(none)");
  EXPECT_EQ(OverlayOf(MakePe('X') + container), "(none)");
}

// The running test program stands in for the runtime: a stub joined with a
// container, with or without the trailer, gives the container back.
TEST_F(ExeOverlay, RunningExecutableAsStub) {
  std::string stream;
  EXPECT_FALSE(ExtractExeOverlay(kRunningExeFileName, stream));

  const std::string exe = ReadFile(kRunningExeFileName);
  ASSERT_TRUE(JoinFiles(dir / "joined", kRunningExeFileName, dir / "container.dat"));
  EXPECT_EQ(ReadFile(dir / "joined"), exe + container);
  ASSERT_TRUE(ExtractExeOverlay(dir / "joined", stream));
  EXPECT_EQ(stream, container);

  ASSERT_TRUE(JoinExeAndContainer(dir / "program", kRunningExeFileName, dir / "container.dat"));
  EXPECT_EQ(ReadFile(dir / "program"), exe + container + Trailer(exe.size()));
  struct stat st;
  ASSERT_EQ(::stat((dir / "program").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  stream.clear();
  ASSERT_TRUE(ExtractExeOverlay(dir / "program", stream));
  EXPECT_EQ(stream, container);

  // Through a reader, as the runtime does at start-up.
  WriteFile(dir / "copy.dat", stream);
  TFileMixReader reader(dir / "copy.dat");
  std::string script;
  ASSERT_TRUE(reader.GetString("pinotaru.pnt", script));
  EXPECT_EQ(script, "script text");
}

TEST_F(ExeOverlay, FailuresLeaveNoFile) {
  WriteFile(dir / "out", "old");
  EXPECT_FALSE(JoinFiles(dir / "out", dir / "container.dat", dir / "missing"));
  EXPECT_FALSE(JoinExeAndContainer(dir / "out", dir / "missing", dir / "container.dat"));
  EXPECT_FALSE(JoinExeAndContainer(dir / "out", dir / "container.dat", dir / "missing"));
  EXPECT_EQ(ReadFile(dir / "out"), "old");
  EXPECT_FALSE(JoinFiles(dir / "no/such/folder", dir / "container.dat", dir / "container.dat"));

  std::string stream;
  try {
    ExtractExeOverlay(dir / "missing", stream);
    ADD_FAILURE() << "no error";
  } catch (const EFileMix& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + dir / "missing" + "\""), std::string::npos);
  }
}

}  // namespace
}  // namespace pino
