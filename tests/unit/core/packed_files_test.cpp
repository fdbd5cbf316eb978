// Finding files through the search folders, extracting packed files, and
// program text brought in at run time (取り込む, ぴのたるする).
#include "core/packed_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/fake_event_loop.h"
#include "core/fake_services.h"
#include "core/pino.h"
#include "core/startup.h"

using namespace pino;
namespace fs = std::filesystem;

namespace {

// Gives each test a fresh folder under /tmp and restores the starting working folder before
// removing it, because some tests move the working folder inside it.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    char pattern[] = "/tmp/pino_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = fs::path(pattern);
  }
  void TearDown() override {
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  // Creates the subfolder and returns it with a trailing slash, the form the service folders are
  // set in.
  std::string Dir(const std::string& sub) const {
    fs::create_directories(dir_ / sub);
    return (dir_ / sub).string() + "/";
  }
  // Creates any parent folders, writes the bytes in binary and returns the full path.
  std::string Write(const std::string& path, const std::string& bytes) const {
    fs::create_directories((dir_ / path).parent_path());
    std::ofstream(dir_ / path, std::ios::binary) << bytes;
    return (dir_ / path).string();
  }

  fs::path dir_;

 private:
  fs::path saved_;
};

// ---------------------------------------------------------------------------
// FindFileInSearchPath

class SearchPathTest : public TempDirTest {
 protected:
  // Each search folder gets its own subfolder, the script is named inside "script", and the
  // working folder becomes "cwd".
  void SetUp() override {
    TempDirTest::SetUp();
    services.appPath = Dir("app");
    services.windowsDir = Dir("win");
    services.systemDir = Dir("sys");
    base.services = &services;
    base.baseFolder = Dir("base");
    base.fileName = Dir("script") + "main.pnt";
    fs::current_path(Dir("cwd"));
  }
  FakePinoServices services;
  TPinoBase base;
};

TEST_F(SearchPathTest, FoldersAreSearchedInOrder) {
  // Each name exists in the folders listed; the first folder of the search
  // order wins.
  struct Case {
    std::string name;
    std::vector<std::string> folders;
    std::string winner;
  } cases[] = {
      {"a.txt", {"script", "cwd"}, "cwd"},
      {"b.txt", {"script", "sys", "base"}, "base"},
      {"c.txt", {"script", "win", "app"}, "app"},
      {"d.txt", {"script", "sys", "win"}, "win"},
      {"e.txt", {"script", "sys"}, "sys"},
      {"f.txt", {"script"}, "script"},
  };
  // Reusing folders across cases is harmless because each name differs. The cases show cwd and
  // base ahead of the script's folder, app ahead of windows, windows ahead of system, and system
  // ahead of the script's folder.
  for (const Case& c : cases) {
    for (const std::string& folder : c.folders) Write(folder + "/" + c.name, "x");
    EXPECT_EQ(FindFileInSearchPath(base, c.name), (dir_ / c.winner / c.name).string()) << c.name;
  }
}

TEST_F(SearchPathTest, NamesThatAreNotSearched) {
  Write("cwd/sub/g.txt", "x");
  Write("cwd/h.txt", "x");
  fs::create_directories(dir_ / "cwd" / "folder.txt");
  // A "\" separator is accepted; the found path is "/"-separated.
  EXPECT_EQ(FindFileInSearchPath(base, "sub\\g.txt"), (dir_ / "cwd/sub/g.txt").string());
  const char* unchanged[] = {
      "C:\\h.txt",       // a drive: absolute
      "/h.txt",          // a leading separator: absolute, never joined to a folder
      "\\h.txt",
      "x:h.txt",         // any ":"
      "missing.txt",     // found nowhere
      "folder.txt",      // a folder is no file
      "",
  };
  // Names that are not searched, or are found nowhere, come back exactly as given rather than
  // empty.
  for (const char* name : unchanged) EXPECT_EQ(FindFileInSearchPath(base, name), name) << name;
}

// ---------------------------------------------------------------------------
// ExtractFromPackedFile

class PackedFileTest : public TempDirTest {
 protected:
  // The fake reader's entries use upper-case names; reader_ keeps a raw pointer so extractions can
  // be counted after base takes ownership.
  void SetUp() override {
    TempDirTest::SetUp();
    services.tempDir = Dir("tmp");
    auto reader = std::make_unique<FakeFileMixReader>();
    reader->entries["DATA.TXT"] = "data";
    reader->entries["SUB\\PIC:1.BMP"] = "pic";
    reader->entries[".."] = "up";
    reader_ = reader.get();
    base.containerReader = std::move(reader);
    base.services = &services;
    base.fileName = "pinotaru.pnt";
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  FakePinoServices services;
  TPinoBase base;
  FakeFileMixReader* reader_ = nullptr;
};

TEST_F(PackedFileTest, ExtractsEachEntryOnceUnderASafeName) {
  const std::string path = ExtractFromPackedFile(base, "data.txt");
  // The lookup ignores case, and the file is written to the temp folder under the entry's
  // upper-case name.
  EXPECT_EQ(path, services.tempDir + "DATA.TXT");
  EXPECT_EQ(Read(path), "data");
  // Asking again in another case returns the same path without a second extraction.
  EXPECT_EQ(ExtractFromPackedFile(base, "Data.Txt"), path);
  EXPECT_EQ(reader_->extracted.size(), 1u);

  // Separators and ":" cannot lead out of the temporary folder.
  const std::string pic = ExtractFromPackedFile(base, "sub\\pic:1.bmp");
  // Each "\\" and ":" becomes "__".
  EXPECT_EQ(pic, services.tempDir + "SUB__PIC__1.BMP");
  EXPECT_EQ(Read(pic), "pic");
  // extractedFiles lists each written file once, in extraction order.
  EXPECT_EQ(base.extractedFiles, (std::vector<std::string>{path, pic}));

  // A name absent from the container gives an empty path, not an error.
  EXPECT_EQ(ExtractFromPackedFile(base, "none.txt"), "");
}

TEST_F(PackedFileTest, Failures) {
  // ".." gives an empty file name, while "/" is replaced like the other separators.
  EXPECT_EQ(PackedEntryFileName(".."), "");
  EXPECT_EQ(PackedEntryFileName("A/B"), "A__B");
  EXPECT_EQ(PackedEntryFileName("\x83\x5c.TXT"), "\x83\x5c.TXT");  // ソ ends in 5C: not a separator

  const char* expected = "[エラー] pinotaru.pnt(0行目): 実行ファイルに梱包されている\"..\"の展開に失敗しました。";
  try {
    ExtractFromPackedFile(base, "..");
    ADD_FAILURE() << "no error";
  } catch (const EPino& e) {
    EXPECT_STREQ(e.what(), expected);
  }
  services.tempDir = (dir_ / "gone").string() + "/";  // the file cannot be written
  // Writing into a missing folder fails with EPino, and nothing is added to extractedFiles.
  EXPECT_THROW(ExtractFromPackedFile(base, "data.txt"), EPino);
  EXPECT_TRUE(base.extractedFiles.empty());

  base.containerReader.reset();
  // Without a container reader the result is empty.
  EXPECT_EQ(ExtractFromPackedFile(base, "data.txt"), "");
}

// ---------------------------------------------------------------------------
// 取り込む and ぴのたるする, run through the start-up road with errors ignored
// (the run goes on, エラーメッセージ keeps the last error).

class IncludeTest : public TempDirTest {
 protected:
  // The form uses the scripted dialogs and the fake loop, so start-up runs with no real window or
  // wait.
  void SetUp() override {
    TempDirTest::SetUp();
    pino.dialogs = &dialogs;
    pino.loop = &loop;
    pino.base.services = &services;
    services.appPath = Dir("app");
  }
  // Writes the script as main.pnt and creates the start-up with the program path and the script as
  // its arguments; errorMode is set to 0 after Create and before Start.
  void Run(const std::string& script) {
    const std::string path = Write("main.pnt", script);
    startup.Create({services.appPath + "pinotaru", path}, services.appPath + "pinotaru");
    pino.base.errorMode = 0;
    startup.Start();
  }
  std::string LastError() { return pino.base.Held(HeldWord::ErrorMessage)->Text(); }

  TfrmPino pino;
  ScriptedDialogHost dialogs;
  FakeEventLoop loop;
  FakePinoServices services;
  TPinoStartup startup{pino};
};

TEST_F(IncludeTest, NamesComeBackAfterAFailedInclude) {
  Write("bad.pnt", "「閉じない\n");
  Run("「bad.pnt」を取り込む。\nどこにもないへ飛ぶ\n");
  EXPECT_EQ(pino.base.fileName, (dir_ / "main.pnt").string());
  EXPECT_NE(LastError().find("[エラー] main.pnt(2行目)"), std::string::npos) << LastError();
  EXPECT_EQ(pino.base.slotCount, 1);
  EXPECT_TRUE(pino.base.args.Empty());
}

TEST_F(IncludeTest, FortyNineFilesAtMost) {
  Write("e.pnt", "");
  std::string script;
  for (int i = 0; i < 50; ++i) script += "「e.pnt」を取り込む。\n";
  Run(script);
  EXPECT_EQ(pino.base.slotCount, TPinoBase::kSourceSlots);
  EXPECT_EQ(LastError(), "[エラー] main.pnt(50行目): 『取込』命令の実行中にエラー。理由は、範囲チェックエラー");
}

TEST_F(IncludeTest, ExecutablesAreNotIncluded) {
  Write("prog", std::string("\x7f" "ELF\x02", 5) + "\n");
  // A file starting with the ELF magic bytes is not included; the error log says the file does not
  // exist.
  Run("「prog」を取り込む。\n");
  EXPECT_NE(ErrorLog().Text().find("ファイル\"" + (dir_ / "prog").string() + "\"が、ありません。"),
            std::string::npos)
      << ErrorLog().Text();
}

TEST_F(IncludeTest, RunawayRunTextEndsWithStackFull) {
  // A text that runs itself recurses until the stack is full. The error is logged, the file name
  // returns to main.pnt, and the next line still runs and shows its message.
  Run("Aは『Aを、ぴのたるする。』\nAを、ぴのたるする。\n「後」と言う。\n");
  EXPECT_NE(ErrorLog().Text().find("スタックが一杯になりました。"), std::string::npos) << ErrorLog().Text();
  EXPECT_EQ(pino.base.fileName, (dir_ / "main.pnt").string());
  ASSERT_FALSE(dialogs.Log().empty());
  EXPECT_EQ(dialogs.Log().back().message, "後");
}

}  // namespace
