// Extraction to disk for our libraries: entry selection, the safety rules
// and the overwrite rules, over ArcReader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/arclib/arclib.h"
#include "archive/arclib/command_line.h"

namespace pino::arclib {

enum class Overwrite {
  Always,   // an existing file is replaced
  Never,    // an existing file is kept
  Rename,   // the new file gets a free name ("a_1.txt")
  IfNewer,  // an existing file is replaced only by a newer entry
};

struct ExtractRequest {
  std::string archive;   // CP932 path
  std::string folder;    // CP932 destination; empty: the current folder
  bool flat = false;     // folders of the entries dropped
  Overwrite overwrite = Overwrite::IfNewer;
  std::vector<std::string> names;     // wildcards (CP932); none: every entry
  std::vector<std::string> excluded;  // wildcards (CP932)
  // Progress: the owner window registered with the progress owners, and a
  // library callback given with SetOwnerWindowEx (either may be unset).
  uintptr_t window = 0;
  const ArchiverProc* proc = nullptr;
};

// True when an entry name (CP932, "/"-separated) is selected by a wildcard:
// the whole name matches, or, for a wildcard without a folder, its file-name
// part does. A wildcard naming a folder selects what lies in it.
bool EntryMatches(const std::string& name, const std::string& wildcard);
// The selection of a request: a name is selected by one of the names (or
// there are none) and by none of the exclusions.
bool EntrySelected(const std::string& name, const std::vector<std::string>& names,
                   const std::vector<std::string>& excluded);

// True for a stored name (UTF-8, "/"-separated) that would land outside the
// destination: absolute, with a drive, or climbing out through "..".
bool IsDangerousEntryName(const std::string& osName);
// Extracts what the request selects. Dangerous entries are skipped and the
// rest is extracted; they are reported at the end. A symbolic link is
// dangerous when its target, resolved from its folder through the links
// already there, leads outside the destination, and so is any entry whose
// path passes through a link. Each file is written to a temporary file that
// takes its place only when the entry checks out. Throws ArcFailure (a broken
// entry ends the extraction, naming it).
void ExtractArchive(LibraryKind kind, const ExtractRequest& request);

}  // namespace pino::arclib
