// The tar family over TAR32.DLL: tar, tgz (-z) and bz2 (-B) share one
// library object and one command-line builder. Self-extracting programs are
// made by joining our self-extractor with the archive, not by the library.
#pragma once

#include "archive/dll_archiver.h"

namespace pino {

class TTar32 : public TDllArchiver {
 public:
  static bool LoadDLL();
  static void FreeDLL();
  // The type of the library's GetArchiveType answer; atNone on any failure.
  static TArchiverType ArchiveTypeOf(const std::string& file);
  bool EnsureDLL() override { return LoadDLL(); }

  int Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
              const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  int Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
           const std::string& baseFolder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  // Writes the self-extractor and then the archive into the archive's name
  // with ".EXE" (in the folder when one is given); 0. CommandLine stays.
  int MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
              const TArchiverOptions& options) override;
  int ExtractMem(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                 const std::string& file, uint8_t* buffer, uint32_t size, uint32_t& written) override;

 protected:
  TCustomArchiverDll& Library() override { return Slot().Load(); }
  // The compression switch of a family member, added after the tar
  // switches; plain tar has none.
  virtual void AddCompression(TCmdOpt& builder, const TArchiverOptions& options) const;

 private:
  static TLibrarySlot& Slot();
  std::string BuildCommandLine(const std::string& command, const std::string& archive,
                               const TArchiverOptions& options, const std::string& folder, const TFileNameArgs& files,
                               bool useResFile) const;
};

// gzip: "-z", or "-z" + the level when jm is 1 or more.
class TTgz32 : public TTar32 {
 protected:
  void AddCompression(TCmdOpt& builder, const TArchiverOptions& options) const override;
};

// bzip2: "-B", or "-B" + the level; cannot be made self-extracting.
class TBZ232 : public TTar32 {
 public:
  int MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
              const TArchiverOptions& options) override;

 protected:
  void AddCompression(TCmdOpt& builder, const TArchiverOptions& options) const override;
};

}  // namespace pino
