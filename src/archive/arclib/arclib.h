// The archiver libraries we provide, reached in-process. Scripts and the
// archive component know them by their Windows library file names
// ("UNLHA32.DLL", "7-zip32.dll" …) and call them through entries named by a
// prefix and an operation ("UnlhaFindFirst"). Here a library is a module: a
// table from entry names to plain C++ functions of the common archiver
// calling shapes. A registry maps library file names to modules; a library
// that is not registered is absent, as a DLL that LoadLibrary cannot find.
//
// Window handles are opaque numbers (0 = none). A window that wants progress
// is an owner registered here with a callback; a library "posts" progress by
// calling SendProgress on the same thread, and a handler answering 1 asks the
// library to stop.
//
// This library stands below the interpreter: the self-extractor links it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pino::arclib {

// Little-endian access to the byte records below.
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t GetU64(const uint8_t* p) { return GetU32(p) | static_cast<uint64_t>(GetU32(p + 4)) << 32; }
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The DOS date and time of a moment (Unix seconds), in local time; years
// outside 1980-2107 are clamped to them.
void DosDateTime(int64_t unixSeconds, uint16_t& date, uint16_t& time);

// Copies a text into a NUL-terminated field of size bytes, cut to fit at a
// character boundary (a double-byte character is never split).
void PutText(uint8_t* field, size_t size, std::string_view text);
// The NUL-terminated text of a field.
std::string GetText(const uint8_t* field, size_t size);

// The entry record FindFirst and FindNext fill. A library writes the first
// 558 bytes; the binding completes the times and 64-bit sizes after them.
struct TEntryRecord {
  static constexpr size_t kOriginalSize = 0;     // u32
  static constexpr size_t kCompressedSize = 4;   // u32
  static constexpr size_t kCrc = 8;              // u32
  static constexpr size_t kFlag = 12;            // u32
  static constexpr size_t kOsType = 16;          // u32
  static constexpr size_t kRatio = 20;           // u16
  static constexpr size_t kDate = 22;            // u16, DOS date
  static constexpr size_t kTime = 24;            // u16, DOS time
  static constexpr size_t kFileName = 26;        // NUL-terminated
  static constexpr size_t kFileNameSize = 513;
  static constexpr size_t kAttribute = 542;      // text
  static constexpr size_t kAttributeSize = 8;
  static constexpr size_t kMode = 550;           // method text
  static constexpr size_t kModeSize = 8;
  static constexpr size_t kLibraryPart = 558;    // what the library writes
  static constexpr size_t kWriteTime = 558;      // FILETIME (u64)
  static constexpr size_t kAccessTime = 566;     // FILETIME
  static constexpr size_t kCreateTime = 574;     // FILETIME
  static constexpr size_t kOriginalSize64 = 582; // i64
  static constexpr size_t kCompressedSize64 = 590;  // i64
  static constexpr size_t kSize = 598;

  std::array<uint8_t, kSize> bytes{};

  uint8_t* at(size_t offset) { return bytes.data() + offset; }
  const uint8_t* at(size_t offset) const { return bytes.data() + offset; }
};
static_assert(sizeof(TEntryRecord) == TEntryRecord::kSize);
static_assert(TEntryRecord::kFileName + TEntryRecord::kFileNameSize + 3 == TEntryRecord::kAttribute);
static_assert(TEntryRecord::kCompressedSize64 + 8 == TEntryRecord::kSize);

// The extracting-information record a progress report points at. The
// archive component writes only the source name; the libraries fill the
// rest.
struct TExtractingInfo {
  static constexpr size_t kFileSize = 0;         // u32
  static constexpr size_t kWriteSize = 4;        // u32
  static constexpr size_t kSourceName = 8;       // NUL-terminated
  static constexpr size_t kSourceNameSize = 513;
  static constexpr size_t kDestName = 524;       // NUL-terminated
  static constexpr size_t kDestNameSize = 513;
  static constexpr size_t kSize = 1074;

  std::array<uint8_t, kSize> bytes{};

  uint8_t* at(size_t offset) { return bytes.data() + offset; }
  const uint8_t* at(size_t offset) const { return bytes.data() + offset; }
};
static_assert(sizeof(TExtractingInfo) == TExtractingInfo::kSize);
static_assert(TExtractingInfo::kSourceName + TExtractingInfo::kSourceNameSize + 3 == TExtractingInfo::kDestName);

// A library's own progress callback, given with SetOwnerWindowEx (the
// archive component gives none): window, state, record; false asks to stop.
using ArchiverProc = std::function<bool(uintptr_t window, unsigned state, TExtractingInfo* info)>;

// The calling shapes of the library entries. Names are CP932 texts; a
// FILETIME is 100-nanosecond intervals since 1601-01-01.
// Command (entry: the prefix alone): window, command line, output buffer
// (may be null) and its size → 0 on success.
using CommandFn = std::function<int(uintptr_t window, std::string_view cmdLine, char* output, uint32_t size)>;
// OpenArchive: window, archive, mode → archive handle (0 = failure).
using OpenArchiveFn = std::function<uintptr_t(uintptr_t window, std::string_view archive, uint32_t mode)>;
// CloseArchive: handle → 0 on success.
using CloseArchiveFn = std::function<int(uintptr_t archive)>;
// FindFirst: handle, wildcard, record → 0 when an entry was found.
using FindFirstFn = std::function<int(uintptr_t archive, std::string_view wildcard, TEntryRecord& record)>;
// FindNext: handle, record → 0 when an entry was found.
using FindNextFn = std::function<int(uintptr_t archive, TEntryRecord& record)>;
// ExtractMem: window, command line, buffer, size, time, attributes, written
// size (the three outputs may be null) → 0 on success.
using ExtractMemFn = std::function<int(uintptr_t window, std::string_view cmdLine, uint8_t* buffer, uint32_t size,
                                       int64_t* time, uint16_t* attributes, uint32_t* written)>;
// CheckArchive: file, mode → true for a sound archive.
using CheckArchiveFn = std::function<bool(std::string_view file, int mode)>;
// SetOwnerWindowEx: window, callback (may be empty) → true on success.
using SetOwnerWindowExFn = std::function<bool(uintptr_t window, const ArchiverProc& proc)>;
// KillOwnerWindowEx: window → true on success.
using KillOwnerWindowExFn = std::function<bool(uintptr_t window)>;
// GetWriteTimeEx, GetCreateTimeEx, GetAccessTimeEx: handle, FILETIME out.
using GetTimeExFn = std::function<bool(uintptr_t archive, uint64_t& fileTime)>;
// GetOriginalSizeEx, GetCompressedSizeEx: handle, size out.
using GetSizeExFn = std::function<bool(uintptr_t archive, int64_t& size)>;
// GetArchiveType: file → the library's type number.
using GetArchiveTypeFn = std::function<int(std::string_view file)>;

using EntryFn = std::variant<CommandFn, OpenArchiveFn, CloseArchiveFn, FindFirstFn, FindNextFn, ExtractMemFn,
                             CheckArchiveFn, SetOwnerWindowExFn, KillOwnerWindowExFn, GetTimeExFn, GetSizeExFn,
                             GetArchiveTypeFn>;

// One library: its file name and its entries by exact (case-sensitive)
// name.
class ArcModule {
 public:
  explicit ArcModule(std::string fileName) : fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  void Add(std::string entryName, EntryFn fn) { entries_[std::move(entryName)] = std::move(fn); }

  // The entry of that name and shape, or null when there is none (an entry
  // of another shape counts as missing).
  template <class Fn>
  const Fn* Find(std::string_view entryName) const {
    auto it = entries_.find(entryName);
    if (it == entries_.end()) return nullptr;
    return std::get_if<Fn>(&it->second);
  }

 private:
  std::string fileName_;
  std::map<std::string, EntryFn, std::less<>> entries_;
};

using ModuleHandle = std::shared_ptr<const ArcModule>;
using ModuleFactory = std::function<ModuleHandle()>;

// The libraries that can be loaded, by file name compared without ASCII
// case (as Windows finds a DLL). A module is made on its first load and kept.
class ArcRegistry {
 public:
  void Register(std::string fileName, ModuleFactory factory);
  void Register(ModuleHandle module);
  // Makes a library absent.
  void Remove(std::string_view fileName);
  // The module, or null when the library is absent.
  ModuleHandle Load(std::string_view fileName);

 private:
  struct Slot {
    ModuleFactory factory;
    ModuleHandle module;
  };
  std::map<std::string, Slot> slots_;  // key: ASCII-lower-cased file name
};

// The registry in use: the built-in libraries unless a scope replaced it.
ArcRegistry& Registry();
// Loads a library by file name from the registry in use (LoadLibrary).
ModuleHandle LoadLibrary(std::string_view fileName);

// Puts a registry in place of the one in use for its lifetime (tests: fakes
// that record command lines, or a library made absent). It starts as a copy
// of the built-in libraries, or empty.
class ScopedArcRegistry {
 public:
  enum class Start { Builtin, Empty };
  explicit ScopedArcRegistry(Start start = Start::Empty);
  ~ScopedArcRegistry();
  ScopedArcRegistry(const ScopedArcRegistry&) = delete;
  ScopedArcRegistry& operator=(const ScopedArcRegistry&) = delete;

  ArcRegistry& registry() { return registry_; }

 private:
  ArcRegistry registry_;
  ArcRegistry* previous_;
};

// Fills a registry with the libraries this runtime provides.
void RegisterBuiltinLibraries(ArcRegistry& registry);

// Progress owners: what a window receiving the progress message was. The
// handler gets the state and the record and answers 1 to stop, else 0.
using ProgressHandler = std::function<int(unsigned state, TExtractingInfo* info)>;
// A new owner id (never 0).
uintptr_t RegisterProgressOwner(ProgressHandler handler);
void UnregisterProgressOwner(uintptr_t owner);
// Delivers one report to an owner; 0 for an unknown owner.
int SendProgress(uintptr_t owner, unsigned state, TExtractingInfo* info);

}  // namespace pino::arclib
