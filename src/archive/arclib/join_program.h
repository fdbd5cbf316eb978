// A self-extracting program on disk: a self-extractor followed by an archive,
// written under a temporary name beside the target and renamed over it at
// the end, so a failure leaves no half-written program.
#pragma once

#include <sys/types.h>

#include <string>

namespace pino::arclib {

enum class JoinResult { Ok, ModuleUnreadable, ArchiveUnreadable, WriteFailed };

// Joins the files (OS paths). mode 0 gives the program the module's own
// permission bits.
JoinResult JoinProgramAndArchive(const std::string& moduleOsPath, const std::string& archiveOsPath,
                                 const std::string& targetOsPath, mode_t mode = 0);

}  // namespace pino::arclib
