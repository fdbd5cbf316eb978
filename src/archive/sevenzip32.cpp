/*
 * Drives 7-zip32.dll through a shared, lazily created library slot. Extract, Pack and Delete all
 * go through Run, which loads the library, builds the line into CommandLine and runs it.
 * BuildCommandLine receives "x" for extraction and only there adds overwrite switches before
 * switching to "e" when folders are dropped. Self-extracting programs are made without the
 * library, by joining a found 7z.sfx module with the archive.
 */
#include "archive/sevenzip32.h"

namespace pino {

TLibrarySlot& TSevenZip32::Slot() {
  static TLibrarySlot slot("7z 形式書庫", "SevenZip", "7-zip32.dll");
  return slot;
}

bool TSevenZip32::LoadDLL() {
  Slot().Load();
  return true;
}

void TSevenZip32::FreeDLL() { Slot().Free(); }

std::string TSevenZip32::BuildCommandLine(std::string command, const std::string& archive,
                                          const TArchiverOptions& o, const std::string& folder,
                                          const TFileNameArgs& files, bool useResFile) const {
  TCmdOpt b;
  // The overwrite switch is only for extraction, and the first match wins. m=2 gives -aou, else jn
  // above 0 gives -aos, else c above 0 gives -aoa. For example m=1, jn=0, c=1 gives -aoa.
  if (command == "x") {
    if (o.m == 2) b.AddText("-aou");
    else if (o.jn > 0) b.AddText("-aos");
    else if (o.c > 0) b.AddText("-aoa");
  }
  if (o.n > 0) b.AddText("-hide");
  // r=0 gives -r-, r=1 adds nothing, and r of 2 or more gives -r.
  if (o.r == 0) b.AddText("-r-");
  else if (o.r > 1) b.AddText("-r");
  b.AddFolder("w", o.w);
  if (o.y > 0) b.AddText("-y");
  b.AddFilesInline({o.jx}, "x!");
  b.AddFolder("o", folder);
  b.AddText(o.UserOptions);
  b.AddSwitch("", archive);
  AddFileList(useResFile, files, b, o);
  // This is decided after the switches, so the "x" tests above also apply when "e" is sent.
  if (command == "x" && o.x == 0) command = "e";
  return command + b.Text;
}

int TSevenZip32::Run(const std::string& command, uintptr_t window, const std::string& archive,
                     const TArchiverOptions& options, const std::string& folder, const TFileNameArgs& files,
                     bool useResFile, std::string& output) {
  TArchiverDll& sevenZip = Slot().Load();
  CommandLine = BuildCommandLine(command, archive, options, folder, files, useResFile);
  return RunCommand(sevenZip, window, CommandLine, output);
}

int TSevenZip32::Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                         const std::string& folder, const TFileNameArgs& files, bool, std::string& output) {
  return Run("x", window, archive, options, folder, files, options.UsesResFile(ruOnUnpack), output);
}

int TSevenZip32::Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                      const std::string& baseFolder, const TFileNameArgs& files, bool, std::string& output) {
  return Run("u", window, archive, options, baseFolder, files, options.UsesResFile(ruOnPack), output);
}

int TSevenZip32::Delete(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                        const std::string&, const TFileNameArgs& files, bool, std::string& output) {
  // The base folder is ignored; deleting passes no output folder.
  return Run("d", window, archive, options, "", files, options.UsesResFile(ruOnRemoveItem), output);
}

int TSevenZip32::MakeSfx(uintptr_t, const std::string& archive, std::string&, const std::string& folder,
                         const TArchiverOptions& options) {
  // Raised before any module search, so no file is written when gw is 0 or below.
  if (options.gw <= 0) throw EArchiver("16bit SFX を作成することはできません。");
  const std::string module = FindSfxModule("7z.sfx");
  // With no module found nothing is written, and the error names 7z.sfx.
  if (module.empty()) throw ESfxNoRequiredFile("7z", "", "7z.sfx");
  JoinSfxProgram(module, archive, SfxOutputName(archive, folder, ".exe"));
  return 0;
}

}  // namespace pino
