/*
 * Turns a parsed self-extract line into a program by checking that the archive opens in the
 * library's own format, working out the output name, and joining the self-extractor with the
 * archive. The self-extractor's location comes from one process-wide finder that
 * SetSfxProgramFinder replaces; while it is empty, or returns "", RunSfxCommand fails as not
 * supported. Each way the join can fail maps to its own ArcFailure code.
 */
#include "archive/arclib/sfx_command.h"

#include "archive/arclib/arc_errors.h"
#include "archive/arclib/arc_reader.h"
#include "archive/arclib/join_program.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino::arclib {
namespace {

constexpr std::string_view kMsgNoSfxProgram = "自己解凍プログラム\"%s\"が見つかりません。";

// A function-local static, so the finder exists on first use and starts empty until
// SetSfxProgramFinder assigns one.
SfxProgramFinder& Finder() {
  static SfxProgramFinder finder;
  return finder;
}

}  // namespace

// Grows the prefix one whole character at a time, using CharLen for the width, and stops before
// any character that would pass byte 8; with seven one-byte characters followed by a two-byte one,
// the result is 7 bytes.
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
  // For "D:/a/longname123.lzh" with no folder on the line, LHA gives "D:/a/" + "longname" +
  // ".exe".
  const std::string folder = line.folder.empty() ? FolderPart(line.archive) : WithTrailingSlash(line.folder);
  const std::string program = folder + base + ".exe";
  const std::string module = Finder() ? Finder()() : std::string();
  if (module.empty()) throw ArcFailure(kArcErrNotSupport, FormatArcMessage(kMsgNoSfxProgram, "pinotaru-sfx"));

  switch (JoinProgramAndArchive(module, OsPath(line.archive), OsPath(program), 0755)) {
    case JoinResult::Ok:
      return;
    case JoinResult::ModuleUnreadable:
      throw ArcFailure(kArcErrNotSupport, FormatArcMessage(kMsgNoSfxProgram, "pinotaru-sfx"));
    case JoinResult::ArchiveUnreadable:
      throw ArcFailure(kArcErrArcFileOpen, FormatArcMessage(kMsgArchiveOpen, line.archive));
    case JoinResult::WriteFailed:
      break;
  }
  // Reached from WriteFailed, and from any JoinResult value that the switch does not list.
  throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, program));
}

}  // namespace pino::arclib
