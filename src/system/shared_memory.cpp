/*
 * Maps named POSIX shared memory objects as a byte stream with its own position.
 * SharedBlockObjectName turns a CP932 block name into an object name, and the constructor opens or
 * creates that object, sizes it and maps it. Read, Write and Seek then move through the mapping.
 * The destructor unmaps it but keeps the object, which only RemoveSharedBlock unlinks by name.
 */
#include "system/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <stdexcept>

#include "platform/text.h"

namespace pino {

std::string SharedBlockObjectName(std::string_view name) {
  std::string result = "/pinotaru-";
  // "%" is escaped as well as "/", so an escaped slash and a literal "%2F" stay distinct: "a/b"
  // gives "/pinotaru-a%2Fb", while "a%2Fb" gives "/pinotaru-a%252Fb".
  for (char c : platform::Cp932ToUtf8(name)) {
    if (c == '%') {
      result += "%25";
    } else if (c == '/') {
      result += "%2F";
    } else {
      result += c;
    }
  }
  return result;
}

TCommonMemoryStream::TCommonMemoryStream(const std::string& name, int32_t size)
    : object_(SharedBlockObjectName(name)), size_(size) {
  const std::string& object = object_;
  auto fail = [&name] { throw std::runtime_error(name + "を開けません。"); };
  if (size < 0) fail();
  bool& created = created_;
  // O_EXCL tells a new object from an existing one: success means this stream made it, and on
  // EEXIST the existing object is opened instead.
  int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    created = true;
  } else if (errno == EEXIST) {
    fd = shm_open(object.c_str(), O_RDWR, 0);
  }
  if (fd < 0) fail();
  struct stat st {};
  // A new object (or one another program made smaller) grows to the size,
  // zero-filled; a larger one is left as it is.
  if (fstat(fd, &st) != 0 || (st.st_size < size && ftruncate(fd, size) != 0)) {
    close(fd);
    // Only an object this stream made is unlinked on failure, so a failed open never removes a
    // block another program holds.
    if (created) shm_unlink(object.c_str());
    fail();
  }
  // With size 0 nothing is mapped and memory_ stays null; Read then returns 0, and any nonzero
  // Write raises.
  if (size > 0) {
    void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      close(fd);
      if (created) shm_unlink(object.c_str());
      fail();
    }
    memory_ = static_cast<uint8_t*>(view);
  }
  // The mapping stays valid after the descriptor is closed.
  close(fd);
}

TCommonMemoryStream::~TCommonMemoryStream() {
  if (memory_) munmap(memory_, static_cast<size_t>(size_));
}

int32_t TCommonMemoryStream::Read(void* buffer, int32_t count) {
  if (position_ < 0 || count < 0 || position_ >= size_) return 0;
  // Example: with size 10, position 7 and count 5, n is 3 and the position becomes 10.
  const int32_t n = std::min(count, size_ - position_);
  if (n <= 0) return 0;
  std::memcpy(buffer, memory_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int32_t TCommonMemoryStream::Write(const void* buffer, int32_t count) {
  // The 64-bit sum keeps position + count from overflowing. A write ending exactly at the end is
  // allowed, but one byte past it raises.
  if (position_ < 0 || count < 0 || static_cast<int64_t>(position_) + count < 1) return 0;
  if (static_cast<int64_t>(position_) + count > size_) throw std::runtime_error("共有メモリを逸脱した書き込み");
  std::memcpy(memory_ + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  return count;
}

// The position is not clamped here; Read and Write check it themselves.
int32_t TCommonMemoryStream::Seek(int32_t offset, int origin) {
  switch (origin) {
    case 0: position_ = offset; break;
    case 1: position_ += offset; break;
    case 2: position_ = size_ + offset; break;
    default: break;
  }
  return position_;
}

void RemoveSharedBlock(const std::string& objectName) { shm_unlink(objectName.c_str()); }

}  // namespace pino
