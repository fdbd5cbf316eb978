/*
 * Shared machinery behind the per-format wrappers. TLibrarySlot makes a format's library object on
 * demand and keeps it until Free. TDllArchiver forwards archive handles, owner windows and command
 * lines to whatever object Library returns. OpensAsArchive probes a file by opening and closing
 * it. The rest finds the self-extractor, names the program made from an archive and joins the two:
 * the lookup tries a test override first, then the folder of the running executable, then PATH. A
 * static initializer installs that lookup for the libraries' own self-extracting commands.
 */
#include "archive/dll_archiver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "archive/arclib/join_program.h"
#include "archive/arclib/sfx_command.h"
#include "archive/file_list.h"
#include "textdata/paths.h"

namespace pino {

TLibrarySlot::TLibrarySlot(std::string displayName, std::string prefix, std::string fileName)
    : displayName_(std::move(displayName)), prefix_(std::move(prefix)), fileName_(std::move(fileName)) {}

// dll_ is set only after LoadDLL returns, so when loading raises, the slot stays empty and the
// next Load tries again.
TArchiverDll& TLibrarySlot::Load() {
  if (!dll_) {
    auto dll = std::make_unique<TArchiverDll>(displayName_, prefix_, fileName_);
    dll->LoadDLL();
    dll_ = std::move(dll);
  }
  return *dll_;
}

int TDllArchiver::CheckArchive(const std::string& archive, int mode, int extraMode) {
  int sum = 0;
  // The checked sum raises EIntOverflow instead of wrapping; e.g. mode 1 with extraMode 2 passes
  // 3, while INT_MAX with 1 throws.
  if (__builtin_add_overflow(mode, extraMode, &sum)) throw EIntOverflow();
  return Library().CheckArchive(archive, sum) ? 1 : 0;
}

uintptr_t TDllArchiver::OpenArchive(uintptr_t window, const std::string& archive, uint32_t mode) {
  const std::string full = filelist::FullPathName(archive);
  return Library().OpenArchive(window, full, mode);
}

int TDllArchiver::CloseArchive(uintptr_t archive) { return Library().CloseArchive(archive); }

int TDllArchiver::FindFirst(uintptr_t archive, const std::string& wildcard, TEntryRecord& record) {
  return Library().FindFirst(archive, wildcard, record);
}

int TDllArchiver::FindNext(uintptr_t archive, TEntryRecord& record) { return Library().FindNext(archive, record); }

int TDllArchiver::SetOwnerWindow(uintptr_t window, const arclib::ArchiverProc& proc) {
  // The base records the window before the library is asked, so the wrapper keeps it even when the
  // library refuses and 0 is returned.
  TArchiver::SetOwnerWindow(window, proc);
  return Library().SetOwnerWindowEx(window, proc) ? 1 : 0;
}

int TDllArchiver::KillOwnerWindow(uintptr_t window) {
  // The reverse of SetOwnerWindow: the library forgets the window first, then the base.
  const bool killed = Library().KillOwnerWindowEx(window);
  TArchiver::KillOwnerWindow(window);
  return killed ? 1 : 0;
}

int TDllArchiver::RunCommand(TCustomArchiverDll& dll, uintptr_t window, const std::string& cmdLine,
                             std::string& output) {
  // An empty output string passes a null buffer and size 0. Otherwise the string's own storage is
  // the buffer the library writes into, so its length must be set before the call.
  return dll.Command(window, cmdLine, output.empty() ? nullptr : output.data(), static_cast<uint32_t>(output.size()));
}

int TDllArchiver::RunExtractMem(TCustomArchiverDll& dll, uintptr_t window, const std::string& cmdLine,
                                uint8_t* buffer, uint32_t size, uint32_t& written) {
  return dll.ExtractMem(window, cmdLine, buffer, size, nullptr, nullptr, &written);
}

bool TDllArchiver::OpensAsArchive(TArchiverDll& dll, const std::string& file, std::optional<int> checkMode) {
  try {
    const std::string full = filelist::FullPathName(file);
    // A failing CheckArchive ends the probe before any open is tried.
    if (checkMode && !dll.CheckArchive(full, *checkMode)) return false;
    const uintptr_t handle = dll.OpenArchive(0, full, kProbeOpenMode);
    // Only whether a handle came back matters, so it is closed at once.
    if (handle) dll.CloseArchive(handle);
    return handle != 0;
  } catch (...) {
    return false;
  }
}

namespace {

// An empty optional means no override, while an override holding "" makes the self-extractor
// missing.
std::optional<std::string>& SfxModuleOverride() {
  static std::optional<std::string> path;
  return path;
}

constexpr const char* kSfxProgram = "pinotaru-sfx";

bool IsExecutableFile(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string LookUpSfxProgram() {
  std::error_code ec;
  // If the running program's path cannot be read, the search goes straight to PATH.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / kSfxProgram;
    if (IsExecutableFile(beside)) return beside.string();
  }
  const char* pathVar = std::getenv("PATH");
  std::string_view dirs = pathVar ? pathVar : "";
  // Splits PATH at colons and skips empty entries instead of taking them as the current folder;
  // e.g. "/a::/b" tries /a, then /b.
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(std::string(dir)) / kSfxProgram;
      if (IsExecutableFile(candidate)) return candidate.string();
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

}  // namespace

// Our libraries' self-extracting commands find the self-extractor as the
// formats joined here do (tests replace both with ScopedSfxModule).
const bool kLibrariesFindSfx = [] {
  // The libraries' finder ignores which module they want and always asks for pinotaru-sfx.
  arclib::SetSfxProgramFinder([] { return FindSfxModule("pinotaru-sfx"); });
  return true;
}();

std::string FindSfxModule(std::string_view moduleName) {
  // Checked before the override, so even a test override never supplies the DOS module.
  if (moduleName == "sfx16.dat") return {};
  // An override wins over the look-up, even when it holds "".
  if (const std::optional<std::string>& path = SfxModuleOverride()) return *path;
  return LookUpSfxProgram();
}

// Saving the previous value lets nested scopes restore it in reverse order.
ScopedSfxModule::ScopedSfxModule(std::string osPath) : previous_(SfxModuleOverride()) {
  SfxModuleOverride() = std::move(osPath);
}

ScopedSfxModule::~ScopedSfxModule() { SfxModuleOverride() = previous_; }

std::string SfxOutputName(const std::string& archive, const std::string& folder, std::string_view ext) {
  // Example: archive "d/a.lzh" with ext ".exe" gives "d/a.exe", or "a.exe" inside the folder when
  // one is given.
  const std::string name = ChangeFileExt(archive, ext);
  if (folder.empty()) return name;
  return filelist::JoinPath(folder, FileNamePart(name));
}

void JoinSfxProgram(const std::string& moduleOsPath, const std::string& archive, const std::string& output) {
  // Every result other than Ok raises the same write failure, naming the output.
  if (arclib::JoinProgramAndArchive(moduleOsPath, OsPath(archive), OsPath(output)) != arclib::JoinResult::Ok) {
    throw EArchiver("ファイル\"" + output + "\"の、読み込みか書き込みに、失敗しました。");
  }
}

}  // namespace pino
