/*
 * Runs CAB32.DLL for the CAB format: each operation loads the shared library object through Slot,
 * builds a command line from a command switch, the options, the archive, a folder and the file
 * names, keeps it in CommandLine and hands it to RunCommand or RunExtractMem, returning the
 * library's result as it is. IsArchive turns any failure, a missing library included, into false.
 */
#include "archive/cab32.h"

#include "archive/file_list.h"

namespace pino {

// A function-local static, made on the first call, so every TCab32 shares one library object until
// FreeDLL.
TLibrarySlot& TCab32::Slot() {
  static TLibrarySlot slot("CAB 形式書庫", "Cab", "CAB32.DLL");
  return slot;
}

// Load raises when the library is absent, so this returns only true and a failure reaches the
// caller as an exception.
bool TCab32::LoadDLL() {
  Slot().Load();
  return true;
}

void TCab32::FreeDLL() { Slot().Free(); }

bool TCab32::IsArchive(const std::string& file) {
  try {
    return OpensAsArchive(Slot().Load(), file);
  } catch (...) {
    return false;
  }
}

std::string TCab32::BuildCommandLine(const std::string& command, const std::string& archive,
                                     const TArchiverOptions& o, const std::string& folder,
                                     const TFileNameArgs& files, bool useResFile) const {
  // The order of the pieces is fixed: -o, -i, -r, the h folder, -j, -q, the user's own text, then
  // the archive and folder, then the files; each piece brings its own leading blank, so command +
  // Text needs no separator.
  TCmdOpt b;
  if (o.c == 1) b.AddText("-o");
  if (o.n > 0 || HasOwnerWindow()) b.AddText("-i");
  if (o.r > 0) b.AddText("-r");
  // Example: o.w = "out" adds the quoted piece "-hout\"; an empty o.w adds nothing.
  b.AddFolder("h", o.w);
  if (o.x == 0) b.AddText("-j");
  if (o.ji > 0) b.AddText("-q");
  b.AddText(o.UserOptions);
  AddArchiveAndFolder(b, archive, folder);
  AddFileList(useResFile, files, b, o);
  return command + b.Text;
}

int TCab32::Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                    const std::string& folder, const TFileNameArgs& files, bool, std::string& output) {
  TArchiverDll& cab = Slot().Load();
  // Only Extract makes the archive a full path; Pack, MakeSfx and ExtractMem pass it as given.
  CommandLine = BuildCommandLine("-x", filelist::FullPathName(archive), options, folder, files,
                                 options.UsesResFile(ruOnUnpack));
  return RunCommand(cab, window, CommandLine, output);
}

int TCab32::Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                 const std::string& baseFolder, const TFileNameArgs& files, bool, std::string& output) {
  TArchiverDll& cab = Slot().Load();
  CommandLine = BuildCommandLine("-a", archive, options, baseFolder, files, options.UsesResFile(ruOnPack));
  return RunCommand(cab, window, CommandLine, output);
}

int TCab32::MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
                    const TArchiverOptions& options) {
  TArchiverDll& cab = Slot().Load();
  CommandLine = BuildCommandLine("-f", archive, options, folder, {}, false);
  return RunCommand(cab, window, CommandLine, output);
}

int TCab32::ExtractMem(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                       const std::string& file, uint8_t* buffer, uint32_t size, uint32_t& written) {
  TArchiverDll& cab = Slot().Load();
  // No command switch, and the single file is never passed through a response file.
  CommandLine = BuildCommandLine("", archive, options, "", {file}, false);
  return RunExtractMem(cab, window, CommandLine, buffer, size, written);
}

}  // namespace pino
