// The self-extracting commands of UNLHA32 ("s") and CAB32 ("-f"): the
// archive is appended to our self-extractor, pinotaru-sfx, which finds it at
// the end of its own image when it runs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "archive/arclib/command_line.h"

namespace pino::arclib {

// The first 8 bytes of a name, one byte fewer when the 8th is the lead byte
// of a double-byte character (which is never split).
std::string FirstEightCharacters(std::string_view name);

// Where the self-extractor is; "" when it is missing. The archive component
// installs its own look-up; until then the self-extractor is missing.
using SfxProgramFinder = std::function<std::string()>;
void SetSfxProgramFinder(SfxProgramFinder finder);

// True for the self-extracting command of a library.
bool IsSfxCommand(LibraryKind kind, const std::string& command);

// Writes the program for a parsed "s" or "-f" line: the folder of the line
// (else the archive's) + the archive's base name (LHA: its first 8
// characters) + ".exe", mode 0755. Throws ArcFailure.
void RunSfxCommand(LibraryKind kind, const ParsedCommandLine& line);

}  // namespace pino::arclib
