/*
 * POSIX file helpers: an owning descriptor, exact-length reads and ReplacingFile. ReplacingFile
 * writes a new file under a unique temporary name beside its target and renames it into place on
 * Commit. Reads and writes use pread and pwrite at explicit offsets, retrying on EINTR and after
 * short transfers. In ReplacingFile, ok_ is a sticky failure flag: once a step fails, every later
 * call, Commit included, returns false. The destructor unlinks the temporary file unless Commit
 * succeeded.
 */
#include "system/mix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace pino::mixio {

// A self-move changes nothing; otherwise the current descriptor is closed before taking over the
// other's.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

// fd_ becomes -1 even when close fails, so a later Close or the destructor does not close the
// number again; a second Close returns true.
bool Fd::Close() {
  if (fd_ < 0) return true;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0;
}

Fd OpenForRead(const std::string& osPath) {
  int fd;
  do {
    fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return Fd(fd);
}

int64_t FileSize(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

// pread may return fewer bytes than asked, so this loops until size bytes are in; a zero return is
// end of file before size and gives false. A size of 0 returns true with out empty.
bool ReadAt(int fd, uint64_t offset, size_t size, std::string& out) {
  out.assign(size, '\0');
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadWholeFile(const std::string& osPath, std::string& out) {
  Fd fd = OpenForRead(osPath);
  if (!fd.valid()) return false;
  int64_t size = FileSize(fd.get());
  if (size < 0) return false;
  return ReadAt(fd.get(), 0, static_cast<size_t>(size), out);
}

namespace {

// Retries on EINTR and carries on after partial writes until every byte is out.
bool WriteAllAt(int fd, uint64_t offset, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Shared by every ReplacingFile in the process, so names made for the same target differ.
std::atomic<unsigned> tempCounter{0};

}  // namespace

// Tries up to 100 names such as target + ".1234-0.tmp", made with O_EXCL so an existing file is
// never reused. EEXIST and EINTR move on to the next name; any other error, or an empty target,
// leaves ok_ false.
ReplacingFile::ReplacingFile(std::string osPath) : target_(std::move(osPath)) {
  if (target_.empty()) return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u.tmp", static_cast<long>(::getpid()), tempCounter++);
    std::string temp = target_ + suffix;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = Fd(fd);
      temp_ = std::move(temp);
      ok_ = true;
      return;
    }
    if (errno != EEXIST && errno != EINTR) return;
  }
}

ReplacingFile::~ReplacingFile() {
  if (!committed_ && !temp_.empty()) {
    fd_.Close();
    ::unlink(temp_.c_str());
  }
}

bool ReplacingFile::Write(std::string_view data) {
  if (!ok_) return false;
  if (!WriteAllAt(fd_.get(), pos_, data)) return ok_ = false;
  pos_ += data.size();
  return true;
}

bool ReplacingFile::WriteAt(uint64_t offset, std::string_view data) {
  if (!ok_) return false;
  if (!WriteAllAt(fd_.get(), offset, data)) return ok_ = false;
  return true;
}

// Copies in chunks of at most 1 MiB through one buffer, so 2.5 MiB goes as 1, 1 and 0.5 MiB; a
// failed or short read fails the whole file.
bool ReplacingFile::CopyFrom(int fd, uint64_t offset, uint64_t size) {
  constexpr uint64_t kChunk = 1 << 20;
  std::string buf;
  while (ok_ && size > 0) {
    size_t n = static_cast<size_t>(size < kChunk ? size : kChunk);
    if (!ReadAt(fd, offset, n, buf)) return ok_ = false;
    if (!Write(buf)) return false;
    offset += n;
    size -= n;
  }
  return ok_;
}

bool ReplacingFile::SetMode(mode_t mode) {
  if (!ok_) return false;
  if (::fchmod(fd_.get(), mode) != 0) return ok_ = false;
  return true;
}

// The descriptor is closed before the rename, so an error reported by close stops the replace;
// committed_ keeps the destructor from unlinking the renamed file.
bool ReplacingFile::Commit() {
  if (!ok_ || committed_) return false;
  if (!fd_.Close()) return ok_ = false;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return ok_ = false;
  committed_ = true;
  return true;
}

// A failed Write skips Commit, so the destructor removes the temporary file and the target is
// untouched.
bool WriteWholeFile(const std::string& osPath, std::string_view data) {
  ReplacingFile out(osPath);
  return out.Write(data) && out.Commit();
}

}  // namespace pino::mixio
