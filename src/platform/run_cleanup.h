// What a run leaves in the temporary folders when it is stopped from outside.
//
// A run makes files that its owners remove when it ends normally: the macro
// socket (NAME.command in the user's runtime folder) and the private
// temporary folder with the container copy and the extracted packed files.
// Ctrl-C (SIGINT) or a kill (SIGTERM) ends the process without running those
// owners, so each owner also lists its path here, and the signal handler
// removes every listed path before the process exits with 128 + the signal
// (130, 143).
//
// The handler runs at any point of the program (inside a long script loop,
// or while a headless dialog waits for a line of standard input), so it uses
// only calls that are safe there: the paths are kept in fixed slots written
// before they are published, and removal is unlink, openat, getdents64 and
// rmdir on those bytes.
#pragma once

#include <string_view>

namespace pino::platform {

// Lists a path (an OS path, UTF-8) to remove when the process is stopped by
// one of those signals; a folder is removed with everything in it. Returns
// the slot to give to ForgetRunPath, or -1 when the path cannot be kept (all
// slots in use, or longer than a path may be), which leaves it to its owner.
int KeepRunPath(std::string_view osPath, bool folder);
// The owner removes the path itself from now on (-1 does nothing).
void ForgetRunPath(int slot);

// Installs the handlers of SIGINT and SIGTERM. A signal the process was
// started with ignored (a program started in the background by a shell)
// stays ignored.
void RemoveRunPathsOnStop();

}  // namespace pino::platform
