// The CAB wrapper over CAB32.DLL: extracting, packing, the library's own
// self-extracting archive and memory extraction.
#pragma once

#include "archive/dll_archiver.h"

namespace pino {

class TCab32 : public TDllArchiver {
 public:
  static bool LoadDLL();
  static void FreeDLL();
  // An open only.
  static bool IsArchive(const std::string& file);
  bool EnsureDLL() override { return LoadDLL(); }

  // The archive name is made a full path first.
  int Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
              const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  int Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
           const std::string& baseFolder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  int MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
              const TArchiverOptions& options) override;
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
