/*
 * Drives BGA32.DLL by building a command line from archiver options and running it through the
 * shared DLL runner. One static library slot serves every instance and is loaded on demand by each
 * operation. Extract, Pack, Delete and MakeSfx differ only in the command letter and arguments
 * that they pass to Run, which stores the built line in CommandLine before running it.
 */
#include "archive/bga32.h"

#include "archive/file_list.h"
#include "textdata/paths.h"

namespace pino {

TLibrarySlot& TBGA32::Slot() {
  static TLibrarySlot slot("BGA 形式書庫", "Bga", "BGA32.DLL");
  return slot;
}

// Returns true whenever Load returns.
bool TBGA32::LoadDLL() {
  Slot().Load();
  return true;
}

void TBGA32::FreeDLL() { Slot().Free(); }

// Any exception, from loading the library or from the open, makes the answer false.
bool TBGA32::IsArchive(const std::string& file) {
  try {
    TArchiverDll& bga = Slot().Load();
    if (!FileExists(filelist::FullPathName(file))) return false;
    return OpensAsArchive(bga, file);
  } catch (...) {
    return false;
  }
}

// The switches come first, then the user's options, then the archive, the folder and the file
// list. -o or -n depends on o.c, -i comes from o.n or an owner window, and -j is added when o.x is
// below 1.
std::string TBGA32::BuildCommandLine(const std::string& command, const std::string& archive,
                                     const TArchiverOptions& o, const std::string& folder,
                                     const TFileNameArgs& files, bool useResFile) const {
  TCmdOpt b;
  b.AddBoolSwitch("a", o.a > 0);
  b.AddText(o.c > 0 ? "-o" : "-n");
  if (o.n > 0 || HasOwnerWindow()) b.AddText("-i");
  if (o.r > 0) b.AddText("-r");
  if (o.x < 1) b.AddText("-j");
  b.AddNumSwitch("l", o.jm);
  b.AddText(o.UserOptions);
  AddArchiveAndFolder(b, archive, folder);
  AddFileList(useResFile, files, b, o);
  // The command letter goes directly before the built switch text.
  return command + b.Text;
}

int TBGA32::Run(const std::string& command, uintptr_t window, const std::string& archive,
                const TArchiverOptions& options, const std::string& folder, const TFileNameArgs& files,
                bool useResFile, std::string& output) {
  TArchiverDll& bga = Slot().Load();
  CommandLine = BuildCommandLine(command, archive, options, folder, files, useResFile);
  return RunCommand(bga, window, CommandLine, output);
}

int TBGA32::Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                    const std::string& folder, const TFileNameArgs& files, bool useResFile, std::string& output) {
  return Run("x", window, archive, options, folder, files, useResFile, output);
}

int TBGA32::Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                 const std::string& baseFolder, const TFileNameArgs& files, bool useResFile, std::string& output) {
  return Run("a", window, archive, options, baseFolder, files, useResFile, output);
}

int TBGA32::Delete(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                   const std::string&, const TFileNameArgs& files, bool, std::string& output) {
  // The base folder and the caller's response-file flag are ignored; the flag comes from
  // ruOnRemoveItem.
  return Run("d", window, archive, options, "", files, options.UsesResFile(ruOnRemoveItem), output);
}

int TBGA32::MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
                    const TArchiverOptions& options) {
  return Run("s", window, archive, options, folder, {}, options.UsesResFile(ruOnRemoveItem), output);
}

}  // namespace pino
