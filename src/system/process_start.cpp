/*
 * Turns command text into something runnable and starts it without a shell. SplitCommandLine,
 * SplitCommandHead and Unquoted take CP932 text apart. FindExecutableInPath turns a name into an
 * OS path. SpawnProgram starts that path through posix_spawn with the options of SpawnOptions. A
 * child nobody waits for is handed to ReapWhenDone, which OpenWithOpener does after resolving the
 * opener through $PATH.
 */
#include "system/process_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/text.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

// Passed to posix_spawn, so the child inherits this process's current environment.
extern char** environ;

namespace pino {

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = text.size();
  while (true) {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      const char c = text[i];
      // A lead byte and its trail byte are copied together, so a trail byte equal to a backslash
      // or double quote is never taken as one.
      if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < n) {
        arg.append(text, i, 2);
        i += 2;
      } else if (c == '\\') {
        size_t slashes = 0;
        while (i < n && text[i] == '\\') ++slashes, ++i;
        if (i < n && text[i] == '"') {
          // Three backslashes before a quote give one backslash and a literal quote. Two give one
          // backslash and leave the quote to toggle quoting.
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
          // an even run leaves the quote to open or close quoting
        } else {
          arg.append(slashes, '\\');
        }
      } else if (c == '"') {
        // Inside quoting, "" yields one quote and quoting stays on.
        if (quoted && i + 1 < n && text[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else if (!quoted && (c == ' ' || c == '\t')) {
        break;
      } else {
        arg += c;
        ++i;
      }
    }
    // Pushed even when empty, so a lone "" becomes an empty argument.
    args.push_back(std::move(arg));
  }
  return args;
}

std::string TrimCommandBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return std::string(text.substr(b, e - b));
}

CommandHead SplitCommandHead(std::string_view command) {
  CommandHead result;
  bool quoted = false;
  size_t i = 0;
  while (i < command.size()) {
    const char c = command[i];
    if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < command.size()) {
      result.head.append(command, i, 2);
      i += 2;
      continue;
    }
    if (c == '"') {
      result.head += c;
      ++i;
      if (quoted) break;
      quoted = true;
      continue;
    }
    // Only a space ends the head here; a tab outside quoting is kept in the head.
    if (c == ' ' && !quoted) {
      ++i;
      break;
    }
    result.head += c;
    ++i;
  }
  result.rest = TrimCommandBlanks(command.substr(i));
  return result;
}

std::string Unquoted(std::string_view name) {
  std::string out = TrimCommandBlanks(name);
  // For `"a b" c` the leading quote is dropped and everything from the next quote on is erased,
  // giving `a b`.
  if (!out.empty() && out.front() == '"') out.erase(0, 1);
  const size_t close = out.find('"');
  if (close != std::string::npos) out.erase(close);
  return out;
}

bool IsExecutableFile(const std::string& osPath) {
  struct stat st {};
  return !osPath.empty() && ::stat(osPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(osPath.c_str(), X_OK) == 0;
}

std::string FindExecutableInPath(std::string_view name) {
  if (name.empty()) return {};
  const std::string os = OsPath(name);
  // A name containing a folder is checked as given and never searched for in $PATH.
  if (os.find('/') != std::string::npos) return IsExecutableFile(os) ? os : std::string();
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    // An empty $PATH entry, as in ":/bin", stands for the current folder.
    if (dir.empty()) dir.assign(1, '.');
    const std::string candidate = dir + "/" + os;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& argv, const SpawnOptions& options) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);
  // The child starts with no signal blocked and the usual dispositions,
  // whatever this process set up.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  if (options.nullInput) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!options.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
  // Descriptors 0 to 2 stay open; every higher one is closed in the child.
  if (options.closeOtherFiles) posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawn takes non-const pointers. The strings in argv outlive the call, so the pointers
  // stay valid.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    // posix_spawn returns its error code instead of setting errno, so it is copied there for
    // callers.
    errno = rc;
    return -1;
  }
  return pid;
}

void ReapWhenDone(pid_t pid) {
  if (pid <= 0) return;
  // A detached thread blocks in waitpid, retrying only on EINTR, so the caller never waits.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool ChildEnded(pid_t pid) {
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == 0) return false;
  // Zero means the child still runs, and EINTR counts as not ended. Any other failure, such as a
  // child already reaped, counts as ended, so WaitForChild cannot loop forever.
  return !(r < 0 && errno == EINTR);
}

std::string OpenerCommand() {
  const char* opener = std::getenv("PINOTARU_OPENER");
  return opener && *opener ? std::string(opener) : std::string("xdg-open");
}

bool OpenWithOpener(const std::string& target, const std::string& workingFolder) {
  const std::string opener = OpenerCommand();
  // The opener's name is converted to CP932 for the search, while argv keeps the UTF-8 text.
  const std::string program = FindExecutableInPath(platform::Utf8ToCp932(opener));
  if (program.empty()) return false;
  SpawnOptions options;
  options.workingFolder = workingFolder;
  const pid_t pid = SpawnProgram(program, {opener, target}, options);
  if (pid < 0) return false;
  ReapWhenDone(pid);
  return true;
}

}  // namespace pino
