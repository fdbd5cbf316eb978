// The RAR wrapper over UNRAR32.DLL: extracting and memory extraction only.
#pragma once

#include "archive/dll_archiver.h"

namespace pino {

class TRar32 : public TDllArchiver {
 public:
  static bool LoadDLL();
  static void FreeDLL();
  // An open only.
  static bool IsArchive(const std::string& file);
  bool EnsureDLL() override { return LoadDLL(); }

  // "-e" (no folders) when x is 0, else "-x".
  int Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
              const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  int ExtractMem(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                 const std::string& file, uint8_t* buffer, uint32_t size, uint32_t& written) override;

 protected:
  TCustomArchiverDll& Library() override { return Slot().Load(); }

 private:
  static TLibrarySlot& Slot();
  std::string BuildCommandLine(const std::string& command, const std::string& archive,
                               const TArchiverOptions& options, const std::string& folder, const TFileNameArgs& files,
                               bool useResFile) const;
};

}  // namespace pino
