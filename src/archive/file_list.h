// The file list for packing: the caller's names and wildcard patterns
// expanded into the exact files to store, so the library never recurses or
// filters by date itself.
//
// Relative patterns, and the relative paths in the result, refer to the base
// folder; the process's current folder is never changed. Paths are built
// with "\" between a folder and a name unless the folder already ends with
// "\" or "/". Files are regular files (links followed); a name beginning with
// "." is hidden; links to folders are not descended into.
//
// Options read: a (1+: hidden files too), r (1+: recurse; 2+: a name that is
// a folder takes the whole folder), p (above 0: recurse only for patterns
// with a wildcard), jf (-2: entries relative to the base folder), jo and job
// (the last-write date range, local time) and jx (exclusion patterns). ji
// (short names) changes nothing: there are no short names here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/arclib/arclib.h"
#include "archive/archiver_options.h"
#include "textdata/sjis_string.h"

namespace pino {

// Reports one step of a long operation: the state, the record, and a flag
// the handler sets to stop.
using TProgressCallback = std::function<void(int state, arclib::TExtractingInfo* info, bool& abort)>;

// The state reported for each file taken into the list.
inline constexpr int kFileListAddedState = 0x805;

// The files to pack, sorted without ASCII case (byte order breaking ties),
// each path once; paths that differ in case are different files. Each new
// path is reported to progress; a handler that sets abort sets cancel, and
// the build then returns what it has. Afterwards the options hold r -1, p 1
// and no jo or job. currentYear (0: the current local year) places
// two-digit years. keptOut, when given, names a file never taken whatever
// name reaches it (the archive a pack is to replace). Raises EArchiver when
// the base folder does not exist and EFilterDateError for a date text that
// is not a date.
std::vector<std::string> BuildArchiveFileList(TArchiverOptions& options, const std::string& baseFolder,
                                              const TFileNameArgs& files, bool& cancel,
                                              const TProgressCallback& progress, int currentYear = 0,
                                              const std::string& keptOut = std::string());

namespace filelist {

// The date-time of a filter date: "YYMMDD", "YYYYMMDD", either followed by
// "hhmmss" (else the time text is the time), optionally after a leading "l".
// 0 (no bound) for any other length, kNulText included.
TDateTime ParseFilterDate(std::string_view date, std::string_view time, int currentYear);
// True when the text holds "?" or "*".
bool HasWildcards(std::string_view text);
// The text after the last "\", "/" or ":".
std::string ExtractMaskPart(std::string_view path);
// folder + name, with "\" between them unless the folder is empty or ends
// with "\" or "/".
std::string JoinPath(std::string_view folder, std::string_view name);
// The path made absolute against the current folder, "/"-separated, with
// "." and ".." resolved (what GetFullPathName gives the libraries).
std::string FullPathName(std::string_view path);
// A FILETIME as a local date-time; 0 for 0.
TDateTime FileTimeToLocalDateTime(uint64_t fileTime);
// Seconds since 1970 as a local date-time (whole seconds).
TDateTime UnixTimeToLocalDateTime(long long seconds);

}  // namespace filelist

}  // namespace pino
