// Starting programs, documents and scripts, listing and activating windows,
// and typing keys into them. None of these commands fails the script: a
// program that cannot be started leaves a warning, a window that is not
// found and an unknown key name do nothing.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>

#include "core/errors.h"
#include "core/event_loop.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/services.h"
#include "core/window_list.h"
#include "platform/text.h"
#include "system/commands/commands.h"
#include "system/pino_services.h"
#include "system/process_start.h"
#include "system/send_keys.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

std::string CommandName(TfrmPino& frm) { return frm.currentCommand ? frm.currentCommand->name : std::string(); }

void WarnNotStarted(TfrmPino& frm, std::string_view program) {
  ReportWarning(frm.base, "『%s』で\"%s\"を起動できませんでした。", CommandName(frm), program);
}

// This runtime's own executable.
std::string OwnExecutable() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("/proc/self/exe") : exe.string();
}

std::vector<std::string> Utf8Args(const std::vector<std::string>& sjis) {
  std::vector<std::string> out;
  out.reserve(sjis.size());
  for (const std::string& a : sjis) out.push_back(platform::Cp932ToUtf8(a));
  return out;
}

// A program name (CP932, unquoted) as an executable OS path: a name with a
// folder through the path layer; a bare name in the search folders, then in
// $PATH. "" when no executable file has that name.
std::string ResolveProgram(TfrmPino& frm, const std::string& name) {
  if (name.empty()) return {};
  const std::string found = FindFileInSearchPath(frm.base, name);
  const std::string os = OsPath(found);
  if (IsExecutableFile(os)) return os;
  const std::string slashed = SlashPath(name);
  if (slashed.find('/') != std::string::npos) return {};
  return FindExecutableInPath(name);
}

// Something that exists under that name (a document or a folder), as an OS
// path; "" when nothing does.
std::string ExistingPath(TfrmPino& frm, const std::string& name) {
  if (name.empty()) return {};
  struct stat st {};
  const std::string os = OsPath(name);
  if (::stat(os.c_str(), &st) == 0) return os;
  const std::string found = OsPath(FindFileInSearchPath(frm.base, name));
  if (::stat(found.c_str(), &st) == 0) return found;
  return {};
}

// A copy of a file for a second runtime: of the whole container this
// runtime runs from, for the child to read its packed files from, and of a
// packed script it runs. The copy is the child's: it is not in this run's
// private folder (the child may outlive this run) and stays.
std::string CopyForChild(TfrmPino& frm, const std::string& file, std::string_view name) {
  if (!frm.base.services) return {};
  const std::string source = OsPath(file);
  const std::string copy = frm.base.services->GetUniqueFileName(TPinoServices::SystemTempDir(), name);
  const std::string target = OsPath(copy);
  std::ifstream in(source, std::ios::binary);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!in || !out || !(out << in.rdbuf()) || !out.flush()) return {};
  ::chmod(target.c_str(), 0600);
  return copy;
}

// argv of a second runtime running the script. A packed program would run
// its own packed script again, so it is told to run the named one.
std::vector<std::string> ScriptArgv(TfrmPino& frm, const std::string& script) {
  std::vector<std::string> argv{OwnExecutable()};
  if (frm.base.packedFlag) argv.push_back("-run");
  argv.push_back(OsPath(FindFileInSearchPath(frm.base, script)));
  return argv;
}

pid_t Spawn(TfrmPino& frm, const std::string& program, const std::vector<std::string>& argv, bool detached,
            std::string_view shownName) {
  SpawnOptions options;
  options.newSession = detached;
  const pid_t pid = SpawnProgram(program, argv, options);
  if (pid < 0) WarnNotStarted(frm, shownName);
  return pid;
}

void Open(TfrmPino& frm, const std::string& target, std::string_view shownName) {
  if (!OpenWithOpener(target, std::string())) WarnNotStarted(frm, shownName);
}

bool HasPrefixNoCase(std::string_view text, std::string_view upperPrefix) {
  if (text.size() < upperPrefix.size()) return false;
  for (size_t i = 0; i < upperPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upperPrefix[i]) return false;
  }
  return true;
}

void LaunchText(TfrmPino& frm, std::string text) {
  if (text.empty()) return;
  bool fromContainer = false;
  const std::string extracted = ExtractFromPackedFile(frm.base, text);
  if (!extracted.empty()) {
    text = extracted;
    fromContainer = true;
  }
  CommandHead split = SplitCommandHead(text);
  std::string program = Unquoted(split.head);
  // A packed program given with arguments: the program alone names the
  // packed file.
  if (!fromContainer && !split.rest.empty()) {
    const std::string packed = ExtractFromPackedFile(frm.base, program);
    if (!packed.empty()) {
      program = packed;
      split.head = "\"" + packed + "\"";
      fromContainer = true;
    }
  }

  if (JLowerCase(FileExtPart(program)) == ".pnt") {
    std::vector<std::string> argv = ScriptArgv(frm, program);
    if (fromContainer && frm.base.containerReader) {
      // The extracted script goes with this run; the child gets its own.
      const std::string script = CopyForChild(frm, program, FileNamePart(program));
      if (!script.empty()) argv.back() = OsPath(script);
      const std::string copy = CopyForChild(frm, frm.base.containerReader->FileName(), "TMP.TMP");
      if (!copy.empty()) {
        argv.push_back("-resource");
        argv.push_back(OsPath(copy));
      }
    }
    for (std::string& a : Utf8Args(SplitCommandLine(split.rest))) argv.push_back(std::move(a));
    const pid_t pid = Spawn(frm, argv[0], argv, true, program);
    ReapWhenDone(pid);
    return;
  }

  const std::string whole = TrimCommandBlanks(split.head + " " + split.rest);
  if (HasPrefixNoCase(whole, "HTTP://") || HasPrefixNoCase(whole, "HTTPS://") || HasPrefixNoCase(whole, "MAILTO:")) {
    Open(frm, platform::Cp932ToUtf8(whole), whole);
    return;
  }
  // A name with blanks that exists as a whole is one file, not a program
  // and its arguments.
  if (const std::string existing = ExistingPath(frm, whole); !existing.empty() && whole != split.head) {
    if (IsExecutableFile(existing)) {
      ReapWhenDone(Spawn(frm, existing, {existing}, true, whole));
    } else {
      Open(frm, existing, whole);
    }
    return;
  }
  if (const std::string exe = ResolveProgram(frm, program); !exe.empty()) {
    std::vector<std::string> argv{exe};
    for (std::string& a : Utf8Args(SplitCommandLine(split.rest))) argv.push_back(std::move(a));
    ReapWhenDone(Spawn(frm, exe, argv, true, program));
    return;
  }
  // A document or a folder opens in the program the desktop gives it.
  if (const std::string existing = ExistingPath(frm, program); !existing.empty()) {
    Open(frm, existing, program);
    return;
  }
  WarnNotStarted(frm, program.empty() ? whole : program);
}

void CmdLaunch(TfrmPino& frm) { LaunchText(frm, frm.GetArgStr()); }

void CmdLaunchAndWait(TfrmPino& frm) {
  std::string text = TrimCommandBlanks(frm.GetArgStr());
  if (text.empty()) return;
  const std::string ext = JLowerCase(FileExtPart(text));
  const std::string extracted = ExtractFromPackedFile(frm.base, text);
  if (!extracted.empty()) text = extracted;

  std::string program;
  std::vector<std::string> argv;
  std::string shown;
  if (ext == ".pnt") {
    argv = ScriptArgv(frm, text);
    program = argv[0];
    shown = text;
  } else {
    std::string app;
    std::vector<std::string> words;
    if (!text.empty() && text[0] == '"') {
      words = SplitCommandLine(text);
      app = Unquoted(text);
    } else if (!ExistingPath(frm, text).empty()) {
      app = text;
      words = {text};
    } else {
      words = SplitCommandLine(text);
      app = text.substr(0, text.find(' '));
    }
    shown = app;
    program = ResolveProgram(frm, app);
    if (program.empty()) {
      WarnNotStarted(frm, app);
      return;
    }
    argv = Utf8Args(words);
    if (argv.empty()) argv.push_back(std::string());
    argv[0] = program;
  }
  const pid_t pid = Spawn(frm, program, argv, false, shown);
  if (pid < 0) return;
  // The script's timers and events go on while it waits.
  WaitForChild(pid, [&frm] {
    if (frm.loop) return frm.loop->Wait(100);
    ::usleep(100 * 1000);
    return true;
  });
}

void CmdOpenInExplorer(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  if (text.empty()) return;
  const bool address = text.compare(0, 7, "http://") == 0 || text.compare(0, 8, "https://") == 0 ||
                       text.find("mailto:") != std::string::npos;
  Open(frm, address ? platform::Cp932ToUtf8(text) : OsPath(text), text);
}

void CmdListWindows(TfrmPino& frm) {
  std::string list;
  if (frm.windowList) {
    for (const TTopWindow& w : frm.windowList->VisibleWindows()) list += w.title + "\r\n";
  }
  frm.SetResult(list, "s");
}

void CmdActivateWindow(TfrmPino& frm) {
  const std::string title = frm.GetArgStr();
  if (frm.windowList) ActivateWindow(*frm.windowList, frm.loop, title, "", 0);
}

void CmdSendKeys(TfrmPino& frm) {
  const bool omitted = frm.base.omittedArgument;
  const std::string keys = frm.GetArgStr();
  const std::string title = frm.GetArgStr();
  if (!frm.windowList) return;
  if (!omitted && !ActivateWindow(*frm.windowList, frm.loop, title, "", 0)) return;
  if (frm.loop) frm.loop->ProcessPendingEvents();
  frm.windowList->SendKeyActions(ParseSendKeys(keys));
}

}  // namespace

void syscmd::LaunchProgram(TfrmPino& frm, std::string text) { LaunchText(frm, std::move(text)); }

void RegisterProcessCommands(HandlerTable& table) {
  table.Set(24, CmdLaunch);
  table.Set(104, CmdLaunchAndWait);
  table.Set(44, CmdActivateWindow);
  table.Set(45, CmdSendKeys);
  table.Set(183, CmdListWindows);
  table.Set(184, CmdOpenInExplorer);
}

}  // namespace pino
