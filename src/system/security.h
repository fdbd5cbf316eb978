// The file-access check that every command runs before it writes, deletes,
// renames or moves a file, writes settings or opens a file handle.
//
// Levels: 0 low (everything goes ahead), 1 middle (outside the base folder
// the user is asked), 2 high (everything is refused); -1 until loaded from
// "security.ini".
//
// "Inside" means: the path the command will really open (relative to the
// current folder, ".." and symbolic links resolved) lies in the base folder
// or below it, compared component by component and case-sensitively. A path
// with a wildcard ("*" or "?") always counts as outside, because what it
// names is not known in advance. No checked operation may name
// "security.ini" itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pino {

class IDialogHost;

// The four answers of the middle level's question.
inline constexpr std::string_view kSecurityButtons = "はい\r\nいいえ\r\n全てはい\r\n全ていいえ";

// The level "security.ini" sets: first the file in the base folder (key
// "security" in the section named after the program's file-name part), else
// the file in the executable's folder (section = the whole program path).
// The value's first letter decides: "H" 2, "L" 0 (ASCII, any case), anything
// else or no value 1.
int32_t LoadSecurityLevel(std::string_view baseFolder, std::string_view programPath, std::string_view appPath);

// What the check needs of the running program.
struct SecurityScope {
  int32_t& level;                // the state's level; the answers 全てはい/全ていいえ change it
  std::string_view baseFolder;   // "" means the current folder
  std::string_view programPath;
  std::string_view appPath;      // the executable's folder
  IDialogHost* dialogs;          // null: every question is answered "いいえ"
  std::string_view caption;      // caption of the question
};

// True when the operation on path is refused. question is what the user is
// asked at the middle level.
bool ConfirmFileOperation(SecurityScope scope, std::string_view path, std::string_view question);

// True when the (CP932) path is the base folder or lies below it once both
// are made absolute against the current folder and resolved.
bool IsInsideFolder(std::string_view path, std::string_view folder);

// True when the file-name part is "security.ini" in any case.
bool NamesSecurityIni(std::string_view path);

}  // namespace pino
