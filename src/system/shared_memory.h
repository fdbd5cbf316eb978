// Named blocks of shared memory other processes can open: POSIX shared
// memory objects named "/pinotaru-" + the block's name in UTF-8, with "%"
// and "/" written as %25 and %2F, so any program can share a block by
// name (/dev/shm/pinotaru-NAME).
//
// TCommonMemoryStream is a stream over one mapped block. It tells whether it
// created its block, so the run can remove the blocks it made when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pino {

class TCommonMemoryStream {
 public:
  // Opens the block of that name (CP932), creating it zero-filled with
  // `size` bytes when it is missing, and maps it. A block that cannot be
  // opened or mapped raises std::runtime_error with NAME + "を開けません。".
  TCommonMemoryStream(const std::string& name, int32_t size);
  ~TCommonMemoryStream();
  TCommonMemoryStream(const TCommonMemoryStream&) = delete;
  TCommonMemoryStream& operator=(const TCommonMemoryStream&) = delete;

  // Bytes copied out: 0 when the position or count is negative or nothing
  // is left; else as many as remain, up to count.
  int32_t Read(void* buffer, int32_t count);
  // Bytes copied in: 0 when the position or count is negative or position +
  // count < 1; past the end raises std::runtime_error
  // "共有メモリを逸脱した書き込み".
  int32_t Write(const void* buffer, int32_t count);
  // origin 0: from the start, 1: from the position, 2: from the end; other
  // origins leave the position. The new position (unbounded).
  int32_t Seek(int32_t offset, int origin);

  int32_t Size() const { return size_; }
  // True when this stream made the block (nobody had it before).
  bool Created() const { return created_; }
  const std::string& ObjectName() const { return object_; }
  int32_t Position() const { return position_; }

 private:
  std::string object_;
  bool created_ = false;
  uint8_t* memory_ = nullptr;
  int32_t size_ = 0;
  int32_t position_ = 0;
};

// The shared memory object name of a block name (CP932).
std::string SharedBlockObjectName(std::string_view name);

// Removes the block's name (the memory stays while a process maps it).
void RemoveSharedBlock(const std::string& objectName);

}  // namespace pino
