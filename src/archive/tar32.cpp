/*
 * Drives TAR32.DLL for the tar family through one shared library slot. TTgz32 and TBZ232 differ
 * from TTar32 only by the AddCompression hook, plus TBZ232's refusing MakeSfx, so all three use
 * the same loaded library and the same BuildCommandLine. Every operation loads the slot, stores
 * its line in CommandLine and runs it. MakeSfx instead joins a found kmtarsef.exe module with the
 * archive.
 */
#include "archive/tar32.h"

#include "archive/archive_file.h"

namespace pino {

TLibrarySlot& TTar32::Slot() {
  static TLibrarySlot slot("tar/tgz/taz/bz2 形式書庫", "Tar", "TAR32.DLL");
  return slot;
}

bool TTar32::LoadDLL() {
  Slot().Load();
  return true;
}

void TTar32::FreeDLL() { Slot().Free(); }

// A failed load or any library exception gives atNone instead of propagating.
TArchiverType TTar32::ArchiveTypeOf(const std::string& file) {
  try {
    return ArchiverTypeOfTarType(Slot().Load().GetArchiveType(file));
  } catch (...) {
    return TArchiverType::atNone;
  }
}

void TTar32::AddCompression(TCmdOpt&, const TArchiverOptions&) const {}

void TTgz32::AddCompression(TCmdOpt& b, const TArchiverOptions& o) const {
  // jm of 0 or below gives a bare -z, and jm=9 gives -z9. TBZ232 below builds -B the same way.
  b.AddText(o.jm < 1 ? std::string("-z") : "-z" + std::to_string(o.jm));
}

void TBZ232::AddCompression(TCmdOpt& b, const TArchiverOptions& o) const {
  b.AddText(o.jm < 1 ? std::string("-B") : "-B" + std::to_string(o.jm));
}

std::string TTar32::BuildCommandLine(const std::string& command, const std::string& archive,
                                     const TArchiverOptions& o, const std::string& folder,
                                     const TFileNameArgs& files, bool useResFile) const {
  TCmdOpt b;
  b.SeparateValue = true;
  // a above 0 gives -AH and a exactly 0 gives -I. A negative a adds neither.
  if (o.a > 0) b.AddText("-AH");
  else if (o.a == 0) b.AddText("-I");
  // The dialog switch is added only when no owner window is set and n is above 0.
  if (!HasOwnerWindow() && o.n > 0) b.AddText("--display-dialog=0");
  if (o.o > 0) b.AddText("-g");
  b.AddNumSwitch("-check-all-path=", o.p);
  b.AddNumSwitch("-use-directory=", o.x);
  // The compression switch comes after the tar switches and before the user options, so user
  // options appear later in the line.
  AddCompression(b, o);
  b.AddText(o.UserOptions);
  // Archive and folder are added only when non-empty. ExtractMem passes an empty folder, so it
  // gets no "o" switch.
  if (!archive.empty()) b.AddSwitch("f", archive);
  if (!folder.empty()) b.AddFolder("o", folder);
  AddFileList(useResFile, files, b, o);
  return command + b.Text;
}

int TTar32::Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                    const std::string& folder, const TFileNameArgs& files, bool, std::string& output) {
  TArchiverDll& tar = Slot().Load();
  CommandLine = BuildCommandLine("x", archive, options, folder, files, options.UsesResFile(ruOnUnpack));
  return RunCommand(tar, window, CommandLine, output);
}

int TTar32::Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                 const std::string& baseFolder, const TFileNameArgs& files, bool, std::string& output) {
  TArchiverDll& tar = Slot().Load();
  CommandLine = BuildCommandLine("c", archive, options, baseFolder, files, options.UsesResFile(ruOnPack));
  return RunCommand(tar, window, CommandLine, output);
}

int TTar32::ExtractMem(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                       const std::string& file, uint8_t* buffer, uint32_t size, uint32_t& written) {
  TArchiverDll& tar = Slot().Load();
  // An empty command with a single file and never a response file. The library writes into the
  // caller's buffer.
  CommandLine = BuildCommandLine("", archive, options, "", {file}, false);
  return RunExtractMem(tar, window, CommandLine, buffer, size, written);
}

int TTar32::MakeSfx(uintptr_t, const std::string& archive, std::string&, const std::string& folder,
                    const TArchiverOptions&) {
  // With no module found, nothing is written and the error names kmtarsef.exe.
  const std::string module = FindSfxModule("kmtarsef.exe");
  if (module.empty()) throw ESfxNoRequiredFile("tar/tgz", "", "kmtarsef.exe");
  JoinSfxProgram(module, archive, SfxOutputName(archive, folder, ".EXE"));
  return 0;
}

// Always raises and writes nothing, whatever the options.
int TBZ232::MakeSfx(uintptr_t, const std::string&, std::string&, const std::string&, const TArchiverOptions&) {
  throw EArchiver("BZ2 形式書庫は自己解凍形式にできません。");
}

}  // namespace pino
