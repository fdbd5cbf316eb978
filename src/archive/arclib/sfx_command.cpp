#include "archive/arclib/sfx_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/arclib/arc_errors.h"
#include "archive/arclib/arc_reader.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino::arclib {
namespace {

constexpr std::string_view kMsgNoSfxProgram = "自己解凍プログラム\"%s\"が見つかりません。";

SfxProgramFinder& Finder() {
  static SfxProgramFinder finder;
  return finder;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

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

std::string FirstEightCharacters(std::string_view name) {
  size_t end = 0;
  while (end < name.size()) {
    const size_t width = CharLen(name, end);
    if (end + width > 8) break;
    end += width;
  }
  return std::string(name.substr(0, end));
}

void SetSfxProgramFinder(SfxProgramFinder finder) { Finder() = std::move(finder); }

bool IsSfxCommand(LibraryKind kind, const std::string& command) {
  return (kind == LibraryKind::Lha && command == "s") || (kind == LibraryKind::Cab && command == "-f");
}

void RunSfxCommand(LibraryKind kind, const ParsedCommandLine& line) {
  if (line.archive.empty()) throw ArcFailure(kArcErrArcFileOpen, std::string(kMsgNoArchive));
  // Only a sound archive of the library's own format is made a program.
  { ArcReader probe(kind, line.archive); }
  std::string base = ChangeFileExt(FileNamePart(line.archive), "");
  if (kind == LibraryKind::Lha) base = FirstEightCharacters(base);
  const std::string folder = line.folder.empty() ? FolderPart(line.archive) : WithTrailingSlash(line.folder);
  const std::string program = folder + base + ".exe";
  const std::string module = Finder() ? Finder()() : std::string();
  if (module.empty()) throw ArcFailure(kArcErrNotSupport, FormatArcMessage(kMsgNoSfxProgram, "pinotaru-sfx"));

  const std::string target = OsPath(program);
  const Fd moduleIn{::open(module.c_str(), O_RDONLY | O_CLOEXEC)};
  const Fd archiveIn{::open(OsPath(line.archive).c_str(), O_RDONLY | O_CLOEXEC)};
  if (moduleIn.fd < 0) throw ArcFailure(kArcErrNotSupport, FormatArcMessage(kMsgNoSfxProgram, "pinotaru-sfx"));
  if (archiveIn.fd < 0) throw ArcFailure(kArcErrArcFileOpen, FormatArcMessage(kMsgArchiveOpen, line.archive));
  // Written under a temporary name beside the program, so a failure leaves
  // no half-written program.
  std::string temp = target + ".XXXXXX";
  const int out = ::mkstemp(temp.data());
  if (out < 0) throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, program));
  bool done = ::fchmod(out, 0755) == 0 && CopyAll(moduleIn.fd, out) && CopyAll(archiveIn.fd, out);
  done = ::close(out) == 0 && done;
  done = done && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!done) {
    ::unlink(temp.c_str());
    throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, program));
  }
}

}  // namespace pino::arclib
