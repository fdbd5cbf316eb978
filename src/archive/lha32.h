// The LHA wrapper over UNLHA32.DLL, and the ARJ wrapper, which builds its
// extraction line the LHA way and runs it through UNARJ32J.DLL.
//
// An LHA line is the command, "-+", every given switch as "-" + letters +
// value in the order of the option fields, the user's own switches, the
// archive and folder, then the names (or the response file).
#pragma once

#include "archive/dll_archiver.h"

namespace pino {

class TLha32 : public TDllArchiver {
 public:
  static bool LoadDLL();
  static void FreeDLL();
  // CheckArchive with mode 16, then an open; false on any failure.
  static bool IsArchive(const std::string& file);
  bool EnsureDLL() override { return LoadDLL(); }

  int Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
              const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  int Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
           const std::string& baseFolder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  int Delete(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
             const std::string& baseFolder, const TFileNameArgs& files, bool useResFile,
             std::string& output) override;
  int Freshen(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
              const std::string& baseFolder, const TFileNameArgs& files, bool useResFile,
              std::string& output) override;
  // The library makes the self-extracting archive itself ("s").
  int MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
              const TArchiverOptions& options) override;
  int ExtractMem(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                 const std::string& file, uint8_t* buffer, uint32_t size, uint32_t& written) override;
  // The window also goes to the LHA library object when there is one.
  int SetOwnerWindow(uintptr_t window, const arclib::ArchiverProc& proc) override;
  int KillOwnerWindow(uintptr_t window) override;

 protected:
  TCustomArchiverDll& Library() override { return Slot().Load(); }
  // "x" needs jse and every command jso: EAssertionFailed otherwise.
  std::string BuildCommandLine(const std::string& command, const std::string& archive,
                               const TArchiverOptions& options, const std::string& folder, const TFileNameArgs& files,
                               bool useResFile) const;

 private:
  static TLibrarySlot& Slot();
  int RunLha(const std::string& command, uintptr_t window, const std::string& archive,
             const TArchiverOptions& options, const std::string& folder, const TFileNameArgs& files,
             bool useResFile, std::string& output);
};

// ARJ: extraction and the archive-handle operations through UNARJ32J.DLL;
// packing, deleting, freshening, self-extracting and memory extraction are
// the LHA ones and run through UNLHA32.DLL.
class TArj32 : public TLha32 {
 public:
  static bool LoadDLL();
  static void FreeDLL();
  // An open only.
  static bool IsArchive(const std::string& file);
  bool EnsureDLL() override { return LoadDLL(); }

  int Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
              const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  // The LHA registration first; the answer is the ARJ library's.
  int SetOwnerWindow(uintptr_t window, const arclib::ArchiverProc& proc) override;
  int KillOwnerWindow(uintptr_t window) override;

 protected:
  TCustomArchiverDll& Library() override { return Slot().Load(); }

 private:
  static TLibrarySlot& Slot();
};

}  // namespace pino
