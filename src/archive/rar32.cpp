/*
 * Drives UNRAR32.DLL through one library slot that every TRar32 shares and that loads on first
 * use. Each operation loads the slot, builds a command line from the option switches, stores it in
 * CommandLine and runs it. Only extraction to a folder and extraction to memory are offered, plus
 * an archive probe.
 */
#include "archive/rar32.h"

namespace pino {

// A function-local static, so the slot is created on first use and every instance shares the same
// library.
TLibrarySlot& TRar32::Slot() {
  static TLibrarySlot slot("RAR 形式書庫", "Unrar", "UNRAR32.DLL");
  return slot;
}

bool TRar32::LoadDLL() {
  Slot().Load();
  return true;
}

void TRar32::FreeDLL() { Slot().Free(); }

// Any exception, including a failed library load, reads as "not an archive".
bool TRar32::IsArchive(const std::string& file) {
  try {
    return OpensAsArchive(Slot().Load(), file);
  } catch (...) {
    return false;
  }
}

std::string TRar32::BuildCommandLine(const std::string& command, const std::string& archive,
                                     const TArchiverOptions& o, const std::string& folder,
                                     const TFileNameArgs& files, bool useResFile) const {
  TCmdOpt b;
  // Switches follow fixed rules: c below 1 adds -u, m above 0 adds -y, p above 0 adds -s. For
  // example c=0, m=1, p=0 gives -u -y, then the user options, archive, folder and files.
  if (o.c < 1) b.AddText("-u");
  if (o.m > 0) b.AddText("-y");
  if (o.p > 0) b.AddText("-s");
  b.AddText(o.UserOptions);
  AddArchiveAndFolder(b, archive, folder);
  AddFileList(useResFile, files, b, o);
  return command + b.Text;
}

int TRar32::Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                    const std::string& folder, const TFileNameArgs& files, bool, std::string& output) {
  TArchiverDll& rar = Slot().Load();
  CommandLine = BuildCommandLine(options.x == 0 ? "-e" : "-x", archive, options, folder, files,
                                 options.UsesResFile(ruOnUnpack));
  return RunCommand(rar, window, CommandLine, output);
}

int TRar32::ExtractMem(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                       const std::string& file, uint8_t* buffer, uint32_t size, uint32_t& written) {
  TArchiverDll& rar = Slot().Load();
  // The empty command makes the line start with the switches; no folder, one file, no response
  // file.
  CommandLine = BuildCommandLine("", archive, options, "", {file}, false);
  return RunExtractMem(rar, window, CommandLine, buffer, size, written);
}

}  // namespace pino
