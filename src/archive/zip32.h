// ZIP: the binding over up to three libraries (UNZIP32.DLL extracts,
// ZIP32J.DLL creates, LMZIP32.DLL does both) and the wrapper that picks its
// command line by which of them will run it.
#pragma once

#include "archive/dll_archiver.h"

namespace pino {

// Loads whichever of the three libraries is present (a missing one is no
// error) and takes each entry from the first library, in an order fixed per
// entry, that has it; the look-up is made afresh on every call. LMZIP32.DLL
// spells the "UnZip" names "Unzip". The generic command entry and the size
// and type getters are not part of ZIP.
class TZipDll : public TCustomArchiverDll {
 public:
  TZipDll() = default;
  ~TZipDll() override;

  void LoadDLL() override;
  void FreeDLL() override;
  bool UnzipLoaded() const { return unzipModule_ != nullptr; }
  bool LmzipLoaded() const { return lmzipModule_ != nullptr; }
  bool ZipLoaded() const { return zipModule_ != nullptr; }

  // "Zip" from ZIP32J.DLL or LMZIP32.DLL; "UnZip" from UNZIP32.DLL or
  // LMZIP32.DLL.
  int ZipCommand(uintptr_t window, const std::string& cmdLine, char* output, uint32_t size);
  int UnZipCommand(uintptr_t window, const std::string& cmdLine, char* output, uint32_t size);

  // Not an entry of ZIP: EEntryNotFound.
  int Command(uintptr_t window, const std::string& cmdLine, char* output, uint32_t size) override;
  bool CheckArchive(const std::string& file, int mode) override;
  int CloseArchive(uintptr_t archive) override;
  int ExtractMem(uintptr_t window, const std::string& cmdLine, uint8_t* buffer, uint32_t size, int64_t* time,
                 uint16_t* attributes, uint32_t* written) override;
  int FindFirst(uintptr_t archive, const std::string& wildcard, TEntryRecord& record) override;
  int FindNext(uintptr_t archive, TEntryRecord& record) override;
  bool KillOwnerWindowEx(uintptr_t window) override;
  uintptr_t OpenArchive(uintptr_t window, const std::string& archive, uint32_t mode) override;
  bool SetOwnerWindowEx(uintptr_t window, const arclib::ArchiverProc& proc) override;
  bool GetWriteTimeEx(uintptr_t archive, uint64_t& fileTime) override;
  bool GetCreateTimeEx(uintptr_t archive, uint64_t& fileTime) override;
  bool GetAccessTimeEx(uintptr_t archive, uint64_t& fileTime) override;
  // Not entries of ZIP: false (the record keeps its 32-bit sizes).
  bool GetOriginalSizeEx(uintptr_t archive, int64_t& size) override;
  bool GetCompressedSizeEx(uintptr_t archive, int64_t& size) override;
  // Not an entry of ZIP: EEntryNotFound.
  int GetArchiveType(const std::string& file) override;

 private:
  template <class Fn>
  const Fn* ModuleEntry(const arclib::ModuleHandle& module, std::string name) const;
  // The first of the modules that has the entry; none: EEntryNotFound
  // naming the entry when required, else false.
  template <class Fn>
  bool BindFromModules(const Fn*& entry, const arclib::ModuleHandle& first, const arclib::ModuleHandle& second,
                       const arclib::ModuleHandle& third, std::string_view name, bool required);

  arclib::ModuleHandle unzipModule_, lmzipModule_, zipModule_;
  const arclib::CommandFn* zipEntry_ = nullptr;
  const arclib::CommandFn* unZipEntry_ = nullptr;
};

// "-" leading a name becomes "[-]", "\" becomes "/" and "[" becomes "[[]"
// (double-byte characters are stepped over whole).
std::string EscapeZipFileName(const std::string& name);

class TZip32 : public TDllArchiver {
 public:
  // Makes and loads the binding; never raises for a missing library.
  static bool LoadDLL();
  static void FreeDLL();
  // The binding (null before LoadDLL).
  static TZipDll* Dll();
  // CheckArchive with mode 24, and an open of an existing file; false on
  // any failure.
  static bool IsArchive(const std::string& file);
  bool EnsureDLL() override { return LoadDLL(); }

  int Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
              const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  // With ZIP32J.DLL its line; with LMZIP32.DLL alone "-ru" on an archive
  // made afresh.
  int Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
           const std::string& baseFolder, const TFileNameArgs& files, bool useResFile, std::string& output) override;
  int Delete(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
             const std::string& baseFolder, const TFileNameArgs& files, bool useResFile,
             std::string& output) override;
  int Freshen(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
              const std::string& baseFolder, const TFileNameArgs& files, bool useResFile,
              std::string& output) override;
  // Joins the self-extractor with the archive into its name with ".EXE",
  // then lets the creating library adjust it ("-A " + that name).
  int MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
              const TArchiverOptions& options) override;
  int ExtractMem(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                 const std::string& file, uint8_t* buffer, uint32_t size, uint32_t& written) override;
  // The mode alone: the extra mode is not used.
  int CheckArchive(const std::string& archive, int mode, int extraMode) override;
  // The library first, then the wrapper records the window.
  int SetOwnerWindow(uintptr_t window, const arclib::ArchiverProc& proc) override;

 protected:
  TCustomArchiverDll& Library() override;

 private:
  std::string BuildExtractCommandLine(const std::string& command, const std::string& archive,
                                      const TArchiverOptions& options, const std::string& folder,
                                      const TFileNameArgs& files, bool useResFile) const;
  std::string BuildZipCommandLine(const std::string& command, const std::string& archive,
                                  const TArchiverOptions& options, const std::string& folder,
                                  const TFileNameArgs& files, bool useResFile) const;
  std::string BuildLmzipCommandLine(const std::string& command, const std::string& archive,
                                    const TArchiverOptions& options, const std::string& folder,
                                    const TFileNameArgs& files, bool useResFile) const;
  int RunZip(uintptr_t window, std::string& output);
  int RunUnZip(uintptr_t window, std::string& output);
};

}  // namespace pino
