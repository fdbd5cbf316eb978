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

// The UTF-8 name the OS takes for a script path.
std::string OsPath(std::string_view path);

// True when the path names an existing file that is not a folder (a link is
// followed).
bool FileExists(std::string_view path);

}  // namespace pino
