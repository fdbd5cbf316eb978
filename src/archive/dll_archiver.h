// What the per-format wrappers share: a format's one library object, the
// run of a command line through it, the archive-handle operations, and the
// self-extracting programs made by joining our self-extractor with an
// archive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "archive/archiver.h"

namespace pino {

// A builder's precondition that the caller did not meet.
class EAssertionFailed : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// An integer sum that does not fit.
class EIntOverflow : public std::overflow_error {
 public:
  EIntOverflow() : std::overflow_error("Arithmetic overflow") {}
};

// A format's library object: made and loaded on the first Load, shared by
// every wrapper of the format until Free.
class TLibrarySlot {
 public:
  TLibrarySlot(std::string displayName, std::string prefix, std::string fileName);
  // The object, made and loaded when there is none; ENoArchiverDLL when the
  // library is absent (and the slot stays empty).
  TArchiverDll& Load();
  void Free() { dll_.reset(); }
  // The object, or null before the first Load.
  TArchiverDll* Get() const { return dll_.get(); }

 private:
  std::string displayName_, prefix_, fileName_;
  std::unique_ptr<TArchiverDll> dll_;
};

// A wrapper over one library object. The archive-handle operations and the
// owner window go to Library(); CheckArchive passes mode + extra mode.
class TDllArchiver : public TArchiver {
 public:
  int CheckArchive(const std::string& archive, int mode, int extraMode) override;
  // The archive name is made a full path first.
  uintptr_t OpenArchive(uintptr_t window, const std::string& archive, uint32_t mode) override;
  int CloseArchive(uintptr_t archive) override;
  int FindFirst(uintptr_t archive, const std::string& wildcard, TEntryRecord& record) override;
  int FindNext(uintptr_t archive, TEntryRecord& record) override;
  // Record the window, then register it with the library: 1 when the
  // library took it, else 0.
  int SetOwnerWindow(uintptr_t window, const arclib::ArchiverProc& proc) override;
  // The library forgets the window, then the wrapper: 1 when the library
  // answered true.
  int KillOwnerWindow(uintptr_t window) override;

 protected:
  // The format's library object, loaded.
  virtual TCustomArchiverDll& Library() = 0;

  // The command entry over the output text (its length is the buffer size);
  // the library's result unchanged.
  static int RunCommand(TCustomArchiverDll& dll, uintptr_t window, const std::string& cmdLine, std::string& output);
  // The memory extraction of a command line, with no time or attributes.
  static int RunExtractMem(TCustomArchiverDll& dll, uintptr_t window, const std::string& cmdLine, uint8_t* buffer,
                           uint32_t size, uint32_t& written);
  // Class-level checks: OpenArchive of the full path with mode 0x800002,
  // the handle closed at once; true for a handle. checkMode, when given, is
  // first asked of CheckArchive. Any failure means false.
  static bool OpensAsArchive(TArchiverDll& dll, const std::string& file, std::optional<int> checkMode = {});
};

// The mode the class-level checks open an archive with.
inline constexpr uint32_t kProbeOpenMode = 0x800002;

// The self-extractor our formats join with an archive: "kmtarsef.exe",
// "7z.sfx" and "sfx32gui.dat" are all "pinotaru-sfx", looked up beside the
// running program, then on PATH. The OS path, or "" when it is missing;
// the DOS module "sfx16.dat" is never found.
std::string FindSfxModule(std::string_view moduleName);

// Puts a self-extractor path in place of the look-up for its lifetime
// (tests); "" makes the self-extractor missing.
class ScopedSfxModule {
 public:
  explicit ScopedSfxModule(std::string osPath);
  ~ScopedSfxModule();
  ScopedSfxModule(const ScopedSfxModule&) = delete;
  ScopedSfxModule& operator=(const ScopedSfxModule&) = delete;

 private:
  std::optional<std::string> previous_;
};

// The self-extracting program's name: the archive's with its extension
// changed to ext, placed in the folder when one is given.
std::string SfxOutputName(const std::string& archive, const std::string& folder, std::string_view ext);

// Writes the module and then the archive into the output, with the module's
// permission bits. The bytes go to a temporary file beside the output that
// replaces it at the end, so a failure leaves no half-written program; it
// raises "ファイル"%s"の、読み込みか書き込みに、失敗しました。" (the output).
void JoinSfxProgram(const std::string& moduleOsPath, const std::string& archive, const std::string& output);

}  // namespace pino
