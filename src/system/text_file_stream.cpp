#include "system/text_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

TTextFileStream::TTextFileStream(std::string_view path, int mode) : path_(path) {
  int flags = O_CLOEXEC;
  if (mode == kCreate) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 3) {
      case 0: flags |= O_RDONLY; break;
      case 1: flags |= O_WRONLY; break;
      default: flags |= O_RDWR; break;
    }
  }
  fd_ = ::open(OsPath(path).c_str(), flags, 0666);
  if (fd_ < 0) Fail();
}

TTextFileStream::~TTextFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TTextFileStream::Fail() const {
  throw std::runtime_error("ファイル\"" + path_ + "\"の、読み込みか書き込みに、失敗しました。");
}

void TTextFileStream::DropBuffer() { current_ = limit_ = 0; }

bool TTextFileStream::Fill() {
  ssize_t n;
  do {
    n = ::pread(fd_, buffer_, kBufferSize, filePos_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Fail();
  current_ = 0;
  limit_ = static_cast<size_t>(n);
  filePos_ += n;
  return n > 0;
}

std::string TTextFileStream::ReadLine() {
  std::string line;
  if (current_ >= limit_) filePos_ = position_;
  bool more = current_ < limit_ || Fill();
  while (more) {
    const unsigned char b = buffer_[current_];
    if (IsLeadByte(b)) {
      line += static_cast<char>(b);
      ++current_;
      if (current_ >= limit_ && !Fill()) break;
      line += static_cast<char>(buffer_[current_++]);
    } else if (b == '\r') {
      ++current_;
      if (current_ >= limit_ && !Fill()) break;
      if (buffer_[current_] == '\n') ++current_;
      break;
    } else if (b == '\n' || b == 0) {
      // A NUL ends the line like a line end and is consumed with it, so the
      // next read goes on after it.
      ++current_;
      break;
    } else {
      line += static_cast<char>(b);
      ++current_;
    }
    if (current_ >= limit_) more = Fill();
  }
  position_ = filePos_ - static_cast<int64_t>(limit_ - current_);
  return line;
}

void TTextFileStream::WriteBytes(std::string_view bytes) {
  DropBuffer();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, position_ + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail();
    done += static_cast<size_t>(n);
  }
  position_ += static_cast<int64_t>(done);
}

void TTextFileStream::WriteLine(std::string_view text) {
  std::string out(text);
  out += "\r\n";
  WriteBytes(out);
}

std::string TTextFileStream::ReadBytes(size_t n) {
  DropBuffer();
  std::string out(n, '\0');
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd_, out.data() + done, n - done, position_ + static_cast<int64_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) Fail();
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  // Past the end the value keeps its length, filled with zero bytes.
  position_ += static_cast<int64_t>(done);
  return out;
}

int64_t TTextFileStream::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail();
  return st.st_size;
}

bool TTextFileStream::Eof() { return position_ >= Size(); }

void TTextFileStream::Seek(int64_t offset, int origin) {
  int64_t target = origin == SEEK_END ? Size() + offset : offset;
  if (target < 0) target = 0;
  position_ = target;
  DropBuffer();
}

}  // namespace pino
