/*
 * Builds a self-extracting program by copying a module and then an archive into a new temporary
 * file beside the target. It sets the file's permission bits and renames it over the target only
 * when every step worked. The Fd holders close both inputs on each return path. The output
 * descriptor is closed by hand so that its result counts.
 */
#include "archive/arclib/join_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace pino::arclib {
namespace {

// Closes a descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Copies until read reports end of file and writes out the rest of any short write. Reads and
// writes cut short by a signal are retried; any other error gives false.
bool CopyAll(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

JoinResult JoinProgramAndArchive(const std::string& moduleOsPath, const std::string& archiveOsPath,
                                 const std::string& targetOsPath, mode_t mode) {
  const Fd moduleIn{::open(moduleOsPath.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat module {};
  if (moduleIn.fd < 0 || ::fstat(moduleIn.fd, &module) != 0) return JoinResult::ModuleUnreadable;
  const Fd archiveIn{::open(archiveOsPath.c_str(), O_RDONLY | O_CLOEXEC)};
  if (archiveIn.fd < 0) return JoinResult::ArchiveUnreadable;
  // mkstemp replaces the six X's in place, so the temporary file lies in the target's own folder,
  // which rename needs.
  std::string temp = targetOsPath + ".XXXXXX";
  const int out = ::mkstemp(temp.data());
  if (out < 0) return JoinResult::WriteFailed;
  // With mode 0 the program gets the module's rwx bits, e.g. a module at 0755 gives a 0755
  // program; setuid and similar bits are masked off.
  bool done = ::fchmod(out, mode != 0 ? mode : (module.st_mode & 0777)) == 0 && CopyAll(moduleIn.fd, out) &&
              CopyAll(archiveIn.fd, out);
  done = ::close(out) == 0 && done;
  // The rename runs only when close also succeeded, so the target is either replaced whole or left
  // as it was.
  done = done && ::rename(temp.c_str(), targetOsPath.c_str()) == 0;
  if (!done) {
    ::unlink(temp.c_str());
    return JoinResult::WriteFailed;
  }
  return JoinResult::Ok;
}

}  // namespace pino::arclib
