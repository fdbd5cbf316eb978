// File operations of the folder commands: wildcard scans of one folder and of
// whole trees, copy, move and delete (to the trash) of wildcard sources,
// deleting a folder tree, shortcuts (symbolic links), drive types and the
// special folders. Paths are CP932 script paths; results are "/"-separated.
//
// Scans list names in case-insensitive order (byte order breaks ties), so a
// result never depends on the order the directory happens to keep. Names the
// OS gives are shown through ScriptName ("〓" for what CP932 cannot hold).
// Wildcard sources never take a file named "security.ini".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pino {

class IPinoServices;

// One wildcard scan of one folder.
class TGlob {
 public:
  // A pattern ending with a separator scans the whole folder ("*").
  explicit TGlob(std::string_view pattern);

  std::string folder;                // the pattern's folder part, ending with "/" ("" for the current folder)
  std::vector<std::string> folders;  // matching sub-folders, names beginning with "." left out
  std::vector<std::string> files;    // every other matching entry
  // The matching sub-folders that are real folders, not links to one (the
  // tree scans descend only into these).
  std::vector<std::string> realFolders;
};

// The full paths of the files (or folders) that match the pattern's name
// part in its folder and in every folder below it, one a line (CR LF after
// each). The files of a folder come before those of its sub-folders; links
// to folders are listed but not entered.
std::string GlobAllFiles(std::string_view pattern);
std::string GlobAllFolders(std::string_view pattern);

// The entries a source names: the matching entries of a wildcard pattern
// ("security.ini" and "."-only names left out), else the path itself when
// it exists. "/"-separated.
std::vector<std::string> ExpandSources(std::string_view from);

// The shell's copy: every source into the destination. With one source that
// is not a pattern, the destination is the new name unless it is an
// existing folder or ends with a separator; otherwise the destination is a
// folder. Missing folders are made, existing files replaced, folders copied
// whole. False when a name is empty, nothing matches or any copy failed.
bool ShellCopyFiles(std::string_view from, std::string_view to);
// The shell's move, with the same destination rules.
bool ShellMoveFiles(std::string_view from, std::string_view to);
// Moves every source to the trash; false when nothing matched or a move
// failed.
bool ShellDeleteFiles(std::string_view path);

// Moves one file or folder to the user's trash (the freedesktop.org trash
// under $XDG_DATA_HOME, by default ~/.local/share/Trash): the entry goes to
// files/ under a free name and info/NAME.trashinfo records where it came
// from and when.
bool MoveToTrash(std::string_view path);

// Deletes exactly the named folder and everything in it, dot entries
// included; links are removed, never followed. "security.ini" files are
// kept (and so are the folders that hold one). False when something could
// not be deleted.
bool DeleteFolderTree(std::string_view path);

// Overwrites a regular file with zero bytes, then removes it. A link is
// removed itself; its target is left alone.
bool WipeAndDeleteFile(std::string_view path);

// A shortcut is a symbolic link at the link path pointing at the target's
// absolute path; an existing link there is replaced, any other file is not.
bool CreateShortcut(std::string_view link, std::string_view target);

// The kind of storage the path lies on: "存在しない", "リムーバブルディスク",
// "固定", "リモート", "CD-ROM", "RAMディスク" or "判別不能".
std::string DriveTypeName(std::string_view path);

// The full path: absolute against the current folder, "." and ".." folded,
// "/"-separated.
std::string GetLongFileName(std::string_view path);

// The folder of a Windows special-folder number (low 16 bits used), ending
// with "/"; "" for a number with no meaning here.
std::string GetSpecialFolder(IPinoServices& services, int csidl);

}  // namespace pino
