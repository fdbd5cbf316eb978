/*
 * Binds one archiver library and forwards calls to it. Each operation first calls Bind, which
 * loads the library through LoadDLL on first use, looks the entry up once and caches its pointer,
 * and then calls through that pointer. A missing required entry throws. The Ex getters return
 * false instead, and CompleteEntryRecord relies on that after a successful FindFirst or FindNext
 * to fall back on the record's DOS date and time and its 32-bit sizes. FreeDLL clears every cached
 * pointer before it releases the module, so later calls look the entries up again.
 */
#include "archive/archiver_dll.h"

#include "textdata/civil_date.h"

namespace pino {

namespace {

// 100-nanosecond intervals per second, and the seconds from 1601-01-01 to
// 1970-01-01.
constexpr uint64_t kTicksPerSecond = 10000000;
// Negated so that adding it to a DaysFromCivil result moves the day count's origin to 1601-01-01,
// the FILETIME epoch.
constexpr long long kDaysFrom1601To1970 = -civil::DaysFromCivil(1601, 1, 1);

}  // namespace

uint64_t DosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime) {
  // The year field has 7 bits, so the year runs from 1980 to 2107.
  const long long year = 1980 + (dosDate >> 9);
  const unsigned month = (dosDate >> 5) & 15, day = dosDate & 31;
  // Seconds are stored in 2-second units. For example, dosTime 0x6B3C gives hour 13, minute 25 and
  // second 28*2 = 56. Field values 30 and 31 give 60 and 62, which the next check rejects.
  const unsigned hour = dosTime >> 11, minute = (dosTime >> 5) & 63, second = (dosTime & 31) * 2;
  // Catches month 0, month 13 to 15, day 0 and days past the month's end, such as a 30th of
  // February.
  if (month < 1 || month > 12 || day < 1 || day > civil::DaysInMonth(year, month)) return 0;
  if (hour > 23 || minute > 59 || second > 59) return 0;
  const long long days = civil::DaysFromCivil(year, month, day) + kDaysFrom1601To1970;
  // For years from 1980 on the day count is positive, so the unsigned cast keeps its value.
  const uint64_t seconds = static_cast<uint64_t>(days) * 86400 + hour * 3600 + minute * 60 + second;
  return seconds * kTicksPerSecond;
}

void TCustomArchiverDll::CompleteEntryRecord(uintptr_t archive, TEntryRecord& record) {
  const uint64_t dosTime =
      DosDateTimeToFileTime(arclib::GetU16(record.at(TEntryRecord::kDate)), arclib::GetU16(record.at(TEntryRecord::kTime)));
  // Each getter starts from 0. When a getter returns false, the DOS time computed above is stored
  // instead.
  uint64_t time = 0;
  arclib::PutU64(record.at(TEntryRecord::kWriteTime), GetWriteTimeEx(archive, time) ? time : dosTime);
  time = 0;
  arclib::PutU64(record.at(TEntryRecord::kAccessTime), GetAccessTimeEx(archive, time) ? time : dosTime);
  time = 0;
  arclib::PutU64(record.at(TEntryRecord::kCreateTime), GetCreateTimeEx(archive, time) ? time : dosTime);
  int64_t size = 0;
  // Without a 64-bit answer, the library's 32-bit size field is widened into the 64-bit slot.
  if (!GetOriginalSizeEx(archive, size)) size = arclib::GetU32(record.at(TEntryRecord::kOriginalSize));
  arclib::PutU64(record.at(TEntryRecord::kOriginalSize64), static_cast<uint64_t>(size));
  size = 0;
  if (!GetCompressedSizeEx(archive, size)) size = arclib::GetU32(record.at(TEntryRecord::kCompressedSize));
  arclib::PutU64(record.at(TEntryRecord::kCompressedSize64), static_cast<uint64_t>(size));
}

// Every cached pointer points into the module, so all of them must be forgotten before the module
// goes. A null pointer makes BindDllEntry look the entry up again.
void TCustomArchiverDll::ClearEntries() {
  command_ = nullptr;
  openArchive_ = nullptr;
  closeArchive_ = nullptr;
  findFirst_ = nullptr;
  findNext_ = nullptr;
  extractMem_ = nullptr;
  checkArchive_ = nullptr;
  setOwnerWindowEx_ = nullptr;
  killOwnerWindowEx_ = nullptr;
  getWriteTimeEx_ = nullptr;
  getCreateTimeEx_ = nullptr;
  getAccessTimeEx_ = nullptr;
  getOriginalSizeEx_ = nullptr;
  getCompressedSizeEx_ = nullptr;
  getArchiveType_ = nullptr;
}

TArchiverDll::TArchiverDll(std::string displayName, std::string prefix, std::string fileName)
    : displayName_(std::move(displayName)), prefix_(std::move(prefix)), fileName_(std::move(fileName)) {}

TArchiverDll::~TArchiverDll() { FreeDLL(); }

// Does nothing when a module is already held, so each Bind can call it.
void TArchiverDll::LoadDLL() {
  if (module_) return;
  module_ = arclib::LoadLibrary(fileName_);
  if (!module_) throw ENoArchiverDLL(displayName_, fileName_);
}

void TArchiverDll::FreeDLL() {
  // Runs before the module is released, so no cached pointer outlives its library.
  ClearEntries();
  module_.reset();
}

// LoadDLL runs first even for optional entries, so a missing library throws ENoArchiverDLL rather
// than giving false. The entry name is prefix + operation: with prefix "Arc", "FindFirst" becomes
// "ArcFindFirst", and Command's empty operation gives "Arc" alone.
template <class Fn>
bool TArchiverDll::Bind(const Fn*& cached, std::string_view operation, bool required) {
  LoadDLL();
  return BindDllEntry(cached, module_, prefix_ + std::string(operation), required);
}

int TArchiverDll::Command(uintptr_t window, const std::string& cmdLine, char* output, uint32_t size) {
  Bind(command_, "", true);
  return (*command_)(window, cmdLine, output, output ? size : 0);
}

bool TArchiverDll::CheckArchive(const std::string& file, int mode) {
  Bind(checkArchive_, "CheckArchive", true);
  return (*checkArchive_)(file, mode);
}

int TArchiverDll::CloseArchive(uintptr_t archive) {
  Bind(closeArchive_, "CloseArchive", true);
  return (*closeArchive_)(archive);
}

int TArchiverDll::ExtractMem(uintptr_t window, const std::string& cmdLine, uint8_t* buffer, uint32_t size,
                             int64_t* time, uint16_t* attributes, uint32_t* written) {
  Bind(extractMem_, "ExtractMem", true);
  return (*extractMem_)(window, cmdLine, buffer, size, time, attributes, written);
}

int TArchiverDll::FindFirst(uintptr_t archive, const std::string& wildcard, TEntryRecord& record) {
  Bind(findFirst_, "FindFirst", true);
  const int result = (*findFirst_)(archive, wildcard, record);
  // The record is completed only when the library reports 0. Any other result leaves it as the
  // library wrote it.
  if (result == 0) CompleteEntryRecord(archive, record);
  return result;
}

int TArchiverDll::FindNext(uintptr_t archive, TEntryRecord& record) {
  Bind(findNext_, "FindNext", true);
  const int result = (*findNext_)(archive, record);
  if (result == 0) CompleteEntryRecord(archive, record);
  return result;
}

bool TArchiverDll::KillOwnerWindowEx(uintptr_t window) {
  Bind(killOwnerWindowEx_, "KillOwnerWindowEx", true);
  return (*killOwnerWindowEx_)(window);
}

uintptr_t TArchiverDll::OpenArchive(uintptr_t window, const std::string& archive, uint32_t mode) {
  Bind(openArchive_, "OpenArchive", true);
  return (*openArchive_)(window, archive, mode);
}

bool TArchiverDll::SetOwnerWindowEx(uintptr_t window, const arclib::ArchiverProc& proc) {
  Bind(setOwnerWindowEx_, "SetOwnerWindowEx", true);
  return (*setOwnerWindowEx_)(window, proc);
}

bool TArchiverDll::GetWriteTimeEx(uintptr_t archive, uint64_t& fileTime) {
  // The && stops before the call when the entry is absent, so the null cached pointer is never
  // called.
  return Bind(getWriteTimeEx_, "GetWriteTimeEx", false) && (*getWriteTimeEx_)(archive, fileTime);
}

bool TArchiverDll::GetCreateTimeEx(uintptr_t archive, uint64_t& fileTime) {
  return Bind(getCreateTimeEx_, "GetCreateTimeEx", false) && (*getCreateTimeEx_)(archive, fileTime);
}

bool TArchiverDll::GetAccessTimeEx(uintptr_t archive, uint64_t& fileTime) {
  return Bind(getAccessTimeEx_, "GetAccessTimeEx", false) && (*getAccessTimeEx_)(archive, fileTime);
}

bool TArchiverDll::GetOriginalSizeEx(uintptr_t archive, int64_t& size) {
  return Bind(getOriginalSizeEx_, "GetOriginalSizeEx", false) && (*getOriginalSizeEx_)(archive, size);
}

bool TArchiverDll::GetCompressedSizeEx(uintptr_t archive, int64_t& size) {
  return Bind(getCompressedSizeEx_, "GetCompressedSizeEx", false) && (*getCompressedSizeEx_)(archive, size);
}

int TArchiverDll::GetArchiveType(const std::string& file) {
  Bind(getArchiveType_, "GetArchiveType", true);
  return (*getArchiveType_)(file);
}

}  // namespace pino
