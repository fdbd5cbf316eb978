// The library binding over fake libraries: loading, entry look-up, the
// calling shapes and the completion of entry records.
#include "archive/archiver_dll.h"

#include <gtest/gtest.h>

#include "archive/archiver.h"

namespace pino {
namespace {

using arclib::ArcModule;
using arclib::ScopedArcRegistry;

// Only EArchiver is caught, so any other exception fails the test instead of becoming the compared
// text.
template <class Fn>
std::string Message(Fn fn) {
  try {
    fn();
  } catch (const EArchiver& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// DOS date 2024-01-15 and time 13:45:30.
constexpr uint16_t kDosDate = (44 << 9) | (1 << 5) | 15;
// The year field 44 counts from 1980, giving 2024. The seconds field holds 15 because DOS time
// keeps seconds in two-second steps: 15 × 2 = 30.
constexpr uint16_t kDosTime = (13 << 11) | (45 << 5) | 15;
// 2024-01-15 00:00 UTC is 1705276800 s after 1970; 1970 is 11644473600 s
// after 1601; plus 13:45:30 (49530 s); in 100 ns units.
constexpr uint64_t kFileTime = (1705276800ULL + 49530 + 11644473600ULL) * 10000000ULL;

TEST(ArchiverDll, MissingLibraryAndMissingEntry) {
  ScopedArcRegistry scope;
  TArchiverDll lha("LHA 形式書庫", "Unlha", "UNLHA32.DLL");
  // The library is not registered, so LoadDLL raises a message built from the description and the
  // library file name.
  EXPECT_EQ(Message([&] { lha.LoadDLL(); }), "LHA 形式書庫 を扱うには UNLHA32.DLL が 必要です。");
  // Command loads the library on demand and so raises the same missing-library message.
  EXPECT_EQ(Message([&] { lha.Command(0, "x", nullptr, 0); }), "LHA 形式書庫 を扱うには UNLHA32.DLL が 必要です。");

  // The library file name is found without case; entry names need theirs.
  auto module = std::make_shared<ArcModule>("unlha32.dll");
  // The module's file name is lower case and its entry is registered with a lower-case "u". The
  // library is found, but the lookup for "UnlhaOpenArchive" fails because entry names are
  // case-sensitive.
  module->Add("unlhaOpenArchive", arclib::OpenArchiveFn([](uintptr_t, std::string_view, uint32_t) { return 1; }));
  scope.registry().Register(module);
  EXPECT_EQ(Message([&] { lha.OpenArchive(0, "a.lzh", 0); }),
            "unlha32.dll に UnlhaOpenArchive のエントリが見つかりません。");
  // Command looks up the bare prefix "Unlha" as its entry name. The message uses the registered
  // module's own spelling of the file name.
  EXPECT_EQ(Message([&] { lha.Command(0, "x", nullptr, 0); }), "unlha32.dll に Unlha のエントリが見つかりません。");
  // An Ex getter that is missing is no error, only false.
  uint64_t time = 0;
  // Although the library has no GetWriteTimeEx entry, the call returns false instead of raising.
  EXPECT_FALSE(lha.GetWriteTimeEx(1, time));
}

TEST(ArchiverDll, CommandPassesBufferSizeZeroWithoutABuffer) {
  ScopedArcRegistry scope;
  auto module = std::make_shared<ArcModule>("CAB32.DLL");
  std::vector<std::pair<std::string, uint32_t>> seen;
  module->Add("Cab", arclib::CommandFn([&](uintptr_t, std::string_view line, char*, uint32_t size) {
                seen.emplace_back(line, size);
                return 3;
              }));
  scope.registry().Register(module);
  TArchiverDll cab("CAB 形式書庫", "Cab", "CAB32.DLL");
  char buffer[100];
  // With a null buffer the library is given size 0, whatever size the caller passed.
  EXPECT_EQ(cab.Command(0, "-x a.cab", nullptr, 100), 3);
  EXPECT_EQ(cab.Command(0, "-x b.cab", buffer, 100), 3);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, uint32_t>>{{"-x a.cab", 0}, {"-x b.cab", 100}}));
}

TEST(ArchiverDll, FindFirstCompletesTheRecord) {
  ScopedArcRegistry scope;
  // fill writes the 32-bit sizes, with the compressed size half the original, plus the DOS date
  // and time and the name.
  auto fill = [](arclib::TEntryRecord& r, uint32_t size) {
    arclib::PutU32(r.at(arclib::TEntryRecord::kOriginalSize), size);
    arclib::PutU32(r.at(arclib::TEntryRecord::kCompressedSize), size / 2);
    arclib::PutU16(r.at(arclib::TEntryRecord::kDate), kDosDate);
    arclib::PutU16(r.at(arclib::TEntryRecord::kTime), kDosTime);
    arclib::PutText(r.at(arclib::TEntryRecord::kFileName), arclib::TEntryRecord::kFileNameSize, "表\\a.txt");
  };
  // A library without the Ex getters.
  auto plain = std::make_shared<ArcModule>("UNRAR32.DLL");
  plain->Add("UnrarFindFirst", arclib::FindFirstFn([&](uintptr_t, std::string_view, arclib::TEntryRecord& r) {
               // 0xFFFFFFF0 is chosen above the signed 32-bit range, so widening it with a sign
               // would show up as a wrong 64-bit size.
               fill(r, 0xFFFFFFF0u);
               return 0;
             }));
  plain->Add("UnrarFindNext", arclib::FindNextFn([](uintptr_t, arclib::TEntryRecord&) { return -1; }));
  scope.registry().Register(plain);
  TArchiverDll rar("RAR 形式書庫", "Unrar", "UNRAR32.DLL");
  arclib::TEntryRecord record;
  // With no Ex getters, FindFirst derives all three 64-bit times from the DOS date and time, and
  // copies the 32-bit sizes into the 64-bit fields.
  ASSERT_EQ(rar.FindFirst(1, "*", record), 0);
  for (size_t at : {arclib::TEntryRecord::kWriteTime, arclib::TEntryRecord::kAccessTime,
                    arclib::TEntryRecord::kCreateTime}) {
    EXPECT_EQ(arclib::GetU64(record.at(at)), kFileTime) << at;
  }
  // The size comes out as 0xFFFFFFF0, not negative, so the widening is unsigned. The compressed
  // size is 0xFFFFFFF0 / 2 = 0x7FFFFFF8.
  EXPECT_EQ(arclib::GetU64(record.at(arclib::TEntryRecord::kOriginalSize64)), 0xFFFFFFF0u);
  EXPECT_EQ(arclib::GetU64(record.at(arclib::TEntryRecord::kCompressedSize64)), 0x7FFFFFF8u);
  EXPECT_EQ(arclib::GetText(record.at(arclib::TEntryRecord::kFileName), arclib::TEntryRecord::kFileNameSize),
            "表\\a.txt");
  // No entry found: the record is left as the library left it.
  arclib::TEntryRecord untouched;
  // FindNext returns -1 and the completion step is skipped, so the fresh record's write time stays
  // 0.
  EXPECT_EQ(rar.FindNext(1, untouched), -1);
  EXPECT_EQ(arclib::GetU64(untouched.at(arclib::TEntryRecord::kWriteTime)), 0u);

  // A library with them: its answers win, 64-bit sizes included; a getter
  // that answers false falls back.
  auto full = std::make_shared<ArcModule>("7-zip32.dll");
  full->Add("SevenZipFindFirst", arclib::FindFirstFn([&](uintptr_t, std::string_view, arclib::TEntryRecord& r) {
              fill(r, 10);
              return 0;
            }));
  full->Add("SevenZipGetWriteTimeEx", arclib::GetTimeExFn([](uintptr_t, uint64_t& t) {
              t = 1234;
              return true;
            }));
  // This getter answers false and no create-time getter is registered, so both of those times fall
  // back to the DOS value.
  full->Add("SevenZipGetAccessTimeEx", arclib::GetTimeExFn([](uintptr_t, uint64_t&) { return false; }));
  full->Add("SevenZipGetOriginalSizeEx", arclib::GetSizeExFn([](uintptr_t, int64_t& s) {
              s = 5LL << 32;
              return true;
            }));
  full->Add("SevenZipGetCompressedSizeEx", arclib::GetSizeExFn([](uintptr_t, int64_t& s) {
              s = (3LL << 32) + 1;
              return true;
            }));
  scope.registry().Register(full);
  // The prefix "SevenZip" is what the entries above are named after, so the binding finds them.
  TArchiverDll sevenZip("7z 形式書庫", "SevenZip", "7-zip32.dll");
  ASSERT_EQ(sevenZip.FindFirst(1, "*", record), 0);
  EXPECT_EQ(arclib::GetU64(record.at(arclib::TEntryRecord::kWriteTime)), 1234u);
  EXPECT_EQ(arclib::GetU64(record.at(arclib::TEntryRecord::kAccessTime)), kFileTime);
  EXPECT_EQ(arclib::GetU64(record.at(arclib::TEntryRecord::kCreateTime)), kFileTime);
  // The Ex sizes replace the 32-bit ones, keeping the high halves: 5 << 32 and (3 << 32) + 1.
  EXPECT_EQ(arclib::GetU64(record.at(arclib::TEntryRecord::kOriginalSize64)), 5ULL << 32);
  EXPECT_EQ(arclib::GetU64(record.at(arclib::TEntryRecord::kCompressedSize64)), (3ULL << 32) + 1);
}

TEST(ArchiverDll, FreeDllForgetsTheLibrary) {
  ScopedArcRegistry scope;
  int calls = 0;
  auto make = [&](int answer) {
    auto m = std::make_shared<ArcModule>("TAR32.DLL");
    // calls is captured by reference so both modules share one counter; answer is copied so each
    // module keeps its own reply.
    m->Add("TarGetArchiveType", arclib::GetArchiveTypeFn([&calls, answer](std::string_view) {
             ++calls;
             return answer;
           }));
    return m;
  };
  scope.registry().Register(make(1));
  TArchiverDll tar("tar/tgz/taz/bz2 形式書庫", "Tar", "TAR32.DLL");
  EXPECT_EQ(tar.GetArchiveType("a.tar"), 1);
  // The second module reuses the same file name but answers 6, which shows whether the binding
  // looks the library up again.
  scope.registry().Register(make(6));
  // The answer is still 1 because the binding keeps its handle and its cached entry from the first
  // load.
  EXPECT_EQ(tar.GetArchiveType("a.tar"), 1);  // loaded once, entry cached
  // FreeDLL drops the handle and the cached entry, so the next call loads again and now finds the
  // module answering 6.
  tar.FreeDLL();
  EXPECT_EQ(tar.Handle(), nullptr);
  EXPECT_EQ(tar.GetArchiveType("a.tar"), 6);
  // The total of 3 is two calls to the first module and one to the second.
  EXPECT_EQ(calls, 3);
}

TEST(ArchiverDll, DosDateTimes) {
  EXPECT_EQ(DosDateTimeToFileTime(kDosDate, kDosTime), kFileTime);
  // 1980-01-01 00:00:00 is 315532800 s after 1970.
  EXPECT_EQ(DosDateTimeToFileTime((1 << 5) | 1, 0), (315532800ULL + 11644473600ULL) * 10000000ULL);
  // Invalid fields give 0 instead of a time rolled over into the next month or day.
  EXPECT_EQ(DosDateTimeToFileTime(0, 0), 0u);                                    // month 0
  EXPECT_EQ(DosDateTimeToFileTime((44 << 9) | (2 << 5) | 30, 0), 0u);            // 2024-02-30
  EXPECT_EQ(DosDateTimeToFileTime(kDosDate, (24 << 11)), 0u);                    // 24:00
}

TEST(Archiver, BaseOperations) {
  // Bare overrides only Extract, so every other call reaches TArchiver's defaults.
  struct Bare : TArchiver {
    int Extract(uintptr_t, const std::string&, const TArchiverOptions&, const std::string&, const TFileNameArgs&,
                bool, std::string&) override {
      return 0;
    }
  } bare;
  TArchiverOptions options;
  std::string out;
  uint32_t written = 0;
  arclib::TEntryRecord record;
  // The base EnsureDLL raises the abstract-method error for LoadDLL, so each wrapper must supply
  // its own loading.
  EXPECT_EQ(Message([&] { bare.EnsureDLL(); }), "Abstract method 'TArchiver.LoadDLL' was called");
  EXPECT_EQ(Message([&] { TArchiver::FreeDLL(); }), "Abstract method 'TArchiver.FreeDLL' was called");
  // Each unsupported write operation raises its own message instead of returning an error code.
  EXPECT_EQ(Message([&] { bare.Pack(0, "a", options, "", {}, false, out); }),
            "この形式では書庫ファイルの作成をサポートしておりません。");
  EXPECT_EQ(Message([&] { bare.Delete(0, "a", options, "", {}, false, out); }),
            "この形式の書庫ではファイルの削除をサポートしておりません。");
  EXPECT_EQ(Message([&] { bare.Freshen(0, "a", options, "", {}, false, out); }),
            "この形式の書庫では書庫の更新をサポートしておりません。");
  EXPECT_EQ(Message([&] { bare.MakeSfx(0, "a", out, "", options); }),
            "この形式では自己解凍書庫の作成をサポートしておりません。");
  EXPECT_EQ(Message([&] { bare.ExtractMem(0, "a", options, "f", nullptr, 0, written); }),
            "この形式ではメモリへの展開をサポートしておりません。");
  EXPECT_EQ(Message([&] { bare.CheckArchive("a", 0, 0); }), "この形式では書庫チェック機能をサポートしておりません。");
  // The listing calls answer neutral values (0, -1, 0) without raising, so a caller can try them
  // on any wrapper.
  EXPECT_EQ(bare.OpenArchive(0, "a", 0), 0u);
  EXPECT_EQ(bare.FindFirst(1, "*", record), -1);
  EXPECT_EQ(bare.FindNext(1, record), -1);
  EXPECT_EQ(bare.CloseArchive(1), 0);
  // The base owner methods only record and clear the owner, which is why FakeArchiver calls them
  // around its library calls.
  EXPECT_EQ(bare.SetOwnerWindow(42, nullptr), 0);
  EXPECT_TRUE(bare.HasOwnerWindow());
  EXPECT_EQ(bare.KillOwnerWindow(42), 0);
  EXPECT_FALSE(bare.HasOwnerWindow());
}

TEST(ArchiverExceptions, SfxMessage) {
  // The message is built from all three arguments, and RequiredFile returns the third.
  const ESfxNoRequiredFile e("zip", "Win32", "sfx32gui.dat");
  EXPECT_EQ(std::string(e.what()), "zip 書庫からのWin32自己解凍書庫の作成には 'sfx32gui.dat' ファイルが必要です。");
  EXPECT_EQ(e.RequiredFile(), "sfx32gui.dat");
}

}  // namespace
}  // namespace pino
