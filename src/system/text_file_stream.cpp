#include "system/text_file_stream.h"

#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Every open stream, so that one with bytes held back is written out before
// another stream, a command or the end of the process looks at its file.
// Made once and never freed: the exit handler may run after static objects
// are gone.
struct TOpenStreams {
  std::mutex lock;
  std::vector<TTextFileStream*> streams;
};

TOpenStreams& OpenStreams() {
  static TOpenStreams* open = [] {
    auto* made = new TOpenStreams;
    SetBeforeOsPathHook(&TTextFileStream::FlushAll);
    std::atexit(&TTextFileStream::FlushAll);
    return made;
  }();
  return *open;
}

// The bytes that end a run of plain bytes in a line: the line ends (CR, LF,
// NUL) and the lead bytes of double-byte characters.
constexpr std::array<bool, 256> kEndsRun = [] {
  std::array<bool, 256> ends{};
  ends['\r'] = ends['\n'] = ends[0] = true;
  for (int c = 0x81; c <= 0x9F; ++c) ends[c] = true;
  for (int c = 0xE0; c <= 0xFC; ++c) ends[c] = true;
  return ends;
}();

// The first byte at or after `from` that ends a run, or `limit`. Sixteen
// (then eight) bytes at a time while they are all printable ASCII
// (0x20-0x7F), which never end a run: a line of a text file is mostly such
// bytes.
[[gnu::always_inline]] inline size_t RunEnd(const unsigned char* buffer, size_t from, size_t limit) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  constexpr uint64_t kSpaces = 0x2020202020202020ull;
  size_t i = from;
  for (;;) {
#if defined(__SSE2__)
    // Taken as signed bytes, exactly 0x20-0x7F are above 0x1F.
    const __m128i belowSpace = _mm_set1_epi8(0x1F);
    while (i + 16 <= limit) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + i));
      const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, belowSpace)));
      if (plain != 0xFFFF) {
        i += static_cast<size_t>(__builtin_ctz(~plain));
        break;
      }
      i += 16;
    }
#endif
    while (i + 8 <= limit) {
      uint64_t w;
      std::memcpy(&w, buffer + i, 8);
      // A byte from 0x80 up, or one below 0x20 (the test may also mark a
      // byte after such a one; the byte loop below sorts that out).
      if (((w | ((w - kSpaces) & ~w)) & kHigh) != 0) break;
      i += 8;
    }
    const size_t stop = std::min(i + 8, limit);
    while (i < stop && !kEndsRun[buffer[i]]) ++i;
    if (i < stop || i >= limit) return i;
  }
}

}  // namespace

TTextFileStream::TTextFileStream(std::string_view path, int mode) : path_(path), owner_(std::this_thread::get_id()) {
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
  TOpenStreams& open = OpenStreams();
  // OsPath writes out what the other streams hold, so a stream opened with
  // O_TRUNC or reading the same file starts from every byte written so far.
  fd_ = ::open(OsPath(path).c_str(), flags, 0666);
  if (fd_ < 0) Fail();
  struct stat st {};
  if (::fstat(fd_, &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  std::lock_guard<std::mutex> guard(open.lock);
  for (TTextFileStream* s : open.streams) {
    if (s->SameFileAs(*this)) {
      ++s->sameFileOthers_;
      ++sameFileOthers_;
    }
  }
  open.streams.push_back(this);
}

TTextFileStream::~TTextFileStream() {
  try {
    Flush();
  } catch (const std::exception&) {
    // A handle closed or dropped cannot report anything any more.
  }
  {
    TOpenStreams& open = OpenStreams();
    std::lock_guard<std::mutex> guard(open.lock);
    open.streams.erase(std::remove(open.streams.begin(), open.streams.end(), this), open.streams.end());
    for (TTextFileStream* s : open.streams) {
      if (s->SameFileAs(*this)) --s->sameFileOthers_;
    }
  }
  if (fd_ >= 0) ::close(fd_);
}

void TTextFileStream::Fail() const {
  throw std::runtime_error("ファイル\"" + path_ + "\"の、読み込みか書き込みに、失敗しました。");
}

void TTextFileStream::Flush() {
  if (pending_.empty()) return;
  // Taken out first: a failure drops the bytes rather than failing again on
  // every later access.
  std::string bytes;
  bytes.swap(pending_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, pendingAt_ + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail();
    done += static_cast<size_t>(n);
  }
  const int64_t end = pendingAt_ + static_cast<int64_t>(done);
  if (knownSize_ >= 0) knownSize_ = std::max(knownSize_, end);
  // Keep the buffer's room for the next run of writes.
  bytes.clear();
  if (bytes.capacity() <= 2 * kWriteBufferSize) pending_.swap(bytes);
}

void TTextFileStream::FlushAll() {
  // The handle's own next access reports its file; this caller is after
  // another one.
  FlushAllTelling();
}

std::string TTextFileStream::FlushAllTelling() {
  TOpenStreams& open = OpenStreams();
  const std::thread::id me = std::this_thread::get_id();
  std::string failure;
  std::lock_guard<std::mutex> guard(open.lock);
  for (TTextFileStream* s : open.streams) {
    if (s->owner_ != me) continue;
    // A command is about to touch some file by name: it may change its size.
    s->knownSize_ = -1;
    try {
      s->Flush();
    } catch (const std::exception& e) {
      if (failure.empty()) failure = e.what();
    }
  }
  return failure;
}

void TTextFileStream::FlushSameFileAgain() {
  // Alone on its file (the usual case, asked on every line read): only its
  // own bytes, without the list's lock.
  if (sameFileOthers_.load(std::memory_order_relaxed) == 0) {
    if (!pending_.empty()) Flush();
    return;
  }
  TOpenStreams& open = OpenStreams();
  std::lock_guard<std::mutex> guard(open.lock);
  for (TTextFileStream* s : open.streams) {
    if (s != this && !s->SameFileAs(*this)) continue;
    if (s->pending_.empty()) continue;
    if (s != this) knownSize_ = -1;  // another handle made the file longer
    s->Flush();
  }
}

// A read after a seek or a write starts small again: a script that moves
// about in the file or mixes reads and writes reads little ahead each time.
void TTextFileStream::DropBuffer() {
  current_ = limit_ = 0;
  fillSize_ = kFirstFillSize;
}

bool TTextFileStream::Fill() {
  ssize_t n;
  do {
    n = ::pread(fd_, buffer_, fillSize_, filePos_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Fail();
  fillSize_ = std::min(fillSize_ * 2, kBufferSize);
  current_ = 0;
  limit_ = static_cast<size_t>(n);
  filePos_ += n;
  return n > 0;
}

std::string TTextFileStream::ReadLine() {
  std::string line;
  ReadLineInto(line);
  return line;
}

void TTextFileStream::ReadLineInto(std::string& line) {
  FlushSameFile();
  bool more;
  if (current_ < limit_) {
    // The first run of plain bytes goes in one step; a line that ends
    // right after it inside the buffer (LF, NUL, or CR with the byte after
    // it there to see) is then done.
    const size_t run = RunEnd(buffer_, current_, limit_);
    line.clear();
    line.append(reinterpret_cast<const char*>(buffer_) + current_, run - current_);
    current_ = run;
    if (run < limit_) {
      const unsigned char b = buffer_[run];
      if (b == '\n' || b == 0 || (b == '\r' && run + 1 < limit_)) {
        current_ = run + 1;
        if (b == '\r' && buffer_[current_] == '\n') ++current_;
        position_ = filePos_ - static_cast<int64_t>(limit_ - current_);
        return;
      }
    }
    more = true;
  } else {
    line.clear();
    filePos_ = position_;
    more = Fill();
  }
  while (more) {
    // The bytes up to the next line end or lead byte go in one step.
    const size_t run = RunEnd(buffer_, current_, limit_);
    line.append(reinterpret_cast<const char*>(buffer_) + current_, run - current_);
    current_ = run;
    if (current_ >= limit_) {
      more = Fill();
      continue;
    }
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
    } else {
      // LF, or a NUL, which ends the line like a line end and is consumed
      // with it, so the next read goes on after it.
      ++current_;
      break;
    }
    if (current_ >= limit_) more = Fill();
  }
  position_ = filePos_ - static_cast<int64_t>(limit_ - current_);
}

void TTextFileStream::WriteBytes(std::string_view bytes) {
  DropBuffer();
  // Held back only while the writes follow each other in the file.
  if (!pending_.empty() && pendingAt_ + static_cast<int64_t>(pending_.size()) != position_) Flush();
  if (pending_.empty()) pendingAt_ = position_;
  pending_.append(bytes);
  position_ += static_cast<int64_t>(bytes.size());
  if (pending_.size() >= kWriteBufferSize) Flush();
}

void TTextFileStream::WriteLine(std::string_view text) {
  DropBuffer();
  if (!pending_.empty() && pendingAt_ + static_cast<int64_t>(pending_.size()) != position_) Flush();
  if (pending_.empty()) pendingAt_ = position_;
  pending_.append(text);
  pending_.append("\r\n", 2);
  position_ += static_cast<int64_t>(text.size()) + 2;
  if (pending_.size() >= kWriteBufferSize) Flush();
}

std::string TTextFileStream::ReadBytes(size_t n) {
  FlushSameFile();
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
  FlushSameFile();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail();
  knownSize_ = st.st_size;
  return st.st_size;
}

bool TTextFileStream::Eof() {
  FlushSameFile();
  if (knownSize_ >= 0 && position_ < knownSize_) return false;
  return position_ >= Size();
}

void TTextFileStream::Seek(int64_t offset, int origin) {
  FlushSameFile();
  int64_t target = origin == SEEK_END ? Size() + offset : offset;
  if (target < 0) target = 0;
  position_ = target;
  DropBuffer();
}

}  // namespace pino
