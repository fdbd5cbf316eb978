// The 7z wrapper over 7-zip32.dll: extracting ("x", or "e" without folders),
// packing and deleting; self-extracting programs are made by joining our
// self-extractor with the archive.
#pragma once

#include "archive/dll_archiver.h"

namespace pino {

class TSevenZip32 : public TDllArchiver {
 public:
  static bool LoadDLL();
  static void FreeDLL();
  bool EnsureDLL() override { return LoadDLL(); }

  int Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
              const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  int Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
           const std::string& baseFolder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  int Delete(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
             const std::string& baseFolder, const TFileNameArgs& files, bool useResFile,
             std::string& output) override;
  // Only a 32-bit one (gw above 0): the self-extractor and then the archive,
  // written to the archive's name with ".exe"; 0. CommandLine stays.
  int MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
              const TArchiverOptions& options) override;

 protected:
  TCustomArchiverDll& Library() override { return Slot().Load(); }

 private:
  static TLibrarySlot& Slot();
  std::string BuildCommandLine(std::string command, const std::string& archive, const TArchiverOptions& options,
                               const std::string& folder, const TFileNameArgs& files, bool useResFile) const;
  int Run(const std::string& command, uintptr_t window, const std::string& archive, const TArchiverOptions& options,
          const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output);
};

}  // namespace pino
