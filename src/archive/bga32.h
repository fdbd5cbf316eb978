// The BGA wrapper over BGA32.DLL: extracting, packing, deleting and the
// library's own self-extracting archive.
#pragma once

#include "archive/dll_archiver.h"

namespace pino {

class TBGA32 : public TDllArchiver {
 public:
  static bool LoadDLL();
  static void FreeDLL();
  // The file must exist; then an open.
  static bool IsArchive(const std::string& file);
  bool EnsureDLL() override { return LoadDLL(); }

  // Extract and Pack take the response-file flag as given.
  int Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
              const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  int Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
           const std::string& baseFolder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  int Delete(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
             const std::string& baseFolder, const TFileNameArgs& files, bool useResFile,
             std::string& output) override;
  // With ruOnRemoveItem the (empty) response file is still written and
  // named on the line.
  int MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
              const TArchiverOptions& options) override;

 protected:
  TCustomArchiverDll& Library() override { return Slot().Load(); }

 private:
  static TLibrarySlot& Slot();
  std::string BuildCommandLine(const std::string& command, const std::string& archive,
                               const TArchiverOptions& options, const std::string& folder, const TFileNameArgs& files,
                               bool useResFile) const;
  int Run(const std::string& command, uintptr_t window, const std::string& archive, const TArchiverOptions& options,
          const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output);
};

}  // namespace pino
