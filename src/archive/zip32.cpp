/*
 * Runs ZIP work over up to three libraries held by a single TZipDll, which TZip32 keeps in a
 * function-local static and creates on LoadDLL. TZipDll looks each entry up again on every call
 * and takes it from the first loaded library in an order fixed per entry, so any mix of the three
 * can serve. TZip32 picks one of three command-line builders by operation and by which library is
 * loaded, stores the line in CommandLine, and runs it through the Zip or UnZip entry. The current
 * size of output is the buffer handed to the library.
 */
#include "archive/zip32.h"

#include <unistd.h>

#include "archive/file_list.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

// Unloading on destruction lets TZip32::FreeDLL, which only resets the owning pointer, also
// release the libraries.
TZipDll::~TZipDll() { FreeDLL(); }

// Loads only modules still missing, so a library absent earlier is tried again on every later
// call.
void TZipDll::LoadDLL() {
  if (!unzipModule_) unzipModule_ = arclib::LoadLibrary("UNZIP32.DLL");
  if (!zipModule_) zipModule_ = arclib::LoadLibrary("ZIP32J.DLL");
  if (!lmzipModule_) lmzipModule_ = arclib::LoadLibrary("LMZIP32.DLL");
}

// The two command entries are reset so that neither points into a released module.
void TZipDll::FreeDLL() {
  unzipModule_.reset();
  lmzipModule_.reset();
  zipModule_.reset();
  zipEntry_ = nullptr;
  unZipEntry_ = nullptr;
  ClearEntries();
}

template <class Fn>
const Fn* TZipDll::ModuleEntry(const arclib::ModuleHandle& module, std::string name) const {
  if (!module) return nullptr;
  if (module == lmzipModule_ && name.size() >= 3 && name[2] == 'Z') name[2] = 'z';
  const Fn* found = nullptr;
  BindDllEntry(found, module, name, false);
  return found;
}

template <class Fn>
bool TZipDll::BindFromModules(const Fn*& entry, const arclib::ModuleHandle& first,
                              const arclib::ModuleHandle& second, const arclib::ModuleHandle& third,
                              std::string_view name, bool required) {
  // Modules are tried in argument order. An empty handle, such as the nullptr passed as the third
  // library, yields nothing from ModuleEntry.
  for (const arclib::ModuleHandle* module : {&first, &second, &third}) {
    if (const Fn* found = ModuleEntry<Fn>(*module, std::string(name))) {
      entry = found;
      return true;
    }
  }
  // Reset before raising or returning, so a pointer from an earlier lookup is never left behind.
  entry = nullptr;
  if (required) throw EEntryNotFound::InAnyLibrary(name);
  return false;
}

int TZipDll::ZipCommand(uintptr_t window, const std::string& cmdLine, char* output, uint32_t size) {
  LoadDLL();
  // ZIP32J.DLL is preferred over LMZIP32.DLL, and only these two are asked. Required, so with
  // neither loaded EEntryNotFound escapes.
  BindFromModules(zipEntry_, zipModule_, lmzipModule_, nullptr, "Zip", true);
  // A zero size passes a null buffer instead of the given pointer.
  return (*zipEntry_)(window, cmdLine, size ? output : nullptr, size);
}

int TZipDll::UnZipCommand(uintptr_t window, const std::string& cmdLine, char* output, uint32_t size) {
  LoadDLL();
  BindFromModules(unZipEntry_, unzipModule_, lmzipModule_, nullptr, "UnZip", true);
  return (*unZipEntry_)(window, cmdLine, size ? output : nullptr, size);
}

int TZipDll::Command(uintptr_t, const std::string&, char*, uint32_t) { throw EEntryNotFound::InAnyLibrary("Command"); }

bool TZipDll::CheckArchive(const std::string& file, int mode) {
  LoadDLL();
  // Order here is UNZIP32.DLL, LMZIP32.DLL, ZIP32J.DLL, the same as for ExtractMem.
  BindFromModules(checkArchive_, unzipModule_, lmzipModule_, zipModule_, "UnZipCheckArchive", true);
  return (*checkArchive_)(file, mode);
}

int TZipDll::CloseArchive(uintptr_t archive) {
  LoadDLL();
  // OpenArchive, CloseArchive, FindFirst and FindNext share the order LMZIP32.DLL, ZIP32J.DLL,
  // UNZIP32.DLL. So when every loaded library has all four entries, one library opens, walks and
  // closes a handle.
  BindFromModules(closeArchive_, lmzipModule_, zipModule_, unzipModule_, "UnZipCloseArchive", true);
  return (*closeArchive_)(archive);
}

int TZipDll::ExtractMem(uintptr_t window, const std::string& cmdLine, uint8_t* buffer, uint32_t size,
                        int64_t* time, uint16_t* attributes, uint32_t* written) {
  BindFromModules(extractMem_, unzipModule_, lmzipModule_, zipModule_, "UnZipExtractMem", true);
  return (*extractMem_)(window, cmdLine, buffer, size, time, attributes, written);
}

int TZipDll::FindFirst(uintptr_t archive, const std::string& wildcard, TEntryRecord& record) {
  LoadDLL();
  BindFromModules(findFirst_, lmzipModule_, zipModule_, unzipModule_, "UnZipFindFirst", true);
  const int result = (*findFirst_)(archive, wildcard, record);
  // The record is completed only on a 0 result; otherwise it stays as the library left it.
  if (result == 0) CompleteEntryRecord(archive, record);
  return result;
}

int TZipDll::FindNext(uintptr_t archive, TEntryRecord& record) {
  BindFromModules(findNext_, lmzipModule_, zipModule_, unzipModule_, "UnZipFindNext", true);
  const int result = (*findNext_)(archive, record);
  if (result == 0) CompleteEntryRecord(archive, record);
  return result;
}

bool TZipDll::KillOwnerWindowEx(uintptr_t window) {
  // Only UNZIP32.DLL is consulted, through BindDllEntry directly rather than the module search;
  // SetOwnerWindowEx works the same way.
  BindDllEntry(killOwnerWindowEx_, unzipModule_, "UnZipKillOwnerWindowEx", true);
  return (*killOwnerWindowEx_)(window);
}

uintptr_t TZipDll::OpenArchive(uintptr_t window, const std::string& archive, uint32_t mode) {
  LoadDLL();
  BindFromModules(openArchive_, lmzipModule_, zipModule_, unzipModule_, "UnZipOpenArchive", true);
  return (*openArchive_)(window, archive, mode);
}

bool TZipDll::SetOwnerWindowEx(uintptr_t window, const arclib::ArchiverProc& proc) {
  BindDllEntry(setOwnerWindowEx_, unzipModule_, "UnZipSetOwnerWindowEx", true);
  return (*setOwnerWindowEx_)(window, proc);
}

bool TZipDll::GetWriteTimeEx(uintptr_t archive, uint64_t& fileTime) {
  // Every ZIP library spells this one with a lower-case z.
  return BindFromModules(getWriteTimeEx_, lmzipModule_, zipModule_, unzipModule_, "UnzipGetWriteTimeEx", false) &&
         (*getWriteTimeEx_)(archive, fileTime);
}

bool TZipDll::GetCreateTimeEx(uintptr_t archive, uint64_t& fileTime) {
  // Optional entry: when no library has it, the answer is false, fileTime is untouched and &&
  // skips the call.
  return BindFromModules(getCreateTimeEx_, lmzipModule_, zipModule_, unzipModule_, "UnZipGetCreateTimeEx",
                         false) &&
         (*getCreateTimeEx_)(archive, fileTime);
}

bool TZipDll::GetAccessTimeEx(uintptr_t archive, uint64_t& fileTime) {
  return BindFromModules(getAccessTimeEx_, lmzipModule_, zipModule_, unzipModule_, "UnZipGetAccessTimeEx",
                         false) &&
         (*getAccessTimeEx_)(archive, fileTime);
}

bool TZipDll::GetOriginalSizeEx(uintptr_t, int64_t&) { return false; }

bool TZipDll::GetCompressedSizeEx(uintptr_t, int64_t&) { return false; }

int TZipDll::GetArchiveType(const std::string&) { throw EEntryNotFound::InAnyLibrary("GetArchiveType"); }

// Only a leading '-' is bracketed, and later ones stay. For example "-a\b[c" becomes "[-]a/b[[]c".
std::string EscapeZipFileName(const std::string& name) {
  std::string out;
  size_t i = 0;
  if (!name.empty() && name[0] == '-') {
    out = "[-]";
    i = 1;
  }
  while (i < name.size()) {
    // Only single-byte characters are tested, so a trail byte equal to '\' or '[' inside a
    // double-byte character is copied unchanged.
    const size_t len = CharLen(name, i);
    if (len == 1 && name[i] == '\\') out += '/';
    else if (len == 1 && name[i] == '[') out += "[[]";
    else out.append(name, i, len);
    i += len;
  }
  return out;
}

namespace {

// The one binding for all TZip32 instances. It is built by the first LoadDLL, and resetting it
// unloads the libraries through the TZipDll destructor.
std::unique_ptr<TZipDll>& ZipDll() {
  static std::unique_ptr<TZipDll> dll;
  return dll;
}

}  // namespace

bool TZip32::LoadDLL() {
  // The binding is created only once. Later calls do not reload it, and a library added afterwards
  // is picked up by the binding's own per-call LoadDLL.
  if (!ZipDll()) {
    ZipDll() = std::make_unique<TZipDll>();
    ZipDll()->LoadDLL();
  }
  return true;
}

void TZip32::FreeDLL() { ZipDll().reset(); }

TZipDll* TZip32::Dll() { return ZipDll().get(); }

TCustomArchiverDll& TZip32::Library() {
  // Loading first means the dereference never meets a null binding, even after FreeDLL.
  LoadDLL();
  return *ZipDll();
}

bool TZip32::IsArchive(const std::string& file) {
  // Two stages, each catching its own exceptions. CheckArchive must accept the full path, then an
  // open must return a non-zero handle, which is closed at once. A failure in either stage gives
  // false.
  bool checked = false, opened = false;
  try {
    LoadDLL();
    checked = ZipDll()->CheckArchive(filelist::FullPathName(file), 24);
  } catch (...) {
    checked = false;
  }
  if (!checked) return false;
  try {
    LoadDLL();
    const std::string full = filelist::FullPathName(file);
    // For a file that does not exist, no open is tried and opened stays false.
    if (FileExists(full)) {
      const uintptr_t handle = ZipDll()->OpenArchive(0, full, kProbeOpenMode);
      if (handle) ZipDll()->CloseArchive(handle);
      opened = handle != 0;
    }
  } catch (...) {
    opened = false;
  }
  return opened;
}

std::string TZip32::BuildExtractCommandLine(const std::string& command, const std::string& archive,
                                            const TArchiverOptions& o, const std::string& folder,
                                            const TFileNameArgs& files, bool useResFile) const {
  TCmdOpt b;
  b.NameConverter = EscapeZipFileName;
  // c exactly 1 adds -o, n above 0 or an owner window adds --i, and x=0 adds -j. For example c=1,
  // n=0, no owner window and x=0 give -o -j before the user options, then archive, folder and
  // files.
  if (o.c == 1) b.AddText("-o");
  if (o.n > 0 || HasOwnerWindow()) b.AddText("--i");
  if (o.x == 0) b.AddText("-j");
  b.AddText(o.UserOptions);
  AddArchiveAndFolder(b, archive, folder);
  AddFileList(useResFile, files, b, o);
  return command + b.Text;
}

std::string TZip32::BuildZipCommandLine(const std::string& command, const std::string& archive,
                                        const TArchiverOptions& o, const std::string& folder,
                                        const TFileNameArgs& files, bool useResFile) const {
  TCmdOpt b;
  b.NameConverter = EscapeZipFileName;
  // a=0 gives -D, a=1 gives -S -D, and a of 2 or more gives -S alone. n above 0 adds both -q and
  // -o, at separate places in the fixed switch order.
  if (o.a > 0) b.AddText("-S");
  if (o.a < 2) b.AddText("-D");
  if (o.l > 0) b.AddText("-v");
  if (o.n > 0) b.AddText("-q");
  if (o.r > 0) b.AddText("-r");
  if (o.n > 0) b.AddText("-o");
  if (o.u > 0) b.AddText("-u");
  if (o.x == 0) b.AddText("-j");
  if (o.jc > 0) b.AddText("-FF");
  if (o.ji > 0) b.AddText("-k");
  b.AddNumSwitch("", o.jm);
  if (o.gd > 0) b.AddText("-J");
  b.AddText(o.UserOptions);
  AddArchiveAndFolder(b, archive, folder);
  AddFileList(useResFile, files, b, o);
  return command + b.Text;
}

std::string TZip32::BuildLmzipCommandLine(const std::string& command, const std::string& archive,
                                          const TArchiverOptions& o, const std::string& folder,
                                          const TFileNameArgs& files, bool useResFile) const {
  // Unlike the other two builders, no name converter is set, so names reach LMZIP32.DLL unescaped.
  // Only -o (c exactly 1) and -j (x=0) come from the options.
  TCmdOpt b;
  if (o.c == 1) b.AddText("-o");
  if (o.x == 0) b.AddText("-j");
  b.AddText(o.UserOptions);
  AddArchiveAndFolder(b, archive, folder);
  AddFileList(useResFile, files, b, o);
  return command + b.Text;
}

int TZip32::RunZip(uintptr_t window, std::string& output) {
  LoadDLL();
  // An empty string passes null and 0. A 4096-character string hands the library a 4096-byte area,
  // and the string is never resized.
  return ZipDll()->ZipCommand(window, CommandLine, output.empty() ? nullptr : output.data(),
                              static_cast<uint32_t>(output.size()));
}

int TZip32::RunUnZip(uintptr_t window, std::string& output) {
  LoadDLL();
  return ZipDll()->UnZipCommand(window, CommandLine, output.empty() ? nullptr : output.data(),
                                static_cast<uint32_t>(output.size()));
}

int TZip32::Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                    const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) {
  LoadDLL();
  // Checked here so that a missing extractor gives this message rather than the entry-not-found
  // error UnZipCommand would raise.
  if (!ZipDll()->UnzipLoaded() && !ZipDll()->LmzipLoaded()) {
    throw EArchiver("ZIP 形式書庫の解凍には UNZIP32.DLL または LMZIP32.DLL が必要です。");
  }
  CommandLine = BuildExtractCommandLine("-x", archive, options, folder, files, useResFile);
  return RunUnZip(window, output);
}

int TZip32::Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                 const std::string& baseFolder, const TFileNameArgs& files, bool useResFile, std::string& output) {
  LoadDLL();
  // ZIP32J.DLL wins when both creating libraries are loaded. The LMZIP32.DLL line drops the base
  // folder.
  if (ZipDll()->ZipLoaded()) {
    CommandLine = BuildZipCommandLine("", archive, options, baseFolder, files, useResFile);
  } else if (ZipDll()->LmzipLoaded()) {
    CommandLine = BuildLmzipCommandLine("-ru", archive, options, "", files, useResFile);
    // The archive is always made afresh.
    ::unlink(OsPath(archive).c_str());
  } else {
    throw EArchiver("ZIP 形式書庫の作成には ZIP32J.DLL または LMZIP32.DLL が必要です。");
  }
  return RunZip(window, output);
}

int TZip32::Delete(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                   const std::string&, const TFileNameArgs& files, bool useResFile, std::string& output) {
  // Uses the ZIP32J.DLL switch set with no folder. RunZip then takes Zip from ZIP32J.DLL or
  // LMZIP32.DLL.
  CommandLine = BuildZipCommandLine("-d", archive, options, "", files, useResFile);
  return RunZip(window, output);
}

int TZip32::Freshen(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                    const std::string& baseFolder, const TFileNameArgs& files, bool useResFile,
                    std::string& output) {
  // The same switch set as packing, with "-f" as the command and the base folder kept.
  CommandLine = BuildZipCommandLine("-f", archive, options, baseFolder, files, useResFile);
  return RunZip(window, output);
}

int TZip32::MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
                    const TArchiverOptions& options) {
  LoadDLL();
  // Requires ZIP32J.DLL even when LMZIP32.DLL is loaded.
  if (!ZipDll()->ZipLoaded()) throw ESfxNoRequiredFile("zip", "", "ZIP32J.DLL");
  // gw above 0 picks sfx32gui.dat, otherwise sfx16.dat. The missing-file error names Win32 or DOS
  // to match.
  const bool win32 = options.gw > 0;
  const std::string moduleName = win32 ? "sfx32gui.dat" : "sfx16.dat";
  const std::string module = FindSfxModule(moduleName);
  if (module.empty()) throw ESfxNoRequiredFile("zip", win32 ? "Win32" : "DOS", moduleName);
  const std::string program = SfxOutputName(archive, folder, ".EXE");
  JoinSfxProgram(module, archive, program);
  // Replaces CommandLine with the adjusting step, so after return it holds this line.
  CommandLine = "-A " + program;
  return RunZip(window, output);
}

int TZip32::ExtractMem(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                       const std::string& file, uint8_t* buffer, uint32_t size, uint32_t& written) {
  // An empty command with one file and never a response file. Library() loads the binding before
  // the memory extraction.
  CommandLine = BuildExtractCommandLine("", archive, options, "", {std::vector<std::string>{file}}, false);
  return RunExtractMem(Library(), window, CommandLine, buffer, size, written);
}

int TZip32::CheckArchive(const std::string& archive, int mode, int) {
  // The library's bool answer becomes 1 or 0.
  return Library().CheckArchive(archive, mode) ? 1 : 0;
}

int TZip32::SetOwnerWindow(uintptr_t window, const arclib::ArchiverProc& proc) {
  // The wrapper records window and proc even when the library refuses. Only the return value
  // reports the library's answer.
  const bool set = Library().SetOwnerWindowEx(window, proc);
  TArchiver::SetOwnerWindow(window, proc);
  return set ? 1 : 0;
}

}  // namespace pino
