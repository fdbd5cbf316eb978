// The container behind an executable. A stand-alone program is a runtime
// executable with a container appended. The container is found
//  - through the 16-byte trailer our writer appends at the very end: "fMixTail"
//    and the container's offset as a little-endian u64;
//  - else, in an ELF runtime, at the end of the ELF image (the largest of the
//    section-header table's end and every segment's end);
//  - else, in a Windows executable (first byte "M" or "m"), behind the
//    section whose raw data ends last.
// Either way the bytes there must begin with "fMix".
#pragma once

#include <cstdint>
#include <string>

namespace pino {

// The running executable.
inline constexpr const char* kRunningExeFileName = "/proc/self/exe";

// Copies the container appended to an executable into stream (the trailer, if
// any, is left out). False when the file is no executable we know or no
// container follows its image. Throws EFileMix when the file cannot be opened
// or read. exeFileName is a CP932 name.
bool ExtractExeOverlay(const std::string& exeFileName, std::string& stream);

// Creates outFileName as the first file followed by the second. False on any
// failure (and an existing outFileName is left untouched).
bool JoinFiles(const std::string& outFileName, const std::string& firstFileName,
               const std::string& secondFileName);

// The size of an executable's own image: the offset of a container appended
// to it (found through the trailer or at the end of an ELF image), else the
// whole file's size. Throws EFileMix when the file cannot be opened or read.
uint64_t ExeImageSize(const std::string& exeFileName);

// Writes a stand-alone program: the runtime stub's own image (a stub that is
// itself a stand-alone program gives its runtime only), the container file
// and the trailer that points at the container. The output gets mode 0755.
// False on any failure (an existing outFileName is left untouched).
bool JoinExeAndContainer(const std::string& outFileName, const std::string& stubFileName,
                         const std::string& containerFileName);

}  // namespace pino
