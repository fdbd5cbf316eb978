// Our archiver libraries: UNLHA32.DLL, UNZIP32.DLL, CAB32.DLL, TAR32.DLL,
// UNRAR32.DLL and 7-zip32.dll, each a module of entries under the names the
// bindings look up.
#pragma once

#include <string>

#include "archive/arclib/arclib.h"
#include "archive/arclib/command_line.h"

namespace pino::arclib {

struct LibraryInfo {
  LibraryKind kind;
  const char* fileName;  // "UNLHA32.DLL"
  const char* prefix;    // "Unlha"
};

// The module of one library.
ModuleHandle MakeLibraryModule(const LibraryInfo& info);

// Runs a command line as the library's command entry does, throwing
// ArcFailure for a failure (tests and the self-extractor use it directly).
void RunLibraryCommand(LibraryKind kind, uintptr_t window, std::string_view line);

// ZIP32J.DLL: the module with its "Zip" entry, and that entry's work for
// tests (throws ArcFailure).
ModuleHandle MakeZipWriterModule();
void RunZipWriterCommand(std::string_view line);

}  // namespace pino::arclib
