// The binding of one archiver library: loaded on first use, entries looked
// up once each by the library's prefix and the operation's name, then called
// with the common archiver calling shapes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/arclib/arclib.h"
#include "archive/archiver_options.h"

namespace pino {

using arclib::TEntryRecord;
using arclib::TExtractingInfo;

// Looks an entry up once: true when it is cached or found in the module.
// A missing entry raises EEntryNotFound (the module's file name and the entry
// name) when required, else gives false.
template <class Fn>
bool BindDllEntry(const Fn*& cached, const arclib::ModuleHandle& module, std::string_view name, bool required) {
  if (cached) return true;
  if (module) cached = module->template Find<Fn>(name);
  if (cached) return true;
  if (required) throw EEntryNotFound(module ? std::string_view(module->FileName()) : std::string_view(), name);
  return false;
}

// A DOS date and time as a FILETIME, taken as they stand (no time-zone
// step); 0 for a date or time that does not exist.
uint64_t DosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime);

class TCustomArchiverDll {
 public:
  TCustomArchiverDll() = default;
  virtual ~TCustomArchiverDll() = default;
  TCustomArchiverDll(const TCustomArchiverDll&) = delete;
  TCustomArchiverDll& operator=(const TCustomArchiverDll&) = delete;

  virtual void LoadDLL() = 0;
  virtual void FreeDLL() = 0;
  // With no output buffer the size passed is 0.
  virtual int Command(uintptr_t window, const std::string& cmdLine, char* output, uint32_t size) = 0;
  virtual bool CheckArchive(const std::string& file, int mode) = 0;
  virtual int CloseArchive(uintptr_t archive) = 0;
  virtual int ExtractMem(uintptr_t window, const std::string& cmdLine, uint8_t* buffer, uint32_t size,
                         int64_t* time, uint16_t* attributes, uint32_t* written) = 0;
  // On 0 the record is completed (CompleteEntryRecord).
  virtual int FindFirst(uintptr_t archive, const std::string& wildcard, TEntryRecord& record) = 0;
  virtual int FindNext(uintptr_t archive, TEntryRecord& record) = 0;
  virtual bool KillOwnerWindowEx(uintptr_t window) = 0;
  virtual uintptr_t OpenArchive(uintptr_t window, const std::string& archive, uint32_t mode) = 0;
  virtual bool SetOwnerWindowEx(uintptr_t window, const arclib::ArchiverProc& proc) = 0;
  // The Ex getters: false when the library has no such entry.
  virtual bool GetWriteTimeEx(uintptr_t archive, uint64_t& fileTime) = 0;
  virtual bool GetCreateTimeEx(uintptr_t archive, uint64_t& fileTime) = 0;
  virtual bool GetAccessTimeEx(uintptr_t archive, uint64_t& fileTime) = 0;
  virtual bool GetOriginalSizeEx(uintptr_t archive, int64_t& size) = 0;
  virtual bool GetCompressedSizeEx(uintptr_t archive, int64_t& size) = 0;
  virtual int GetArchiveType(const std::string& file) = 0;

 protected:
  // Fills the times and 64-bit sizes after the part the library wrote:
  // from the Ex getters where the library answers, else from the record's
  // DOS date and time and 32-bit sizes.
  void CompleteEntryRecord(uintptr_t archive, TEntryRecord& record);
  void ClearEntries();

  const arclib::CommandFn* command_ = nullptr;
  const arclib::OpenArchiveFn* openArchive_ = nullptr;
  const arclib::CloseArchiveFn* closeArchive_ = nullptr;
  const arclib::FindFirstFn* findFirst_ = nullptr;
  const arclib::FindNextFn* findNext_ = nullptr;
  const arclib::ExtractMemFn* extractMem_ = nullptr;
  const arclib::CheckArchiveFn* checkArchive_ = nullptr;
  const arclib::SetOwnerWindowExFn* setOwnerWindowEx_ = nullptr;
  const arclib::KillOwnerWindowExFn* killOwnerWindowEx_ = nullptr;
  const arclib::GetTimeExFn* getWriteTimeEx_ = nullptr;
  const arclib::GetTimeExFn* getCreateTimeEx_ = nullptr;
  const arclib::GetTimeExFn* getAccessTimeEx_ = nullptr;
  const arclib::GetSizeExFn* getOriginalSizeEx_ = nullptr;
  const arclib::GetSizeExFn* getCompressedSizeEx_ = nullptr;
  const arclib::GetArchiveTypeFn* getArchiveType_ = nullptr;
};

// The binding of a library that follows the common naming: the command
// entry is the prefix alone, every other entry the prefix followed by the
// operation's name.
class TArchiverDll : public TCustomArchiverDll {
 public:
  // e.g. ("LHA 形式書庫", "Unlha", "UNLHA32.DLL")
  TArchiverDll(std::string displayName, std::string prefix, std::string fileName);
  ~TArchiverDll() override;

  const std::string& DisplayName() const { return displayName_; }
  const std::string& Prefix() const { return prefix_; }
  const std::string& FileName() const { return fileName_; }
  const arclib::ModuleHandle& Handle() const { return module_; }

  // Loads the library once; ENoArchiverDLL when it is absent.
  void LoadDLL() override;
  // Forgets the entries and the library.
  void FreeDLL() override;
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
  bool GetOriginalSizeEx(uintptr_t archive, int64_t& size) override;
  bool GetCompressedSizeEx(uintptr_t archive, int64_t& size) override;
  int GetArchiveType(const std::string& file) override;

 private:
  // Loads the library, then binds the entry named prefix + operation.
  template <class Fn>
  bool Bind(const Fn*& cached, std::string_view operation, bool required);

  arclib::ModuleHandle module_;
  std::string displayName_, prefix_, fileName_;
};

}  // namespace pino
