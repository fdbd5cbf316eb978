// Starting other programs: splitting command lines, finding the program and
// spawning it without a shell, and handing documents, folders and addresses
// to the desktop's opener.
//
// Texts are CP932; the spawned program gets UTF-8 arguments.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace pino {

// Splits command-line arguments by the Windows rules: blanks and tabs
// separate arguments outside double quotes; a double quote opens or closes
// quoting and is dropped; inside quoting "" is one double quote; 2n
// backslashes before a double quote are n backslashes (and the quote
// quotes), 2n+1 are n backslashes and a literal double quote; other
// backslashes stay. Double-byte characters are copied whole.
std::vector<std::string> SplitCommandLine(std::string_view text);

// The program of a command line and the rest: the head is copied up to a
// blank outside quoting or the double quote that closes quoting (which is
// kept, as is the opening one); the rest is what follows, without leading
// and trailing blanks.
struct CommandHead {
  std::string head;
  std::string rest;
};
CommandHead SplitCommandHead(std::string_view command);

// The text without its leading and trailing blanks and tabs.
std::string TrimCommandBlanks(std::string_view text);

// The name without surrounding double quotes.
std::string Unquoted(std::string_view name);

// The OS path of an executable file named by `name` (CP932): a name with a
// folder is taken as it is, a bare name is looked for in $PATH. "" when
// there is none.
std::string FindExecutableInPath(std::string_view name);

// True when the OS path names a regular file the user may execute.
bool IsExecutableFile(const std::string& osPath);

struct SpawnOptions {
  // A session of its own (the child is not tied to our terminal).
  bool newSession = true;
  // Standard input from /dev/null.
  bool nullInput = true;
  // The child's working folder (OS path); "" keeps ours.
  std::string workingFolder;
  // Files this process has open stay with it (the child gets only its
  // standard input, output and error).
  bool closeOtherFiles = true;
};

// Starts the program (an OS path) with argv (UTF-8; argv[0] included).
// Returns the child's process id, or -1 with errno set when it could not be
// started.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& argv, const SpawnOptions& options);

// Reaps a child that nobody waits for when it ends, so it does not stay a
// zombie.
void ReapWhenDone(pid_t pid);

// Waits for the child with `poll` between checks (the caller's event loop
// wait; it returns false to stop waiting, and the child is then reaped in
// the background). Returns true when the child ended.
template <typename Poll>
bool WaitForChild(pid_t pid, Poll poll);

// The opener of documents, folders and addresses: $PINOTARU_OPENER when set
// and not empty, else "xdg-open".
std::string OpenerCommand();

// Hands one target (a UTF-8 path or address) to the opener. False when the
// opener could not be started.
bool OpenWithOpener(const std::string& target, const std::string& workingFolder);

// ---- implementation of the template -------------------------------------

bool ChildEnded(pid_t pid);

template <typename Poll>
bool WaitForChild(pid_t pid, Poll poll) {
  while (!ChildEnded(pid)) {
    if (!poll()) {
      ReapWhenDone(pid);
      return false;
    }
  }
  return true;
}

}  // namespace pino
