// The life cycle of the runtime around the interpreter: reading the command
// line, finding and loading the script (the container behind the executable,
// the named file, the default script beside the executable), the one-shot
// start, the close query with the exit label, and the headless rule that
// ends a program which has come to rest. Qt-free: the window, the dialogs and
// the event loop are reached through TfrmPino's service interfaces.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

class TfrmPino;

// ---------------------------------------------------------------------------
// Command line

struct CommandLineOptions {
  std::string scriptFile;   // the first parameter not starting with "-"
  int scriptIndex = -1;     // its index among the parameters
  bool debug = false;       // "-debug"
  bool lineStop = false;    // "-linestop"
  bool runFirst = false;    // the first parameter is exactly "-run"
  bool runtime = false;     // "-runtime FILE" was given
  std::string runtimeFile;
  int runtimeIndex = -1;    // index of FILE
  bool resource = false;    // "-resource FILE" was given
  std::string resourceFile;
  int securityLevel = -1;   // "-security low|mid|high" (any case): 0, 1, 2
};

// Parses parameters 1 to the end (parameters[0] is the executable). Options
// are compared exactly; an option that takes a value consumes the next
// parameter (an option missing its value at the end is ignored). Unknown
// options are skipped; later plain parameters are ignored.
CommandLineOptions ParseCommandLine(std::span<const std::string> parameters);

// The index of the parameter naming the started file: 0 for the default
// script beside the executable or a script packed behind the executable
// itself; the FILE of "-runtime FILE"; else the script file's index.
int StartedParameterIndex(const CommandLineOptions& options, bool packed, bool defaultScript);

// The executable's path with the extension of its file name replaced by
// ".pnt" (added when it has none).
std::string DefaultScriptPath(std::string_view exePath);

// ---------------------------------------------------------------------------
// Script text

// True when the bytes start with the magic of an ELF or a Windows (MZ)
// executable: such a file is never read as script text.
bool IsExecutableImage(std::string_view bytes);

// The script text of a file's bytes: a file that starts with a UTF-8 byte
// order mark, or is valid UTF-8 holding non-ASCII bytes, is converted to
// Shift_JIS (the mark dropped); then every line (CR, LF or CR LF ended), the
// last one included, ends with CR LF. An empty file gives an empty text.
// A character of a UTF-8 file that Shift_JIS cannot hold becomes "?"; with
// `lost`, each such character is listed once, at the first line it is on.
struct LostCharacter {
  int line = 0;      // 1-based line of the file
  std::string utf8;  // the character as the file has it
};
std::string ScriptTextFromBytes(std::string_view bytes, std::vector<LostCharacter>* lost = nullptr);

// One warning line on standard error for each lost character, naming the
// file (without its folder), the line and the character:
// "[注　意] FILE(N行目): 「😀」はShift_JISにない文字なので「?」にしました。"
void WarnLostCharacters(std::string_view fileName, const std::vector<LostCharacter>& lost);

// Reads a whole file (CP932 name). False when it cannot be read.
bool ReadFileBytes(const std::string& fileName, std::string& bytes);

// The folder part of a path, ending with its separator ("" for a bare name).
std::string FolderOf(std::string_view path);
// The path made absolute against the current folder ("/" separators kept).
std::string AbsolutePath(const std::string& path);

// ---------------------------------------------------------------------------
// The life cycle

class TPinoStartup {
 public:
  // The name of the main script inside a container.
  static constexpr const char* kPackedScriptName = "pinotaru.pnt";

  explicit TPinoStartup(TfrmPino& pino);

  // In headless mode a program that has come to rest with nothing that can
  // wake it is closed as a user would close its window.
  bool headless = false;

  // The main window's creation: reads the command line (parameters[0] is the
  // executable, CP932), finds and loads the script. A script that cannot be
  // read is reported through the dialog host and marks the run as failed.
  void Create(const std::vector<std::string>& parameters, const std::string& exePath);

  // The one-shot start: registers the built-in words, converts the script,
  // shows the main window (unless the script says 母艦浮上) and runs it. Acts
  // once; later calls do nothing.
  void Start();

  // The close query: runs the exit label once in a fresh frame; false when
  // 終了不可能 is "1" (the window stays open), else stops the program and
  // returns true.
  bool CloseQuery();

  // What the main window calls when it is asked to close: the close query
  // and, when it allows closing, the end of the event loop. The result of the
  // close query.
  bool RequestClose();

  // The headless rule, run after the start and after every turn of the
  // event loop: when the script is idle and nothing can wake it, close the
  // main window; when closing is refused and still nothing can wake it, end
  // the program anyway (no one is there to close it later).
  void CheckRest();

  bool StartPending() const { return startPending_; }
  // True when a script (file or container) was found.
  bool HasScript() const;
  // True when the command line named a script file that could not be read.
  bool ScriptUnreadable() const { return scriptUnreadable_; }
  const CommandLineOptions& Options() const { return options_; }

 private:
  bool LoadPackedScript(const std::string& exePath);
  void LoadScriptFile(const std::string& fileName);
  void FindDefaultScript();

  TfrmPino& pino_;
  CommandLineOptions options_;
  std::string exePath_;
  bool startPending_ = true;
  bool scriptUnreadable_ = false;
  bool closed_ = false;
};

}  // namespace pino
