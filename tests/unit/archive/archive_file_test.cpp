// The archive component: format detection, wrapper selection, the forwarded
// operations, packing through the file list, and progress.
#include "archive/archive_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "archive_fakes.h"

namespace pino {
namespace {

using arclib::ArcModule;
using arclib::ScopedArcRegistry;
using test::FakeArchiver;
using test::FakeLibraryLog;
using test::Message;
using test::TempFolder;

// Each case calls DetectArchiverType with its second argument true. The cases show that letter
// case is ignored, a Windows path before the name does not matter, and only the text after the
// last dot is used. So "x.tar.gz" is read as ".gz" and gives atTgz. "dir.zip/x" gives atNone
// because the dot sits in a folder part, not in the final name.
TEST(DetectArchiverType, ByExtensionInMixedCase) {
  ScopedArchiverClasses none;  // ".exe" probes nobody
  struct Case {
    const char* name;
    TArchiverType type;
  };
  const Case cases[] = {
      {"a.7Z", TArchiverType::at7z},          {"a.Z", TArchiverType::atTgz},
      {"a.gZ", TArchiverType::atTgz},          {"C:\\dir\\a.TGZ", TArchiverType::atTgz},
      {"a.Taz", TArchiverType::atTgz},         {"lib.A", TArchiverType::atTar},
      {"x.LIB", TArchiverType::atTar},         {"x.tAr", TArchiverType::atTar},
      {"x.DEB", TArchiverType::atTar},         {"x.Rpm", TArchiverType::atTar},
      {"x.CPIO", TArchiverType::atTar},        {"x.bZ2", TArchiverType::atBZ2},
      {"x.GZA", TArchiverType::atBga},         {"x.bzA", TArchiverType::atBga},
      {"x.GcA", TArchiverType::atGCA},         {"x.RAR", TArchiverType::atRar},
      {"x.Arj", TArchiverType::atArj},         {"x.JAR", TArchiverType::atZip},
      {"表.Zip", TArchiverType::atZip},        {"x.cAB", TArchiverType::atCab},
      {"/tmp/ソ.LZH", TArchiverType::atLha},   {"x.EXE", TArchiverType::atNone},
      {"x.txt", TArchiverType::atNone},        {"x", TArchiverType::atNone},
      {"dir.zip/x", TArchiverType::atNone},    {"x.tar.gz", TArchiverType::atTgz},
  };
  // The name is streamed after the assertion so that a failing case reports which input broke.
  for (const Case& c : cases) EXPECT_EQ(DetectArchiverType(c.name, true), c.type) << c.name;
}

TEST(DetectArchiverType, ProbeOrderLastAcceptanceWins) {
  // The scope gives this test its own library registry, so the TAR32.DLL module registered below
  // is the one tarDll binds to.
  ScopedArcRegistry libraries;
  int tarType = 0;
  auto tarModule = std::make_shared<ArcModule>("TAR32.DLL");
  // The lambda captures tarType by reference, so changing it later changes what the library's type
  // entry answers without registering the module again.
  tarModule->Add("TarGetArchiveType", arclib::GetArchiveTypeFn([&](std::string_view) { return tarType; }));
  libraries.registry().Register(tarModule);
  TArchiverDll tarDll("tar/tgz/taz/bz2 形式書庫", "Tar", "TAR32.DLL");

  ScopedArchiverClasses scope;
  std::vector<TArchiverType> accepting, asked;
  // check(type) builds a probe that logs it was asked and throws for atBga. It answers its own
  // type only while that type is in accepting; otherwise it answers atNone.
  auto check = [&](TArchiverType type) {
    return [&, type](const std::string&) {
      asked.push_back(type);
      // The throw checks that DetectArchiverType counts a failing probe as a rejection and goes on
      // to the next class rather than stopping.
      if (type == TArchiverType::atBga) throw EArchiver("a check that fails counts as no");
      for (TArchiverType t : accepting) {
        if (t == type) return type;
      }
      return TArchiverType::atNone;
    };
  };
  // The creators return null because detection uses only the check functions and never builds a
  // wrapper.
  auto create = [] { return std::unique_ptr<TArchiver>(); };
  for (TArchiverType t : {TArchiverType::atRar, TArchiverType::atArj, TArchiverType::atZip, TArchiverType::atBga,
                          TArchiverType::atCab, TArchiverType::atLha}) {
    scope.classes().Set(t, {create, check(t)});
  }
  // The tar probe turns the library's numeric answer into an archiver type through
  // ArchiverTypeOfTarType, as the type-mapping table at the end of this test checks.
  scope.classes().Set(TArchiverType::atTar, {create, [&](const std::string& f) {
                                               asked.push_back(TArchiverType::atTar);
                                               return ArchiverTypeOfTarType(tarDll.GetArchiveType(f));
                                             }});
  // No probe accepts and tar answers 0. The result is atNone, yet all seven probes, including the
  // throwing atBga one, were still asked.
  EXPECT_EQ(DetectArchiverType("x.exe", true), TArchiverType::atNone);
  // Tar is asked first although it was set last, so the probing order comes from the detector and
  // not from the order of the Set calls.
  EXPECT_EQ(asked, (std::vector<TArchiverType>{TArchiverType::atTar, TArchiverType::atRar, TArchiverType::atArj,
                                               TArchiverType::atZip, TArchiverType::atBga, TArchiverType::atCab,
                                               TArchiverType::atLha}));
  accepting = {TArchiverType::atZip, TArchiverType::atLha};
  // Zip and lha both accept. Lha is probed later and wins, so a later acceptance overrides an
  // earlier one.
  EXPECT_EQ(DetectArchiverType("x.exe", true), TArchiverType::atLha);
  accepting = {TArchiverType::atRar};
  tarType = 3;
  // Tar answers 3, which maps to atTgz, but rar is probed after tar and also accepts, so atRar is
  // returned.
  EXPECT_EQ(DetectArchiverType("x.exe", true), TArchiverType::atRar);  // rar comes after tar
  accepting = {};
  // With no probe accepting, tar's answer 3 stands and gives atTgz. The upper-case ".EXE" is
  // probed just like ".exe".
  EXPECT_EQ(DetectArchiverType("x.EXE", true), TArchiverType::atTgz);
  tarType = 7;
  // Tar's answer 7 maps to atBZ2.
  EXPECT_EQ(DetectArchiverType("x.exe", true), TArchiverType::atBZ2);
  // Without the extension rule every file is probed.
  EXPECT_EQ(DetectArchiverType("x.zip", false), TArchiverType::atBZ2);
  struct TarCase {
    int type;
    TArchiverType archiver;
  };
  for (TarCase c : {TarCase{0, TArchiverType::atNone}, TarCase{1, TArchiverType::atTar},
                    TarCase{2, TArchiverType::atTgz}, TarCase{5, TArchiverType::atTgz},
                    TarCase{6, TArchiverType::atBZ2}, TarCase{8, TArchiverType::atNone}}) {
    // The table shows that answers 0 and 8 map to atNone, 1 to atTar, 2 and 5 to atTgz, and 6 to
    // atBZ2.
    EXPECT_EQ(ArchiverTypeOfTarType(c.type), c.archiver) << c.type;
  }
}

// A component whose ZIP, LHA and ARJ wrappers are fakes over FAKE32.DLL
// (ARJ's library is absent).
class ArchiveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh log per test keeps the commands and owner calls of earlier tests out of the
    // expectations.
    log_ = std::make_shared<FakeLibraryLog>();
    // The module is registered as FAKE32.DLL with the prefix "Fake", which are the names
    // FakeArchiver::LoadDLL binds to.
    libraries_.registry().Register(test::MakeFakeModule("FAKE32.DLL", "Fake", log_));
    for (TArchiverType t : {TArchiverType::atZip, TArchiverType::atLha}) {
      // Zip and lha both build a FakeArchiver, so they share its static library and its static
      // LastPackOptions. The null check means neither type can be accepted by probing.
      classes_.classes().Set(t, {CreateArchiver<FakeArchiver>, nullptr});
    }
    // The creator binds a library that is not in the registry, so LoadDLL raises the
    // missing-library error from inside wrapper creation.
    classes_.classes().Set(TArchiverType::atArj, {[]() -> std::unique_ptr<TArchiver> {
                                                    TArchiverDll arj("ARJ 形式書庫", "Unarj", "UNARJ32J.DLL");
                                                    arj.LoadDLL();
                                                    return nullptr;
                                                  },
                                                  nullptr});
  }
  // FakeArchiver keeps its library in a static. Freeing it here stops a binding to this test's
  // registry and log from carrying into the next test.
  void TearDown() override { FakeArchiver::FreeDLL(); }

  ScopedArcRegistry libraries_;
  ScopedArchiverClasses classes_;
  std::shared_ptr<FakeLibraryLog> log_;
};

TEST_F(ArchiveFileTest, FileNameSelectsTheWrapper) {
  TArchiveFile arc;
  // A new component starts in auto-detect with no name and no wrapper.
  EXPECT_EQ(arc.ArchiverType(), TArchiverType::atAutoDetect);
  EXPECT_EQ(arc.FileName(), kNulText);
  EXPECT_EQ(arc.Archiver(), nullptr);
  // An unknown extension keeps the type and no wrapper; operations then fail.
  arc.SetFileName("a.txt");
  EXPECT_EQ(arc.ArchiverType(), TArchiverType::atAutoDetect);
  EXPECT_EQ(arc.FileName(), "a.txt");
  EXPECT_EQ(Message([&] { arc.Extract(0, nullptr, "out", {}); }), "書庫の形式を判別できません。");
  EXPECT_EQ(Message([&] { arc.MakeSfx(0, nullptr, "out"); }), "書庫の形式を判別できません。");

  // The upper-case ".LZH" still selects LHA and creates a wrapper.
  arc.SetFileName("a.LZH");
  EXPECT_EQ(arc.ArchiverType(), TArchiverType::atLha);
  TArchiver* lha = arc.Archiver();
  ASSERT_NE(lha, nullptr);
  // ".txt" changes nothing: the LHA wrapper stays.
  arc.SetFileName("b.txt");
  EXPECT_EQ(arc.ArchiverType(), TArchiverType::atLha);
  EXPECT_EQ(arc.Archiver(), lha);
  EXPECT_EQ(arc.FileName(), "b.txt");
  // A recognised extension of another type replaces the type and its wrapper.
  arc.SetFileName("c.zip");
  EXPECT_EQ(arc.ArchiverType(), TArchiverType::atZip);
  EXPECT_NE(arc.Archiver(), nullptr);

  // No wrapper for the type: the name is not taken.
  EXPECT_EQ(Message([&] { arc.SetFileName("d.gca"); }), "書庫の形式を特定できませんでした。");
  EXPECT_EQ(Message([&] { arc.SetArchiverType(TArchiverType::atYz1); }), "書庫の形式を特定できませんでした。");
  EXPECT_EQ(Message([&] { arc.SetFileName("d.cab"); }), "書庫の形式を特定できませんでした。");  // none registered
  // A missing library is reported when the wrapper is made.
  EXPECT_EQ(Message([&] { arc.SetFileName("d.arj"); }), "ARJ 形式書庫 を扱うには UNARJ32J.DLL が 必要です。");
  // After these four refusals the component still holds the zip type and "c.zip". A rejected name
  // or type leaves the earlier state in place.
  EXPECT_EQ(arc.ArchiverType(), TArchiverType::atZip);
  EXPECT_EQ(arc.FileName(), "c.zip");
  // Going back to atAutoDetect does not drop the wrapper that is already built.
  arc.SetArchiverType(TArchiverType::atAutoDetect);
  EXPECT_EQ(arc.ArchiverType(), TArchiverType::atAutoDetect);
  EXPECT_NE(arc.Archiver(), nullptr);
}

TEST_F(ArchiveFileTest, OutputSize) {
  TArchiveFile arc;
  // Setting a size allocates a buffer of that length whose first byte is NUL.
  arc.SetOutputSize(8192);
  EXPECT_EQ(arc.OutputSize(), 8192);
  EXPECT_EQ(arc.Output()[0], '\0');
  // Size 0 leaves an empty buffer, for which FakeArchiver::Run passes a null pointer to the
  // library.
  arc.SetOutputSize(0);
  EXPECT_EQ(arc.OutputSize(), 0);
  EXPECT_TRUE(arc.Output().empty());
}

TEST_F(ArchiveFileTest, ExtractForwardsAndKeepsTheCommandLine) {
  TArchiveFile arc;
  arc.SetFileName("C:\\a.lzh");
  arc.SetOutputSize(100);
  // The window handle 7 must reach the library unchanged, as the check on the recorded windows
  // confirms.
  EXPECT_EQ(arc.Extract(7, nullptr, "C:\\out", {std::string("表.txt")}), 0);
  ASSERT_EQ(log_->commands.size(), 1u);
  // The expected line is the command, the quoted archive, the folder with a backslash added, and
  // each quoted name followed by a blank.
  EXPECT_EQ(log_->commands[0], "x \"C:\\a.lzh\" \"C:\\out\\\" \"表.txt\" ");
  EXPECT_EQ(log_->windows[0], 7u);
  EXPECT_EQ(arc.LastCommandLine(), log_->commands[0]);
  // The fake copies "OK" and its NUL into the 100-byte buffer, so comparing three bytes checks the
  // terminator as well.
  EXPECT_EQ(arc.Output().substr(0, 3), std::string("OK\0", 3));
  // The library throws: the line it was given is still kept.
  EXPECT_EQ(Message([&] { arc.Extract(0, nullptr, "boom", {}); }), "library failed");
  // The fake throws before logging, yet LastCommandLine already holds the line. Run stores
  // CommandLine before calling the library.
  EXPECT_EQ(arc.LastCommandLine(), "x \"C:\\a.lzh\" \"boom\\\" ");
}

TEST_F(ArchiveFileTest, ProgressArrivesThroughTheOwner) {
  TArchiveFile arc;
  arc.SetFileName("a.lzh");
  std::vector<int> states;
  // The handler checks the sender, records each state, and asks to abort only on state 1.
  arc.OnProgress = [&](TArchiveFile& sender, int state, arclib::TExtractingInfo*, bool& abort) {
    EXPECT_EQ(&sender, &arc);
    states.push_back(state);
    abort = state == 1;
  };
  // Because OnProgress is set, Extract registers an owner window. The fake then posts states 0 and
  // 1 to that owner.
  arc.Extract(0, nullptr, "out", {});
  EXPECT_EQ(states, (std::vector<int>{0, 1}));
  // The answers returned to the library follow the abort flag: state 0 is answered 0 and state 1
  // is answered 1.
  EXPECT_EQ(log_->progressAnswers, (std::vector<int>{0, 1}));
  // The owner handle stays known to the component after the call, although it is unregistered from
  // the library.
  EXPECT_NE(arc.ProgressOwner(), 0u);
  EXPECT_EQ(log_->ownerCalls, 1);
  EXPECT_EQ(log_->owner, 0u);  // unregistered at the end
  // KillOwnerWindow also clears the wrapper's own owner flag, because FakeArchiver calls the base
  // method.
  EXPECT_FALSE(arc.Archiver()->HasOwnerWindow());
  // Without a handler nothing is registered.
  TArchiveFile quiet;
  quiet.SetFileName("b.lzh");
  quiet.Extract(0, nullptr, "out", {});
  // The count is still 1, so quiet, which has no handler, never called SetOwnerWindowEx.
  EXPECT_EQ(log_->ownerCalls, 1);
  EXPECT_EQ(quiet.ProgressOwner(), 0u);
}

TEST_F(ArchiveFileTest, CompressBuildsTheListFirst) {
  TempFolder tmp;
  // Each file's content is its own name. Only the names matter for the list, but the files must
  // exist to be matched.
  for (const char* name : {"a.txt", "b.txt", "c.dat"}) std::ofstream(tmp.path() + "/" + name) << name;
  TArchiveFile arc;
  arc.SetFileName("x.lzh");
  arc.SetOutputSize(64);
  // These options are set on the component to show later that Compress uses them for matching but
  // hands the wrapper different values.
  arc.Options().jx = {"b.txt"};
  arc.Options().r = 2;

  // Nothing matches: 0, the buffer emptied, the library not called.
  EXPECT_EQ(arc.Compress(0, nullptr, {std::string("none*.txt")}, tmp.path()), 0);
  // The pattern matches no file, so Compress returns 0, clears the buffer and never calls the
  // library.
  EXPECT_EQ(arc.Output()[0], '\0');
  EXPECT_TRUE(log_->commands.empty());

  // Stopped while the list is built: the cancel code, no library call.
  int reports = 0;
  // The handler expects state 2053 with "a.txt" as the source name, so the first listed file is
  // reported before the list is finished. Setting abort stops the build at once.
  arc.OnProgress = [&](TArchiveFile&, int state, arclib::TExtractingInfo* info, bool& abort) {
    EXPECT_EQ(state, 2053);
    EXPECT_STREQ(reinterpret_cast<const char*>(info->at(arclib::TExtractingInfo::kSourceName)), "a.txt");
    ++reports;
    abort = true;
  };
  // The cancelled build returns 32800 after one report, and no command reaches the library.
  EXPECT_EQ(arc.Compress(0, nullptr, {std::string("*.*")}, tmp.path()), 32800);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(log_->commands.empty());
  arc.OnProgress = nullptr;

  // The list is the only file argument; the wrapper sees no exclusions, and
  // the component's own options are untouched.
  EXPECT_EQ(arc.Compress(0, nullptr, {std::string("*.*")}, tmp.path()), 0);
  // Exactly one command shows that the cancelled and empty runs above made no library call.
  ASSERT_EQ(log_->commands.size(), 1u);
  // "b.txt" is dropped by the jx exclusion, so only "a.txt" and "c.dat" follow the archive and the
  // folder.
  EXPECT_EQ(log_->commands[0], "u \"x.lzh\" \"" + tmp.path() + "\\\" \"a.txt\" \"c.dat\" ");
  // The wrapper received jx empty and r at -1, while arc.Options() below keeps "b.txt" and 2. The
  // component hands the wrapper changed values without touching its own.
  EXPECT_TRUE(FakeArchiver::LastPackOptions().jx.empty());
  EXPECT_EQ(FakeArchiver::LastPackOptions().r, -1);
  EXPECT_EQ(arc.Options().jx, std::vector<std::string>{"b.txt"});
  EXPECT_EQ(arc.Options().r, 2);

  // Given options are used instead; the archiver's own filter takes the
  // names as they are.
  TArchiverOptions raw;
  // With the archiver's own filter the pattern is passed as written and the folder "base" is never
  // searched. The given jx also reaches the wrapper unchanged.
  raw.PackFilter = TPackFilter::pfArchiver;
  raw.jx = {"z"};
  EXPECT_EQ(arc.Compress(0, &raw, {std::string("*.*")}, "base"), 0);
  EXPECT_EQ(log_->commands.back(), "u \"x.lzh\" \"base\\\" \"*.*\" ");
  EXPECT_EQ(FakeArchiver::LastPackOptions().jx, std::vector<std::string>{"z"});

  // The wrapper throws: the command line it built is kept.
  arc.SetFileName("boom.lzh");
  // The archive name puts "boom" in the line, so the fake throws. The exception passes through
  // Compress unchanged.
  EXPECT_EQ(Message([&] { arc.Compress(0, nullptr, {std::string("a.txt")}, tmp.path()); }), "library failed");
  EXPECT_EQ(arc.LastCommandLine(), "u \"boom.lzh\" \"" + tmp.path() + "\\\" \"a.txt\" ");
}

TEST_F(ArchiveFileTest, CompressProbesAnUnknownName) {
  TArchiveFile arc;
  arc.SetFileName("new.txt");
  // A ".txt" name gives no wrapper, and this fixture registers only null checks, so nothing can
  // accept. Compress raises the same message that Extract raises for an undetected type.
  EXPECT_EQ(Message([&] { arc.Compress(0, nullptr, {std::string("a")}, ""); }), "書庫の形式を判別できません。");
}

}  // namespace
}  // namespace pino
