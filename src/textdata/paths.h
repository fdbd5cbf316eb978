// The path layer. Scripts were written for Windows, so a path may use "\" (a
// character of its own, never the trail byte of a double-byte character) or
// "/" as its separator, and may start with a drive ("C:\"). Every path the
// runtime builds or hands to the OS goes through these helpers:
//  - "\" becomes "/";
//  - a leading separator or a drive form "X:\" (or "X:/") makes a path
//    absolute, and the drive maps to "/";
//  - folders the runtime returns end with "/".
// Paths are CP932 text; OsPath gives the UTF-8 name the OS takes. Names are
// case-sensitive, as Linux is.
#pragma once

#include <string>
#include <string_view>

namespace pino {

// The path with every separator written "/" and a leading drive "X:\" (or
// "X:/") replaced by "/". Nothing else changes.
std::string SlashPath(std::string_view path);

// True for a path that starts with a separator or with a drive form "X:\" or
// "X:/".
bool IsAbsolutePath(std::string_view path);

// The folder with "/" added when it does not end with a separator; "" stays
// "". The result is "/"-separated.
std::string WithTrailingSlash(std::string_view folder);

// The folder part of a path, ending with "/" ("" for a bare name), and the
// file-name part after the last separator. "/"-separated.
std::string FolderPart(std::string_view path);
std::string FileNamePart(std::string_view path);

// folder + name with one "/" between them ("" folder: the name alone),
// "/"-separated.
std::string JoinPath(std::string_view folder, std::string_view name);

// The UTF-8 name the OS takes for a script path. Every file name the runtime
// hands to the OS comes through here, so the hook set below runs before any
// command touches a file by name.
std::string OsPath(std::string_view path);

// Run by OsPath before it converts a path (null: nothing). File handles set
// it to write out the lines they hold, so that whatever reads or replaces a
// file by name sees every line written to it so far.
void SetBeforeOsPathHook(void (*hook)());

// A name the OS gave (UTF-8) as script text: CP932, with every character
// CP932 cannot hold shown as "〓" (never "?", which is a wildcard).
std::string ScriptName(std::string_view osName);

// True when the path ends with a separator ("\" of its own, not the trail
// byte of a character such as 表, or "/").
bool HasTrailingSeparator(std::string_view path);

// True when the path holds "*" or "?" as a character of its own.
bool HasPathWildcard(std::string_view path);

// The extension of the file-name part, from its last "." (dot included); ""
// when the name has no dot.
std::string FileExtPart(std::string_view path);

// The path with the extension of its file-name part replaced by ext (ext is
// appended as given when the name has none). The path is not re-separated.
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// The order names are listed in: ASCII letters without case (the trail byte
// of a double-byte character compared as it is), then byte order, so two
// names are equal only when their bytes are.
bool NameLessNoCase(std::string_view a, std::string_view b);

// File-name matching of the folder commands: "*" any run of characters, "?"
// one character (a double-byte character is one), ASCII letters without
// case. A mask ending in ".*" also matches names without a dot ("*.*" is
// every name, "a.*" matches "a"), and a mask ending in a single "." matches
// only names without a dot.
bool MatchFileMask(std::string_view name, std::string_view mask);

// True when the path names an existing file that is not a folder (a link is
// followed).
bool FileExists(std::string_view path);

}  // namespace pino
