// Reading archives for our libraries, on libarchive. Each library reads its
// own formats only. An archive may sit behind a program (a self-extracting
// archive): when it is not found at the start of the file, it is looked for
// at the end of the program's image.
//
// Names reach callers as CP932 text with "/" between folders, as the
// libraries' callers expect; the OS sees UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/arclib/command_line.h"

struct archive;
struct archive_entry;

namespace pino::arclib {

// What a header tells of an entry.
struct ArcEntry {
  // The stored name with a backslash read as "/", a leading "./" and a trailing
  // "/" dropped: in UTF-8 for the OS, and in CP932 for records, messages and
  // matching.
  std::string osName;
  std::string name;
  std::string linkTarget;    // a symbolic link's target, UTF-8 as stored
  std::string hardlink;      // the entry a hard link names, UTF-8, read as osName
  bool hasSize = false;
  int64_t size = 0;          // uncompressed, 0 when unknown
  bool hasMtime = false;
  int64_t mtime = 0;         // Unix seconds
  long mtimeNsec = 0;
  bool hasAtime = false;
  int64_t atime = 0;
  bool hasBirthtime = false;
  int64_t birthtime = 0;
  unsigned type = 0;         // AE_IFREG, AE_IFDIR, AE_IFLNK …
  unsigned perm = 0644;
  std::string format;        // libarchive's name of the format for this entry
  bool IsDir() const;
  bool IsRegular() const;
  bool IsSymlink() const;
};

// A libarchive call runs under a UTF-8 locale of this thread, so that names
// convert between CP932 and UTF-8 whatever the process locale is.
class ScopedArcLocale {
 public:
  ScopedArcLocale();
  ~ScopedArcLocale();
  ScopedArcLocale(const ScopedArcLocale&) = delete;
  ScopedArcLocale& operator=(const ScopedArcLocale&) = delete;

 private:
  void* previous_;
};

class ArcReader {
 public:
  // Opens a CP932 path for a library. Throws ArcFailure: kArcErrArcFileOpen
  // when the file cannot be opened, kArcErrNotArcFile when no archive of the
  // library's formats is found in it.
  ArcReader(LibraryKind kind, const std::string& path);
  ~ArcReader();
  ArcReader(const ArcReader&) = delete;
  ArcReader& operator=(const ArcReader&) = delete;

  // The next entry's header; false after the last. Throws ArcFailure
  // (kArcErrNotArcFile) for a broken header.
  bool Next(ArcEntry& entry);
  // The current entry's data, block by block; the sink answers false to
  // stop. Throws ArcFailure for broken data.
  void ReadData(const std::function<bool(const void* data, size_t size)>& sink);
  // Bytes of the file read so far (the compressed position).
  int64_t RawPosition();

  const std::string& path() const { return path_; }
  // TAR32's archive type: 1 tar/cpio/ar, 2 gzip tar, 3 compress tar, 4 gzip
  // file, 5 compress file, 6 bzip2 tar, 7 bzip2 file, else 0.
  int TarArchiveType();

 private:
  struct Source;
  bool TryOpen(uint64_t offset, bool raw);
  void Close();
  [[noreturn]] void Broken();

  LibraryKind kind_;
  std::string path_;
  int fd_ = -1;
  uint64_t fileSize_ = 0;
  std::unique_ptr<Source> source_;
  struct archive* a_ = nullptr;
  bool raw_ = false;
  // The first header, read while the format was being found.
  struct archive_entry* pending_ = nullptr;
  bool pendingEof_ = false;
  bool first_ = true;
};

// CRC-32 (the ZIP polynomial) continued over data.
uint32_t Crc32(uint32_t crc, const void* data, size_t size);

}  // namespace pino::arclib
