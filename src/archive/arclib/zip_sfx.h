// ZIP32J's "-A" and "-J": a ZIP that follows a program (a self-extracting
// archive) has the offsets of its local headers, central directory and end
// records (Zip64 ones too) shifted by the size of what precedes it, so that
// it reads as a plain ZIP; "-J" strips that prefix again.
#pragma once

#include <string>

namespace pino::arclib {

// "-A": the ZIP at the end of the file at path (CP932) gets offsets that
// count from the start of the file. Throws ArcFailure.
void AdjustZipOffsets(const std::string& path);

// "-J": the file at path keeps only its ZIP, offsets counting from the ZIP's
// first header. Throws ArcFailure.
void StripZipPrefix(const std::string& path);

// What precedes the ZIP in the file at path: "" for a plain ZIP or a file
// whose ZIP cannot be found.
std::string ZipPrefix(const std::string& path);

// "-A" on bytes in memory (path names them in errors). Throws ArcFailure.
void AdjustZipBytes(std::string& bytes, const std::string& path);

}  // namespace pino::arclib
