/*
 * Starts the interpreter: parses the command line, finds the script, loads and converts it, then
 * starts and runs the program and handles closing. The script comes from the container appended to
 * the executable, from the "-runtime" file's container, from a named file, or from the .pnt file
 * next to the executable. Raw bytes become CP932 text with CRLF line ends before conversion.
 * Create must run before Start, which runs only once per Create. closed_ is shared by Start,
 * RequestClose and CheckRest, so the loop is quit at most once, with exit code 1 after an error.
 */
#include "core/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/event_loop.h"
#include "core/pino.h"
#include "core/services.h"
#include "core/source_conv.h"
#include "core/window_system.h"
#include "platform/text.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Only A–Z change; every other byte is kept as it stands, whatever character it belongs to.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The index just after the last folder separator ("/" or a "\" that is not
// the trail byte of a double-byte character); 0 for a bare name.
size_t FileNameStart(std::string_view path) {
  size_t start = 0;
  // Steps by CharLen, so a "\" that is the trail byte of a double-byte character is jumped over
  // rather than taken as a separator; "dir/x.pnt" gives 4.
  for (size_t i = 0; i < path.size(); i += CharLen(path, i)) {
    if (path[i] == '/' || path[i] == '\\') start = i + 1;
  }
  return start;
}

// The extension of the file name part (from its last "."), or "".
std::string_view ExtensionOf(std::string_view path) {
  const std::string_view name = path.substr(FileNameStart(path));
  const size_t dot = name.rfind('.');
  // Only the name part is searched, so "d.x/prog" gives "" and "a.tar.gz" gives ".gz".
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool WriteFileBytes(const std::string& fileName, std::string_view bytes) {
  // trunc makes a shorter write replace an old, longer file whole; false when the file cannot be
  // opened or a write fails.
  std::ofstream out(OsPath(fileName), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void ShowError(TfrmPino& pino, const std::string& caption, const std::string& message) {
  // Without a dialog host the message is dropped.
  if (!pino.dialogs) return;
  DialogRequest request;
  request.kind = DialogKind::Error;
  request.caption = caption;
  request.message = message;
  pino.dialogs->Show(request);
}

}  // namespace

// ---------------------------------------------------------------------------
// Command line

CommandLineOptions ParseCommandLine(std::span<const std::string> parameters) {
  CommandLineOptions options;
  // True only when "-run" is the very first parameter; index 0 is the executable itself, which the
  // loop skips.
  options.runFirst = parameters.size() > 1 && parameters[1] == "-run";
  for (size_t i = 1; i < parameters.size(); ++i) {
    const std::string& p = parameters[i];
    const bool hasValue = i + 1 < parameters.size();
    // The first parameter not starting with "-" is the script; later ones are ignored, and an
    // empty parameter counts as a name.
    if (p.empty() || p[0] != '-') {
      if (options.scriptIndex < 0) {
        options.scriptFile = p;
        options.scriptIndex = static_cast<int>(i);
      }
    } else if (p == "-debug") {
      options.debug = true;
    } else if (p == "-linestop") {
      options.lineStop = true;
    } else if (p == "-runtime") {
      // A value option given last is ignored whole; otherwise the next parameter is taken as its
      // value even when it starts with "-".
      if (!hasValue) continue;
      ++i;
      options.runtime = true;
      options.runtimeFile = parameters[i];
      options.runtimeIndex = static_cast<int>(i);
    } else if (p == "-resource") {
      if (!hasValue) continue;
      ++i;
      options.resource = true;
      options.resourceFile = parameters[i];
    } else if (p == "-security") {
      if (!hasValue) continue;
      ++i;
      const std::string level = AsciiLower(parameters[i]);
      // An unrecognized level leaves securityLevel as it was.
      if (level == "low") options.securityLevel = 0;
      else if (level == "mid") options.securityLevel = 1;
      else if (level == "high") options.securityLevel = 2;
    }
    // "-run" and unknown options: nothing here.
  }
  return options;
}

int StartedParameterIndex(const CommandLineOptions& options, bool packed, bool defaultScript) {
  // Index 0 is the executable: used for the default script and for a packed script, except that a
  // "-runtime" file index comes first.
  if (defaultScript) return 0;
  if (options.runtime && options.runtimeIndex >= 0) return options.runtimeIndex;
  if (packed) return 0;
  return options.scriptIndex >= 0 ? options.scriptIndex : 0;
}

std::string DefaultScriptPath(std::string_view exePath) {
  const std::string_view ext = ExtensionOf(exePath);
  // "/opt/app/pino.bin" gives "/opt/app/pino.pnt"; "/opt/app/pino" gives the same.
  std::string path(exePath.substr(0, exePath.size() - ext.size()));
  return path + ".pnt";
}

// ---------------------------------------------------------------------------
// Script text

bool IsExecutableImage(std::string_view bytes) {
  // Inputs shorter than the magic compare only the bytes present, so fewer than 2 bytes is never
  // an image.
  return bytes.substr(0, 4) == std::string_view("\x7f" "ELF", 4) || bytes.substr(0, 2) == "MZ";
}

std::string ScriptTextFromBytes(std::string_view bytes, std::vector<LostCharacter>* lost) {
  std::string text;
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // A BOM forces UTF-8 and is dropped; without one, text is UTF-8 only when it has a byte of 0x80
  // or more and is valid UTF-8, so ASCII and invalid UTF-8 stay as CP932 bytes.
  const bool bom = bytes.substr(0, kBom.size()) == kBom;
  if (bom) bytes.remove_prefix(kBom.size());
  bool utf8 = bom;
  if (!utf8) {
    bool ascii = true;
    for (char c : bytes)
      if (static_cast<unsigned char>(c) >= 0x80) {
        ascii = false;
        break;
      }
    utf8 = !ascii && platform::IsValidUtf8(bytes);
  }
  if (!utf8) {
    text = std::string(bytes);
  } else if (!lost) {
    text = platform::Utf8ToCp932(bytes);
  } else {
    // The characters come in order, so the line count goes on from the
    // last one's place.
    size_t counted = 0;
    int line = 1;
    // The callback gets the offset and length, in the UTF-8 bytes, of each character CP932 cannot
    // hold.
    text = platform::Utf8ToCp932(bytes, [&](size_t offset, size_t length) {
      for (; counted < offset; ++counted) {
        const char c = bytes[counted];
        if (c == '\n' || (c == '\r' && (counted + 1 >= bytes.size() || bytes[counted + 1] != '\n'))) ++line;
      }
      const std::string_view ch = bytes.substr(offset, length);
      // Each distinct character is kept once, with the line of its first appearance.
      for (const LostCharacter& seen : *lost)
        if (seen.utf8 == ch) return;
      lost->push_back({line, std::string(ch)});
    });
  }
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  size_t i = 0;
  // Every CR, LF or CRLF becomes CRLF and the last line gets one too: "a\nb" becomes "a\r\nb\r\n",
  // "a\n" becomes "a\r\n", and empty text stays empty.
  while (i < text.size()) {
    const size_t lineStart = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    out.append(text, lineStart, i - lineStart);
    out += "\r\n";
    if (i < text.size()) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
    }
  }
  return out;
}

void WarnLostCharacters(std::string_view fileName, const std::vector<LostCharacter>& lost) {
  // The notices are written to stderr in UTF-8; the lost characters already are.
  const std::string file = platform::Cp932ToUtf8(ExtractFileNamePart(fileName));
  for (const LostCharacter& c : lost) {
    const std::string line = platform::Cp932ToUtf8("[注　意] ") + file + "(" + std::to_string(c.line) +
                             platform::Cp932ToUtf8("行目): 「") + c.utf8 +
                             platform::Cp932ToUtf8("」はShift_JISにない文字なので「?」にしました。") + "\n";
    std::fputs(line.c_str(), stderr);
  }
  std::fflush(stderr);
}

bool ReadFileBytes(const std::string& fileName, std::string& bytes) {
  if (fileName.empty()) return false;
  // Read through the system directly: a file stream sets up its locale and
  // buffers first, a large part of a short script's start.
  const int fd = ::open(OsPath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // A directory can be opened read-only, so it is refused here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // One byte past the size, so that the end is met without growing.
  std::string data(S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096, '\0');
  size_t have = 0;
  for (;;) {
    if (have == data.size()) data.resize(data.size() * 2);
    const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
    // An interrupted read is retried; any other error fails the whole read.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  // Drops the unread tail of the buffer.
  data.resize(have);
  bytes = std::move(data);
  return true;
}

std::string FolderOf(std::string_view path) { return std::string(path.substr(0, FileNameStart(path))); }

std::string AbsolutePath(const std::string& path) {
  // The path comes back unchanged when empty or when the current folder cannot be read; otherwise
  // it is normalized lexically, without resolving links, and returned in CP932.
  if (path.empty()) return path;
  std::error_code ec;
  std::filesystem::path p(OsPath(path));
  if (p.is_relative()) {
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return path;
    p = cwd / p;
  }
  return platform::Utf8ToCp932(p.lexically_normal().string());
}

// ---------------------------------------------------------------------------
// The life cycle

TPinoStartup::TPinoStartup(TfrmPino& pino) : pino_(pino) {}

bool TPinoStartup::HasScript() const { return !pino_.base.fileName.empty(); }

// The overlay is copied to a temporary file for the container reader, and the copy's name kept in
// containerTempCopy. Returns false without services, overlay or script stream; a failed write or
// reader error throws EPino.
bool TPinoStartup::LoadPackedScript(const std::string& exePath) {
  TPinoBase& base = pino_.base;
  IPinoServices* services = base.services;
  if (!services) return false;
  std::string bytes;
  try {
    std::string data;
    if (!services->ExtractExeOverlay(exePath, data) || data.empty()) return false;
    const std::string copy = services->GetUniqueFileName(services->GetTempDir(), "TMP.TMP");
    if (!WriteFileBytes(copy, data)) throw std::runtime_error("\"" + copy + "\"へ書き込めません。");
    base.containerTempCopy = copy;
    base.containerReader = services->OpenFileMixReader(copy);
    // The reader stays open in containerReader even when the script stream is missing.
    if (!base.containerReader->GetStream(kPackedScriptName, bytes)) return false;
  } catch (const std::exception& e) {
    throw EPino(std::string("ファイルの展開に失敗しました。") + e.what());
  }
  // Packed text is converted without lost-character warnings.
  base.source = MakeProgText(ScriptTextFromBytes(bytes));
  base.fileName = kPackedScriptName;
  base.packedFlag = true;
  return true;
}

void TPinoStartup::LoadScriptFile(const std::string& fileName) {
  TPinoBase& base = pino_.base;
  std::string bytes;
  if (!ReadFileBytes(fileName, bytes)) {
    ShowError(pino_, pino_.appTitle, "起動ファイル「" + fileName + "」が読込めません。");
    scriptUnreadable_ = true;
    // The error stops the run, but Create still goes on to Start, which finds no script.
    pino_.stoppedByError = true;
    return;
  }
  // A program file carries its script in its container, never as text.
  if (IsExecutableImage(bytes)) return;
  // An executable named as the script returns here without setting source or file name.
  std::vector<LostCharacter> lost;
  base.source = MakeProgText(ScriptTextFromBytes(bytes, &lost));
  WarnLostCharacters(fileName, lost);
  // The name is kept absolute: the current folder moves to the script's
  // folder now, and the script's folder is searched for files later.
  base.fileName = AbsolutePath(fileName);
  const std::string folder = FolderOf(base.fileName);
  if (!folder.empty()) {
    std::error_code ec;
    // A failed change is ignored; the current folder stays.
    std::filesystem::current_path(std::filesystem::path(OsPath(folder)), ec);
  }
}

void TPinoStartup::FindDefaultScript() {
  // Uses exePath_, which Create sets first.
  const std::string path = DefaultScriptPath(exePath_);
  std::error_code ec;
  if (std::filesystem::is_regular_file(std::filesystem::path(OsPath(path)), ec)) {
    options_.scriptFile = path;
    pino_.base.defaultScriptFlag = true;
  }
}

void TPinoStartup::Create(const std::vector<std::string>& parameters, const std::string& exePath) {
  TPinoBase& base = pino_.base;
  exePath_ = exePath;
  startPending_ = true;
  closed_ = false;
  options_ = CommandLineOptions();
  try {
    // Worked out before the full parse, because the packed check must come first; a packed script
    // ends Create here.
    options_.runFirst = parameters.size() > 1 && parameters[1] == "-run";
    if (!options_.runFirst && LoadPackedScript(exePath)) return;
  } catch (const EPino& e) {
    // A broken packed script is reported, but the command line is still handled.
    ShowError(pino_, pino_.appTitle, e.what());
    pino_.stoppedByError = true;
  }

  if (parameters.size() > 1) {
    options_ = ParseCommandLine(parameters);
    base.debugFlag = options_.debug;
    base.lineStopFlag = options_.lineStop;
    if (options_.securityLevel >= 0) base.securityLevel = options_.securityLevel;
    if (options_.runtime) {
      base.runtimeFlag = true;
      bool loaded = false;
      try {
        // Any EPino is swallowed; every failure gets the same broken-file message.
        loaded = LoadPackedScript(options_.runtimeFile);
      } catch (const EPino&) {
      }
      if (!loaded) {
        ShowError(pino_, "プログラムの実行エラー", "指定されたプログラムファイルは壊れています。");
        pino_.stoppedByError = true;
      }
    }
    if (options_.resource) {
      try {
        if (!base.services) throw std::runtime_error("no container reader");
        base.containerReader = base.services->OpenFileMixReader(options_.resourceFile);
      } catch (const std::exception&) {
        ShowError(pino_, pino_.appTitle, "リソースファイルの取り込みに失敗しました。");
        pino_.stoppedByError = true;
      }
    }
    // The default script is looked for only when no script is named and "-runtime" is not given.
    if (options_.scriptFile.empty() && !options_.runtime) FindDefaultScript();
  } else {
    FindDefaultScript();
  }

  // With "-runtime" the script came from the program file's container.
  if (options_.runtime || options_.scriptFile.empty()) return;
  const std::string ext = AsciiLower(ExtensionOf(options_.scriptFile));
  // ".exe" and ".scr" are skipped by extension in any case.
  if (ext == ".exe" || ext == ".scr") return;
  LoadScriptFile(options_.scriptFile);
}

void TPinoStartup::Start() {
  // startPending_ makes Start run once per Create.
  if (!startPending_) return;
  startPending_ = false;
  TPinoBase& base = pino_.base;
  if (pino_.loop) pino_.loop->ProcessPendingEvents();
  // No script: the window closes (the program ends once the loop runs); the
  // start still goes on, on the empty text.
  if (!HasScript()) {
    if (pino_.windows) pino_.windows->CloseMainWindow();
    else RequestClose();
  }

  bool started = false;
  try {
    const bool show = StartProgram(base, [this](TPinoBase&) { pino_.RegisterBuiltinWords(); });
    // closed_ keeps a window closed by the no-script path from being shown again.
    if (show && !closed_ && pino_.windows) pino_.windows->ShowMainWindow();
    // pc starts at byte 0 of the converted text, or is nil when there is none.
    base.pc = base.source ? ProgPos(base.source, 0) : ProgPos();
    started = true;
  } catch (const EPino&) {
  } catch (const std::exception& e) {
    // Only the runtime's own exception writes itself to the log.
    ErrorLog().AppendLine(e.what());
  }
  // A failed start shows the error window and never runs the program.
  if (!started) {
    pino_.ShowErrorWindow();
  } else {
    try {
      pino_.RunProgram();
    } catch (const std::exception& e) {
      // Shown only when nothing was logged, so an error already written is not reported twice.
      if (ErrorLog().Empty()) ShowError(pino_, pino_.appTitle, FormatErrorMsg(base, std::string("システムエラー:") + e.what()));
      pino_.stoppedByError = true;
    }
  }
  // Headless runs check at idle whether to end.
  if (headless && pino_.loop) pino_.loop->PostIdle([this] { CheckRest(); });
}

bool TPinoStartup::CloseQuery() {
  TPinoBase& base = pino_.base;
  // Running the exit label moves pc; it is restored when the close is refused.
  const ProgPos saved = base.pc;
  if (base.exitLabel) {
    const ProgPos target = base.exitLabel->pos;
    // The exit label runs at most once.
    base.exitLabel.reset();
    // PreventClose is set to "0" first, so only the exit label itself can refuse this close.
    if (const PHashNode& preventClose = base.Held(HeldWord::PreventClose)) preventClose->SetValue("0");
    if (!target.IsNil()) pino_.RunNested(target);
  }
  const PHashNode& preventClose = base.Held(HeldWord::PreventClose);
  // Only the exact value "1" refuses.
  if (preventClose && preventClose->GetValue() == "1") {
    base.pc = saved;
    return false;
  }
  // An accepted close clears pc and asks the run to quit.
  base.pc = ProgPos();
  base.quitRequested = true;
  return true;
}

bool TPinoStartup::RequestClose() {
  // A second request after closing succeeds at once.
  if (closed_) return true;
  bool allowed = true;
  try {
    allowed = CloseQuery();
  } catch (const std::exception&) {
    // An error while closing lets the close go ahead.
    allowed = true;
  }
  if (allowed) {
    closed_ = true;
    if (pino_.loop) pino_.loop->Quit(pino_.stoppedByError ? 1 : 0);
  }
  return allowed;
}

void TPinoStartup::CheckRest() {
  // Ends a headless run when pc is nil or at the end, the loop is not already quitting, and
  // nothing can wake it.
  if (!headless || closed_) return;
  IEventLoop* loop = pino_.loop;
  if (loop && loop->QuitRequested()) return;
  const ProgPos& pc = pino_.base.pc;
  if (!pc.IsNil() && !pc.AtEnd()) return;
  if (loop && loop->CanWake()) return;
  // Goes through the normal close first, so the exit label still runs.
  if (pino_.windows) pino_.windows->CloseMainWindow();
  else RequestClose();
  // Refused (終了不可能), and nothing will ever try again: end anyway.
  if (!closed_ && !(loop && loop->CanWake())) {
    closed_ = true;
    if (loop) loop->Quit(pino_.stoppedByError ? 1 : 0);
  }
}

}  // namespace pino
