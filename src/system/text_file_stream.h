// An open file read line by line (Shift_JIS aware) through a read-ahead
// buffer (4 KB after a seek or a write, growing to 64 KB while the reads go
// straight on), and written at the same logical position.
//
// The logical position is the offset of the next byte a line read returns;
// line writes and binary reads and writes all work there, whatever the
// read-ahead has fetched. I/O failures raise std::runtime_error.
//
// Writes are gathered in memory (up to kWriteBufferSize bytes, one run of
// bytes that follow each other in the file) and written with one call. They
// are written out before anything else looks at the file: a read, a seek,
// the size or the end test on any handle of the same file, opening another
// handle, closing, any command that hands a file name to the OS (OsPath),
// and the end of the process. So every reader sees the bytes in the order
// they were written, as if each write had gone to the file at once.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace pino {

class TTextFileStream {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;
  static constexpr size_t kFirstFillSize = 4096;
  static constexpr size_t kWriteBufferSize = 64 * 1024;

  // Open modes as scripts give them: the low two bits 0 read, 1 write, 2 read
  // and write; the share bits (16, 32, 48, 64) are accepted and ignored;
  // 65535 creates (or empties) the file for reading and writing.
  static constexpr int kCreate = 65535;

  // Opens the file (CP932 path); throws std::runtime_error when it cannot.
  TTextFileStream(std::string_view path, int mode);
  // Writes out what it holds; a failure then is lost with the handle.
  ~TTextFileStream();
  TTextFileStream(const TTextFileStream&) = delete;
  TTextFileStream& operator=(const TTextFileStream&) = delete;

  // The next line without its end. A line ends at CR, LF, CR LF (also when
  // the CR and the LF lie in two buffer fills) or NUL; the end is consumed.
  // The trail byte of a double-byte character is never taken for an end.
  std::string ReadLine();
  // The same into `out` (emptied first), keeping its room: a loop over a
  // file's lines then makes no new text for each line. On a failure `out`
  // holds what was read so far.
  void ReadLineInto(std::string& out);
  // Writes text and CR LF at the logical position.
  void WriteLine(std::string_view text);
  // Writes the bytes at the logical position.
  void WriteBytes(std::string_view bytes);
  // Reads up to n bytes at the logical position; fewer at the end.
  std::string ReadBytes(size_t n);
  bool Eof();
  // Moves the logical position (origin: SEEK_SET or SEEK_END); a position
  // before the start becomes 0.
  void Seek(int64_t offset, int origin);
  int64_t Position() const { return position_; }
  int64_t Size();
  // Writes out the bytes held back; raises std::runtime_error when the file
  // does not take them (they are dropped then).
  void Flush();

  // Writes out what the streams of this thread hold (failures are dropped:
  // the caller is about to touch a file, or the process is ending).
  static void FlushAll();
  // The same at the end of a run, where a failure can still be told: the
  // message of the first stream whose file did not take its bytes (empty
  // when all were written).
  static std::string FlushAllTelling();

 private:
  // Fills the buffer at the file's position; false when no data is left.
  bool Fill();
  void DropBuffer();
  // Flushes every stream of this thread open on the same file as this one.
  void FlushSameFile() {
    // Alone on its file with nothing held (a loop reading a file's lines):
    // nothing to do, asked on every line.
    if (sameFileOthers_.load(std::memory_order_relaxed) == 0 && pending_.empty()) return;
    FlushSameFileAgain();
  }
  void FlushSameFileAgain();
  // Another stream of the same thread on the same file.
  bool SameFileAs(const TTextFileStream& other) const {
    return owner_ == other.owner_ && device_ == other.device_ && inode_ == other.inode_;
  }
  [[noreturn]] void Fail() const;

  int fd_ = -1;
  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::thread::id owner_;
  unsigned char buffer_[kBufferSize];
  size_t current_ = 0;  // next unread byte in the buffer
  size_t limit_ = 0;    // one past the valid bytes
  size_t fillSize_ = kFirstFillSize;  // the bytes the next fill asks for
  int64_t position_ = 0;
  int64_t filePos_ = 0;  // the file offset right after the last fill
  std::string pending_;  // bytes not yet written, from pendingAt_ on
  int64_t pendingAt_ = 0;
  // The file's size when last asked (-1: not known). Only ever used to say
  // "not at the end yet": at or past it the size is asked again, so a file
  // that grows is still read to its new end.
  int64_t knownSize_ = -1;
  // The other open streams for which SameFileAs holds (kept by the list's
  // lock as streams open and close; read without it).
  std::atomic<int> sameFileOthers_{0};
};

}  // namespace pino
