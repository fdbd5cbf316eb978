// The library registry, the byte records and the progress owners.
#include "archive/arclib/arclib.h"

#include <gtest/gtest.h>

namespace pino::arclib {
namespace {

// Lookups ignore ASCII case and run the factory once. The second load returns the same handle, and
// Remove matches a differently cased name too.
TEST(ArcRegistry, LoadsByFileNameWithoutAsciiCaseAndOnce) {
  ScopedArcRegistry scope;
  int made = 0;
  scope.registry().Register("7-zip32.dll", [&] {
    ++made;
    return std::make_shared<ArcModule>("7-zip32.dll");
  });
  const ModuleHandle first = LoadLibrary("7-ZIP32.DLL");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadLibrary("7-Zip32.Dll"), first);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(LoadLibrary("UNLHA32.DLL"), nullptr);
  scope.registry().Remove("7-zip32.DLL");
  EXPECT_EQ(LoadLibrary("7-zip32.dll"), nullptr);
}

// An inner scope hides the outer registrations until it ends.
TEST(ArcRegistry, ScopesNestAndRestore) {
  ScopedArcRegistry outer;
  outer.registry().Register(std::make_shared<ArcModule>("A.DLL"));
  {
    ScopedArcRegistry inner;
    EXPECT_EQ(LoadLibrary("A.DLL"), nullptr);
  }
  EXPECT_NE(LoadLibrary("A.DLL"), nullptr);
}

// Find needs the exact, case-sensitive name and the function type the entry was added with.
TEST(ArcModule, EntriesByExactNameAndShape) {
  ArcModule module("UNZIP32.DLL");
  module.Add("UnzipGetWriteTimeEx", GetTimeExFn([](uintptr_t, uint64_t& t) {
               t = 7;
               return true;
             }));
  EXPECT_NE(module.Find<GetTimeExFn>("UnzipGetWriteTimeEx"), nullptr);
  EXPECT_EQ(module.Find<GetTimeExFn>("UnZipGetWriteTimeEx"), nullptr);  // case counts
  EXPECT_EQ(module.Find<GetSizeExFn>("UnzipGetWriteTimeEx"), nullptr);  // another shape
}

TEST(ArcRecords, TextFieldsCutAtCharacterBoundaries) {
  uint8_t field[6] = {9, 9, 9, 9, 9, 9};
  // The field keeps size−1 bytes for text before the NUL. A second 表 would need bytes 2–3, so it
  // is dropped whole rather than split.
  PutText(field, 4, "\x95\x5C\x95\x5C");  // 表表: only one fits before the NUL
  EXPECT_EQ(GetText(field, 4), "\x95\x5C");
  EXPECT_EQ(field[2], 0);
  // A 6-byte field keeps 5 single-byte characters.
  PutText(field, 6, "abcdefgh");
  EXPECT_EQ(GetText(field, 6), "abcde");
  TExtractingInfo info;
  PutText(info.at(TExtractingInfo::kSourceName), TExtractingInfo::kSourceNameSize, std::string(600, 'x'));
  // Text is capped at 512 bytes here, and the byte at kDestName stays 0.
  EXPECT_EQ(GetText(info.at(TExtractingInfo::kSourceName), TExtractingInfo::kSourceNameSize).size(), 512u);
  EXPECT_EQ(info.bytes[TExtractingInfo::kDestName], 0);
}

TEST(ProgressOwners, DeliverToTheOwnerUntilUnregistered) {
  std::vector<unsigned> states;
  // The handler's return becomes SendProgress's result: 1 for state 2, else 0.
  const uintptr_t owner = RegisterProgressOwner([&](unsigned state, TExtractingInfo*) {
    states.push_back(state);
    return state == 2 ? 1 : 0;
  });
  EXPECT_NE(owner, 0u);
  EXPECT_EQ(SendProgress(owner, 1, nullptr), 0);
  EXPECT_EQ(SendProgress(owner, 2, nullptr), 1);
  UnregisterProgressOwner(owner);
  // Once unregistered, the owner's handler is not called and SendProgress returns 0.
  EXPECT_EQ(SendProgress(owner, 2, nullptr), 0);
  EXPECT_EQ(states, (std::vector<unsigned>{1, 2}));
}

}  // namespace
}  // namespace pino::arclib
