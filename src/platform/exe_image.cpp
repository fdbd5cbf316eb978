/*
 * Finds where an executable's own image ends by reading only its headers through the given reader,
 * never the whole file. ElfImageEnd and PeImageEnd each read fixed header fields with Uint and
 * give nothing as soon as a read fails or a field points outside fileSize. ExeImageEnd tries ELF
 * before PE, so any file that passes the ELF check never reaches the PE reader.
 */
#include "platform/exe_image.h"

#include <algorithm>

namespace pino::platform {
namespace {

// An unsigned integer of width bytes.
std::optional<uint64_t> Uint(const ReadAtFn& read, uint64_t offset, int width, bool bigEndian = false) {
  // Assembles the value from the most significant byte down: little-endian walks the bytes from
  // last to first, so the bytes 01 02 at width 2 give 0x0201, and big-endian gives 0x0102.
  auto b = read(offset, static_cast<uint64_t>(width));
  // A short read, such as one at the file's end, counts as a failure just like a refused one.
  if (!b || b->size() != static_cast<size_t>(width)) return std::nullopt;
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) {
    auto byte = static_cast<unsigned char>((*b)[bigEndian ? i : width - 1 - i]);
    v = (v << 8) | byte;
  }
  return v;
}

}  // namespace

std::optional<uint64_t> ElfImageEnd(uint64_t fileSize, const ReadAtFn& read) {
  auto ident = read(0, 16);
  // The 16 identification bytes must start with 0x7F 'E' 'L' 'F'.
  if (!ident || ident->size() != 16 || ident->compare(0, 4, "\x7F" "ELF") != 0) return std::nullopt;
  const int cls = (*ident)[4];
  const int data = (*ident)[5];
  // Byte 4 is the class (1 for 32-bit, 2 for 64-bit) and byte 5 the byte order (1 for
  // little-endian, 2 for big-endian); any other value rejects the file.
  if ((cls != 1 && cls != 2) || (data != 1 && data != 2)) return std::nullopt;
  const bool is64 = cls == 2;
  const bool be = data == 2;
  const int word = is64 ? 8 : 4;

  auto phoff = Uint(read, is64 ? 0x20 : 0x1C, word, be);
  auto shoff = Uint(read, is64 ? 0x28 : 0x20, word, be);
  auto phentsize = Uint(read, is64 ? 0x36 : 0x2A, 2, be);
  auto phnum = Uint(read, is64 ? 0x38 : 0x2C, 2, be);
  auto shentsize = Uint(read, is64 ? 0x3A : 0x2E, 2, be);
  auto shnum = Uint(read, is64 ? 0x3C : 0x30, 2, be);
  if (!phoff || !shoff || !phentsize || !phnum || !shentsize || !shnum) return std::nullopt;

  // The ELF header itself (52 bytes for 32-bit, 64 bytes for 64-bit) is the smallest possible end.
  uint64_t end = is64 ? 64 : 52;
  uint64_t sectionCount = *shnum;
  uint64_t segmentCount = *phnum;
  // A zero section-header offset means there is no section table, so only the segments count.
  if (*shoff != 0) {
    if (*shoff > fileSize) return std::nullopt;
    // Extended numbering: the real counts sit in the first section header.
    if (sectionCount == 0 || segmentCount == 0xFFFF) {
      // The first section header must be large enough to hold the size and link fields read from
      // it.
      if (*shentsize < (is64 ? 64u : 40u)) return std::nullopt;
      if (sectionCount == 0) {
        auto n = Uint(read, *shoff + (is64 ? 0x20 : 0x14), word, be);
        if (!n) return std::nullopt;
        sectionCount = *n;
      }
      if (segmentCount == 0xFFFF) {
        auto n = Uint(read, *shoff + (is64 ? 0x2C : 0x1C), 4, be);
        if (!n) return std::nullopt;
        segmentCount = *n;
      }
    }
    // Each bound is compared with what is left of the file after the offset, so no sum is formed
    // past fileSize.
    if (sectionCount > fileSize || *shentsize * sectionCount > fileSize - *shoff) return std::nullopt;
    end = std::max(end, *shoff + *shentsize * sectionCount);
  }
  if (segmentCount != 0) {
    if (*phentsize < (is64 ? 56u : 32u) || *phoff > fileSize || segmentCount > fileSize ||
        *phentsize * segmentCount > fileSize - *phoff) {
      return std::nullopt;
    }
    for (uint64_t i = 0; i < segmentCount; ++i) {
      const uint64_t ph = *phoff + *phentsize * i;
      auto offset = Uint(read, ph + (is64 ? 0x08 : 0x04), word, be);
      auto filesz = Uint(read, ph + (is64 ? 0x20 : 0x10), word, be);
      // A segment whose data runs past the file rejects the whole image rather than being skipped.
      if (!offset || !filesz || *offset > fileSize || *filesz > fileSize - *offset) return std::nullopt;
      end = std::max(end, *offset + *filesz);
    }
  }
  return end;
}

std::optional<uint64_t> PeImageEnd(uint64_t fileSize, const ReadAtFn& read) {
  auto first = read(0, 1);
  // The reader only checks the first byte of the DOS header and does not look at the second.
  if (!first || first->empty() || ((*first)[0] != 'M' && (*first)[0] != 'm')) return std::nullopt;
  // The 4-byte field at 0x3C holds the offset of the PE signature; the section count lies 6 bytes
  // past it and the optional-header size 20 bytes past it.
  auto h = Uint(read, 0x3C, 4);
  if (!h) return std::nullopt;
  auto sectionCount = Uint(read, *h + 6, 2);
  auto optionalSize = Uint(read, *h + 20, 2);
  if (!sectionCount || !optionalSize) return std::nullopt;
  // The section table follows the 4-byte signature, the 20-byte file header and the optional
  // header; each entry is 40 bytes, with the raw size at 16 and the raw pointer at 20.
  const uint64_t table = *h + 24 + *optionalSize;
  uint64_t end = 0;
  for (uint64_t i = 0; i < *sectionCount; ++i) {
    auto rawSize = Uint(read, table + 40 * i + 16, 4);
    auto rawPointer = Uint(read, table + 40 * i + 20, 4);
    if (!rawSize || !rawPointer) return std::nullopt;
    // Sections with no raw data, such as uninitialized data, occupy nothing in the file and are
    // skipped.
    if (*rawSize != 0) end = std::max(end, *rawPointer + *rawSize);
  }
  // No section with raw data, or an end beyond the file, gives nothing.
  if (end == 0 || end > fileSize) return std::nullopt;
  return end;
}

std::optional<uint64_t> ExeImageEnd(uint64_t fileSize, const ReadAtFn& read) {
  if (auto e = ElfImageEnd(fileSize, read)) return e;
  return PeImageEnd(fileSize, read);
}

}  // namespace pino::platform
