// An open file read line by line (Shift_JIS aware) through a 4096-byte
// read-ahead buffer, and written at the same logical position.
//
// The logical position is the offset of the next byte a line read returns;
// line writes and binary reads and writes all work there, whatever the
// read-ahead has fetched. I/O failures raise std::runtime_error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pino {

class TTextFileStream {
 public:
  static constexpr size_t kBufferSize = 4096;

  // Open modes as scripts give them: the low two bits 0 read, 1 write, 2 read
  // and write; the share bits (16, 32, 48, 64) are accepted and ignored;
  // 65535 creates (or empties) the file for reading and writing.
  static constexpr int kCreate = 65535;

  // Opens the file (CP932 path); throws std::runtime_error when it cannot.
  TTextFileStream(std::string_view path, int mode);
  ~TTextFileStream();
  TTextFileStream(const TTextFileStream&) = delete;
  TTextFileStream& operator=(const TTextFileStream&) = delete;

  // The next line without its end. A line ends at CR, LF, CR LF (also when
  // the CR and the LF lie in two buffer fills) or NUL; the end is consumed.
  // The trail byte of a double-byte character is never taken for an end.
  std::string ReadLine();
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

 private:
  // Fills the buffer at the file's position; false when no data is left.
  bool Fill();
  void DropBuffer();
  [[noreturn]] void Fail() const;

  int fd_ = -1;
  std::string path_;
  unsigned char buffer_[kBufferSize];
  size_t current_ = 0;  // next unread byte in the buffer
  size_t limit_ = 0;    // one past the valid bytes
  int64_t position_ = 0;
  int64_t filePos_ = 0;  // the file offset right after the last fill
};

}  // namespace pino
