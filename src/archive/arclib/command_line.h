// Reading the command lines our archiver libraries receive. The wrappers of
// the archive component write them for Windows libraries: switches, the
// archive, a folder and file names, with double quotes around anything that
// may hold a blank. One tokenizer serves every library; each library has its
// own small grammar on top of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pino::arclib {

// The libraries, by the formats they read.
enum class LibraryKind { Lha, Zip, Cab, Tar, Rar, SevenZip };

// Splits a line at blanks and tabs outside double quotes and drops the
// quotes. Double-byte characters are stepped over whole. An empty pair of
// quotes gives an empty token.
std::vector<std::string> TokenizeCommandLine(std::string_view line);

struct ParsedCommandLine {
  // The command as written ("x", "-x", "e" …); empty when the line starts
  // with a switch or the archive.
  std::string command;
  // Every switch token as written, its "-" included (values glued to their
  // switch stay in the token; TAR's "-f" and "-o" values are taken out).
  std::vector<std::string> switches;
  std::string archive;
  // The destination or base folder; empty when the line names none.
  std::string folder;
  // File names from the line and from "@list" files, in order.
  std::vector<std::string> names;
  // Exclusion patterns (LHA "-jx…", 7-Zip "-x!…").
  std::vector<std::string> excluded;

  // True when a switch token equals sw.
  bool Has(std::string_view sw) const;
  // The rest of the last switch token that starts with prefix; false when
  // there is none.
  bool Value(std::string_view prefix, std::string& rest) const;
};

// Parses a line for a library. Throws ArcFailure for a "@list" file that
// cannot be read.
ParsedCommandLine ParseCommandLine(LibraryKind kind, std::string_view line);

// The ZIP libraries' escapes undone: a leading "[-]" is "-", "[[]" is "[".
std::string UnescapeZipName(std::string_view name);

}  // namespace pino::arclib
