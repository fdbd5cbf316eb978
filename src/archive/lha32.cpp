/*
 * Wraps the LHA and ARJ archiver libraries: each class keeps its library in a function-local slot
 * that is loaded on demand. Every TLha32 command goes through RunLha, which loads the library,
 * builds the line with BuildCommandLine, keeps it in CommandLine and hands it to RunCommand.
 * BuildCommandLine writes "-+", the numeric and text switches in a fixed order, the user's own
 * text, the archive and folder, then the names or response file. TArj32 overrides extraction and
 * the owner-window calls so that they also use its own library, and inherits the LHA line
 * building.
 */
#include "archive/lha32.h"

namespace pino {

TLibrarySlot& TLha32::Slot() {
  // Built on the first call and shared by every TLha32 for the rest of the process.
  static TLibrarySlot slot("LHA 形式書庫", "Unlha", "UNLHA32.DLL");
  return slot;
}

bool TLha32::LoadDLL() {
  // Always reports true once Load returns; a failing Load is not caught here.
  Slot().Load();
  return true;
}

void TLha32::FreeDLL() { Slot().Free(); }

bool TLha32::IsArchive(const std::string& file) {
  try {
    // Any exception from loading or checking is turned into false.
    return OpensAsArchive(Slot().Load(), file, 16);
  } catch (...) {
    return false;
  }
}

std::string TLha32::BuildCommandLine(const std::string& command, const std::string& archive,
                                     const TArchiverOptions& o, const std::string& folder,
                                     const TFileNameArgs& files, bool useResFile) const {
  TCmdOpt b;
  b.AddText("-+");
  if (command == "x" && o.jse == -1) throw EAssertionFailed("jse オプションが設定されていません。");
  if (o.jso == -1) throw EAssertionFailed("jso オプションが設定されていません。");
  // Each call adds its switches in the listed order, so the order of these calls is the order of
  // the switches on the line.
  auto nums = [&b](std::initializer_list<std::pair<const char*, int8_t>> switches) {
    for (const auto& [name, value] : switches) b.AddNumSwitch(name, value);
  };
  nums({{"a", o.a}, {"c", o.c}, {"e", o.e}, {"f", o.f}, {"h", o.h}, {"i", o.i}, {"l", o.l}, {"m", o.m}});
  // While an owner window is registered, n is sent as 1 whatever the option holds.
  b.AddNumSwitch("n", HasOwnerWindow() ? 1 : o.n);
  nums({{"o", o.o}, {"p", o.p}, {"r", o.r}, {"s", o.s}, {"t", o.t}, {"u", o.u}});
  b.AddFolder("w", o.w);
  nums({{"x", o.x},
        {"y", o.y},
        {"z", o.z},
        {"jc", o.jc},
        {"jd", o.jd},
        {"je", o.je},
        {"jf", o.jf},
        {"jh", o.jh},
        {"ji", o.ji},
        {"jm", o.jm},
        {"jn", o.jn}});
  b.AddSwitch("jo", o.jo);
  b.AddSwitch("job", o.job);
  nums({{"jp", o.jp},
        {"jr", o.jr},
        {"jsb", o.jsb},
        {"jsc", o.jsc},
        {"jsd", o.jsd},
        {"jse", o.jse},
        {"jsf", o.jsf},
        {"jsl", o.jsl},
        {"jso", o.jso},
        {"jss", o.jss},
        {"jst", o.jst},
        {"jsv", o.jsv},
        {"jsz", o.jsz},
        {"jw", o.jw}});
  // The jx patterns are written inline under the jx switch, not through the response file.
  b.AddFilesInline({o.jx}, "jx");
  nums({{"jyc", o.jyc}, {"jyd", o.jyd}, {"jyk", o.jyk}, {"jyn", o.jyn}, {"jyo", o.jyo}});
  b.AddSwitch("jz", o.jz);
  nums({{"ga", o.ga},
        {"gd", o.gd},
        {"ge", o.ge},
        {"gf", o.gf},
        {"gj", o.gj},
        {"gm", o.gm},
        {"gn", o.gn},
        {"go", o.go},
        {"gp", o.gp}});
  b.AddSwitch("gr", o.gr);
  nums({{"gs", o.gs}, {"gu", o.gu}, {"gw", o.gw}});
  b.AddText(o.UserOptions);
  AddArchiveAndFolder(b, archive, folder);
  AddFileList(useResFile, files, b, o);
  // The command comes straight before the built text; an empty command, as ExtractMem uses, starts
  // the line with the switches.
  return command + b.Text;
}

int TLha32::RunLha(const std::string& command, uintptr_t window, const std::string& archive,
                   const TArchiverOptions& options, const std::string& folder, const TFileNameArgs& files,
                   bool useResFile, std::string& output) {
  TArchiverDll& lha = Slot().Load();
  // The line is kept on the object, so the last line run can be read afterwards.
  CommandLine = BuildCommandLine(command, archive, options, folder, files, useResFile);
  return RunCommand(lha, window, CommandLine, output);
}

int TLha32::Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                    const std::string& folder, const TFileNameArgs& files, bool, std::string& output) {
  return RunLha("x", window, archive, options, folder, files, options.UsesResFile(ruOnUnpack), output);
}

int TLha32::Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                 const std::string& baseFolder, const TFileNameArgs& files, bool, std::string& output) {
  return RunLha("u", window, archive, options, baseFolder, files, options.UsesResFile(ruOnPack), output);
}

int TLha32::Delete(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                   const std::string&, const TFileNameArgs& files, bool, std::string& output) {
  // Delete ignores its folder argument and always passes an empty one.
  return RunLha("d", window, archive, options, "", files, options.UsesResFile(ruOnRemoveItem), output);
}

int TLha32::Freshen(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                    const std::string& baseFolder, const TFileNameArgs& files, bool, std::string& output) {
  return RunLha("f", window, archive, options, baseFolder, files, options.UsesResFile(ruOnUpdate), output);
}

int TLha32::MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
                    const TArchiverOptions& options) {
  // No names and no response file are given to the self-extracting command.
  return RunLha("s", window, archive, options, folder, {}, false, output);
}

int TLha32::ExtractMem(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                       const std::string& file, uint8_t* buffer, uint32_t size, uint32_t& written) {
  TArchiverDll& lha = Slot().Load();
  // One named file goes to memory, and the line has no command word.
  CommandLine = BuildCommandLine("", archive, options, "", {file}, false);
  return RunExtractMem(lha, window, CommandLine, buffer, size, written);
}

int TLha32::SetOwnerWindow(uintptr_t window, const arclib::ArchiverProc& proc) {
  TArchiver::SetOwnerWindow(window, proc);
  // Get does not load, so the library hears of the window only if it is already loaded; the base
  // registration happens in any case.
  TArchiverDll* lha = Slot().Get();
  return lha && lha->SetOwnerWindowEx(window, proc) ? 1 : 0;
}

int TLha32::KillOwnerWindow(uintptr_t window) {
  TArchiverDll* lha = Slot().Get();
  // The library is released first, then the base registration.
  const bool killed = lha && lha->KillOwnerWindowEx(window);
  TArchiver::KillOwnerWindow(window);
  return killed ? 1 : 0;
}

TLibrarySlot& TArj32::Slot() {
  static TLibrarySlot slot("ARJ 形式書庫", "Unarj", "UNARJ32J.DLL");
  return slot;
}

bool TArj32::LoadDLL() {
  Slot().Load();
  return true;
}

void TArj32::FreeDLL() { Slot().Free(); }

bool TArj32::IsArchive(const std::string& file) {
  try {
    // No mode is passed, unlike the LHA check.
    return OpensAsArchive(Slot().Load(), file);
  } catch (...) {
    return false;
  }
}

int TArj32::Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                    const std::string& folder, const TFileNameArgs& files, bool, std::string& output) {
  TArchiverDll& arj = Slot().Load();
  CommandLine = BuildCommandLine("x", archive, options, folder, files, options.UsesResFile(ruOnUnpack));
  return RunCommand(arj, window, CommandLine, output);
}

int TArj32::SetOwnerWindow(uintptr_t window, const arclib::ArchiverProc& proc) {
  // TLha32's version registers with the base class and the LHA library if that one is loaded, and
  // then the ARJ library is loaded if needed.
  TLha32::SetOwnerWindow(window, proc);
  return Slot().Load().SetOwnerWindowEx(window, proc) ? 1 : 0;
}

int TArj32::KillOwnerWindow(uintptr_t window) {
  const bool killed = Slot().Load().KillOwnerWindowEx(window);
  TLha32::KillOwnerWindow(window);
  return killed ? 1 : 0;
}

}  // namespace pino
