// Finding the files a script names: the search folders, and the files packed
// in the program's container, which are extracted on demand into the
// runtime's temporary folder.
#pragma once

#include <string>
#include <string_view>

namespace pino {

class TPinoBase;

// Resolves a file name a script gives. An absolute name (a leading separator
// or a drive "X:\") and any name holding ":" are returned unchanged. Otherwise
// the first of these that exists as a file is returned ("/"-separated): the
// current folder, the base folder, the executable's folder, the Windows
// folder, the system folder and the running script's folder, each followed by
// the name. When none exists the name is returned unchanged (the path layer
// turns it into an OS name when it is opened).
std::string FindFileInSearchPath(TPinoBase& base, std::string_view name);

// The path of a container entry extracted into the temporary folder, or ""
// when no container is open or it has no entry of that (upper-cased) name.
// Each entry is extracted at most once per run; the extracted files are
// deleted with the interpreter state. In the file name "/", "\" and ":"
// become "__", and a name that would still mean a folder ("." or "..") is
// refused. A failed extraction raises EPino with the error line
// "実行ファイルに梱包されている"NAME"の展開に失敗しました。".
std::string ExtractFromPackedFile(TPinoBase& base, std::string_view name);

// The entry name as a file name inside the temporary folder: every "/", "\"
// (a character of its own) and ":" replaced by "__". Empty for a name that
// cannot be one ("", "." or "..").
std::string PackedEntryFileName(std::string_view upperName);

}  // namespace pino
