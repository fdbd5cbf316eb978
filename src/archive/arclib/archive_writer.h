// Creating and changing archives for our libraries. The files a command line
// names are gathered into entries with stored names; an existing archive is
// rewritten through the read side, entry by entry, into a temporary file in
// the archive's folder that replaces the archive only when everything was
// written. A failure leaves the old archive as it was.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/arclib/command_line.h"

namespace pino::arclib {

// One entry to write.
struct WriteEntry {
  std::string name;  // stored name, CP932, "/" between folders, no trailing "/"
  bool dir = false;
  int64_t mtime = 0;  // Unix seconds
  long mtimeNsec = 0;
  unsigned perm = 0644;
};

// Where entries go: a format's writer on an open file.
class ArchiveSink {
 public:
  virtual ~ArchiveSink() = default;
  virtual void Add(const WriteEntry& entry, const std::string& data) = 0;
  // Writes what is left (end records); throws ArcFailure.
  virtual void Finish() = 0;
};

// A file found for a command line.
struct SourceFile {
  std::string path;  // CP932 path for the OS
  WriteEntry entry;
};

struct GatherRules {
  bool flat = false;          // stored names are file names only
  bool recurse = false;       // wildcards also match in subfolders
  bool folderEntries = false; // an entry for each folder of a stored path
};

// The files and folders a command line names, relative to its base folder,
// in the order named, each stored name once. Throws ArcFailure for a name
// that matches nothing.
std::vector<SourceFile> GatherSources(const ParsedCommandLine& line, const GatherRules& rules);

// The stored name of a path relative to the base folder: the root of an
// absolute name ("/" or a drive) and ".." parts dropped, "/" separators.
std::string StoredName(const std::string& path);

enum class WriteMode {
  Create,   // a new archive of the named files
  Add,      // add, replacing entries of the same name
  AddNewer, // add, replacing entries of the same name only by newer files
  Freshen,  // replace only entries that exist, by newer files
  Delete,   // remove entries the names match
};

// Makes the sink for a library's format on an open descriptor (the
// temporary file).
using SinkFactory = std::unique_ptr<ArchiveSink> (*)(LibraryKind kind, int fd, const ParsedCommandLine& line);

// Runs a write command. Throws ArcFailure.
void WriteArchive(LibraryKind kind, WriteMode mode, const ParsedCommandLine& line, const GatherRules& rules,
                  SinkFactory factory);

// The libarchive writers: ZIP (CP932 names, deflate at -0…-9), 7z (LZMA2),
// restricted pax tar with UTF-8 names (-z[N] gzip, -B[N] bzip2).
std::unique_ptr<ArchiveSink> MakeLibarchiveSink(LibraryKind kind, int fd, const ParsedCommandLine& line);

}  // namespace pino::arclib
