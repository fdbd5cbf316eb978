// Where an executable's own image ends. Data appended to a program (a
// stand-alone script's container, a self-extracting archive) starts there.
// The readers look only at the headers and never trust them: a header that
// points outside the file gives nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pino::platform {

// Reads count bytes at offset of the file being examined; nothing when the
// range lies outside it. May throw on a read error.
using ReadAtFn = std::function<std::optional<std::string>(uint64_t offset, uint64_t count)>;

// The end of an ELF image: the largest of the section-header table's end and
// every segment's end.
std::optional<uint64_t> ElfImageEnd(uint64_t fileSize, const ReadAtFn& read);

// The end of a Windows executable's image (first byte "M" or "m"): the
// largest end of a section's raw data.
std::optional<uint64_t> PeImageEnd(uint64_t fileSize, const ReadAtFn& read);

// Either of the two, tried in that order.
std::optional<uint64_t> ExeImageEnd(uint64_t fileSize, const ReadAtFn& read);

}  // namespace pino::platform
