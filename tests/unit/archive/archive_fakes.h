// Fakes for the archive tests: a temporary folder, a fake library that
// records its command lines, and a wrapper over it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "archive/arclib/arclib.h"

namespace pino::test {

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pino_archive_XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // The folder (ASCII, so it is the same in CP932 and UTF-8).
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What the fake library saw.
struct FakeLibraryLog {
  std::vector<std::string> commands;
  std::vector<uintptr_t> windows;
  uintptr_t owner = 0;  // the window registered with SetOwnerWindowEx
  int ownerCalls = 0;
  std::vector<int> progressAnswers;  // what the owner answered to each post
};

// A library of the common naming under prefix: its command entry records
// the line, writes "OK" into the buffer and posts two progress reports to
// the registered owner; a line holding "boom" throws.
inline std::shared_ptr<arclib::ArcModule> MakeFakeModule(const std::string& fileName, const std::string& prefix,
                                                         std::shared_ptr<FakeLibraryLog> log) {
  auto module = std::make_shared<arclib::ArcModule>(fileName);
  module->Add(prefix, arclib::CommandFn([log](uintptr_t window, std::string_view line, char* out, uint32_t size) {
                if (line.find("boom") != std::string_view::npos) throw EArchiver("library failed");
                log->commands.emplace_back(line);
                log->windows.push_back(window);
                if (out && size >= 3) std::copy_n("OK", 3, out);
                if (log->owner) {
                  arclib::TExtractingInfo info;
                  for (unsigned state : {0u, 1u}) log->progressAnswers.push_back(arclib::SendProgress(log->owner, state, &info));
                }
                return 0;
              }));
  module->Add(prefix + "SetOwnerWindowEx",
              arclib::SetOwnerWindowExFn([log](uintptr_t window, const arclib::ArchiverProc&) {
                log->owner = window;
                ++log->ownerCalls;
                return true;
              }));
  module->Add(prefix + "KillOwnerWindowEx", arclib::KillOwnerWindowExFn([log](uintptr_t) {
                log->owner = 0;
                return true;
              }));
  return module;
}

// A wrapper over the library FAKE32.DLL: Extract sends "x", Pack "u", each
// with the archive, the folder and the file list; Pack remembers the options
// it was given.
class FakeArchiver : public TArchiver {
 public:
  static std::unique_ptr<TArchiverDll>& Dll() {
    static std::unique_ptr<TArchiverDll> dll;
    return dll;
  }
  static TArchiverOptions& LastPackOptions() {
    static TArchiverOptions options;
    return options;
  }
  static bool LoadDLL() {
    if (!Dll()) {
      auto dll = std::make_unique<TArchiverDll>("FAKE 形式書庫", "Fake", "FAKE32.DLL");
      dll->LoadDLL();
      Dll() = std::move(dll);
    }
    return true;
  }
  static void FreeDLL() { Dll().reset(); }
  bool EnsureDLL() override { return LoadDLL(); }

  int Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
              const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) override {
    return Run("x", window, archive, options, folder, files, useResFile, output);
  }
  int Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
           const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) override {
    LastPackOptions() = options;
    return Run("u", window, archive, options, folder, files, useResFile, output);
  }
  int SetOwnerWindow(uintptr_t window, const arclib::ArchiverProc& proc) override {
    TArchiver::SetOwnerWindow(window, proc);
    return Dll()->SetOwnerWindowEx(window, proc);
  }
  int KillOwnerWindow(uintptr_t window) override {
    const int result = Dll()->KillOwnerWindowEx(window);
    TArchiver::KillOwnerWindow(window);
    return result;
  }

  using TArchiver::AddFileList;

 private:
  int Run(const char* command, uintptr_t window, const std::string& archive, const TArchiverOptions& options,
          const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) {
    TCmdOpt builder;
    AddArchiveAndFolder(builder, archive, folder);
    AddFileList(useResFile, files, builder, options);
    CommandLine = command + builder.Text;
    return Dll()->Command(window, CommandLine, output.empty() ? nullptr : output.data(),
                          static_cast<uint32_t>(output.size()));
  }
};

// What a call raised, or "(nothing raised)".
template <class Fn>
std::string Message(Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

}  // namespace pino::test
