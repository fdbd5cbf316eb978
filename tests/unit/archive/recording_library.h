// Recording fake libraries for the wrapper tests: every entry writes one
// line into a shared log ("<entry> <arguments>") and answers something
// fixed; a throwing variant fails every entry. The wrappers' library objects
// are process-wide, so the fixture frees them around each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive_fakes.h"
#include "archive/bga32.h"
#include "archive/cab32.h"
#include "archive/lha32.h"
#include "archive/rar32.h"
#include "archive/sevenzip32.h"
#include "archive/tar32.h"
#include "archive/zip32.h"
#include "archive_fakes.h"

namespace pino::test {

struct LibraryLog {
  std::vector<std::string> lines;
  bool checkAnswer = true;  // what CheckArchive answers
  uintptr_t openAnswer = 5;  // the handle OpenArchive gives
  int archiveType = 0;      // what GetArchiveType answers

  std::string Last() const { return lines.empty() ? std::string("(nothing)") : lines.back(); }
};

// The entries of a library of the common interface, each named prefix +
// operation (the command entry: the prefix alone).
inline std::shared_ptr<arclib::ArcModule> RecordingLibrary(const std::string& fileName, const std::string& prefix,
                                                           std::shared_ptr<LibraryLog> log) {
  auto m = std::make_shared<arclib::ArcModule>(fileName);
  auto note = [log](std::string line) { log->lines.push_back(std::move(line)); };
  m->Add(prefix, arclib::CommandFn([=](uintptr_t, std::string_view line, char* out, uint32_t size) {
           note(prefix + " " + std::string(line));
           if (out && size > 0) out[0] = '\0';
           return 0;
         }));
  m->Add(prefix + "ExtractMem",
         arclib::ExtractMemFn([=](uintptr_t, std::string_view line, uint8_t*, uint32_t size, int64_t* time,
                                  uint16_t* attributes, uint32_t* written) {
           note(prefix + "ExtractMem " + std::string(line) + (time || attributes ? " (time asked)" : ""));
           if (written) *written = size;
           return 0;
         }));
  m->Add(prefix + "CheckArchive", arclib::CheckArchiveFn([=](std::string_view file, int mode) {
           note(prefix + "CheckArchive " + std::string(file) + " " + std::to_string(mode));
           return log->checkAnswer;
         }));
  m->Add(prefix + "OpenArchive", arclib::OpenArchiveFn([=](uintptr_t window, std::string_view file, uint32_t mode) {
           note(prefix + "OpenArchive " + std::to_string(window) + " " + std::string(file) + " " +
                std::to_string(mode));
           return log->openAnswer;
         }));
  m->Add(prefix + "CloseArchive", arclib::CloseArchiveFn([=](uintptr_t handle) {
           note(prefix + "CloseArchive " + std::to_string(handle));
           return 0;
         }));
  m->Add(prefix + "FindFirst",
         arclib::FindFirstFn([=](uintptr_t, std::string_view wildcard, arclib::TEntryRecord&) {
           note(prefix + "FindFirst " + std::string(wildcard));
           return 0;
         }));
  m->Add(prefix + "FindNext", arclib::FindNextFn([=](uintptr_t, arclib::TEntryRecord&) {
           note(prefix + "FindNext");
           return -1;
         }));
  m->Add(prefix + "SetOwnerWindowEx", arclib::SetOwnerWindowExFn([=](uintptr_t window, const arclib::ArchiverProc&) {
           note(prefix + "SetOwnerWindowEx " + std::to_string(window));
           return true;
         }));
  m->Add(prefix + "KillOwnerWindowEx", arclib::KillOwnerWindowExFn([=](uintptr_t window) {
           note(prefix + "KillOwnerWindowEx " + std::to_string(window));
           return true;
         }));
  m->Add(prefix + "GetArchiveType", arclib::GetArchiveTypeFn([=](std::string_view file) {
           note(prefix + "GetArchiveType " + std::string(file));
           return log->archiveType;
         }));
  return m;
}

// A library whose every entry of the common set throws.
inline std::shared_ptr<arclib::ArcModule> ThrowingLibrary(const std::string& fileName, const std::string& prefix) {
  auto m = std::make_shared<arclib::ArcModule>(fileName);
  auto fail = [] { throw EArchiver("the library broke"); };
  m->Add(prefix + "CheckArchive", arclib::CheckArchiveFn([=](std::string_view, int) -> bool { fail(); return false; }));
  m->Add(prefix + "OpenArchive",
         arclib::OpenArchiveFn([=](uintptr_t, std::string_view, uint32_t) -> uintptr_t { fail(); return 0; }));
  m->Add(prefix + "CloseArchive", arclib::CloseArchiveFn([=](uintptr_t) -> int { fail(); return 0; }));
  m->Add(prefix + "GetArchiveType", arclib::GetArchiveTypeFn([=](std::string_view) -> int { fail(); return 0; }));
  return m;
}

inline void FreeAllWrapperLibraries() {
  TLha32::FreeDLL();
  TArj32::FreeDLL();
  TCab32::FreeDLL();
  TTar32::FreeDLL();
  TRar32::FreeDLL();
  TBGA32::FreeDLL();
  TSevenZip32::FreeDLL();
  TZip32::FreeDLL();
}

// A test with its own library registry and fresh library objects.
class WrapperTest : public ::testing::Test {
 protected:
  WrapperTest() { FreeAllWrapperLibraries(); }
  ~WrapperTest() override { FreeAllWrapperLibraries(); }

  // Registers a recording library and gives its log.
  std::shared_ptr<LibraryLog> Library(const std::string& fileName, const std::string& prefix) {
    auto log = std::make_shared<LibraryLog>();
    registry_.registry().Register(RecordingLibrary(fileName, prefix, log));
    return log;
  }

  arclib::ScopedArcRegistry registry_;
};

}  // namespace pino::test
