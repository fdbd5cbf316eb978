// Small file helpers shared by the container, cipher and overlay code. Paths
// here are OS paths (UTF-8); callers convert the script's CP932 names first.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pino::mixio {

// Owns a file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd() { Close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor; false when close reported an error.
  bool Close();

 private:
  int fd_ = -1;
};

// Opens a file for reading; an invalid Fd on failure.
Fd OpenForRead(const std::string& osPath);
// The size of an open file, or -1.
int64_t FileSize(int fd);
// Reads exactly size bytes at offset into out (replacing its content); false
// on an error or when the file ends first.
bool ReadAt(int fd, uint64_t offset, size_t size, std::string& out);
// Reads a whole file; false on any failure.
bool ReadWholeFile(const std::string& osPath, std::string& out);

// A file written beside its target under a temporary name and renamed over the
// target by Commit, so a failed write never leaves a half-written file under
// the target's name. Without Commit the temporary file is removed.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string osPath);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  bool ok() const { return ok_; }
  // Appends at the current end of what was written sequentially.
  bool Write(std::string_view data);
  // Writes at a given offset without moving the sequential position.
  bool WriteAt(uint64_t offset, std::string_view data);
  // Copies size bytes of another open file, from offset, to the end.
  bool CopyFrom(int fd, uint64_t offset, uint64_t size);
  uint64_t Position() const { return pos_; }
  // Gives the file these permission bits (default: 0666 less the umask).
  bool SetMode(mode_t mode);
  // Closes and renames over the target; false (and nothing replaced) when any
  // step failed.
  bool Commit();

 private:
  std::string target_;
  std::string temp_;
  Fd fd_;
  uint64_t pos_ = 0;
  bool ok_ = false;
  bool committed_ = false;
};

// Writes a whole file through a ReplacingFile.
bool WriteWholeFile(const std::string& osPath, std::string_view data);

}  // namespace pino::mixio
