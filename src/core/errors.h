// The runtime's error core: the exception EPino, the error log of a program
// run, the error and warning lines, and a printf-like formatter that only
// ever takes our own message texts as formats.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace pino {

class TPinoBase;

// A format text: only a constant (a string literal or another constant
// expression) converts to it, so user text (a file name, a label, a message)
// can never end up as a format.
struct FormatLiteral {
  std::string_view text;
  consteval FormatLiteral(const char* s) : text(s) {}
};

// One argument of FormatText: a text or an integer.
struct FormatArg {
  std::string_view text;
  long long number = 0;
  bool isNumber = false;

  FormatArg(std::string_view s) : text(s) {}
  FormatArg(const std::string& s) : text(s) {}
  FormatArg(const char* s) : text(s ? s : "") {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T n) : number(static_cast<long long>(n)), isNumber(true) {}
};

// Fills the placeholders of a format: %s and %d take the next argument (a text
// is written as is, a number in decimal, whichever letter was used); %% is
// one percent sign. Arguments are never scanned for placeholders. Any other
// "%" sequence, and a placeholder without an argument left, are copied as
// written. Stepping is by Shift_JIS character, so a trail byte is never taken
// for a "%".
std::string FormatText(FormatLiteral format, std::initializer_list<FormatArg> args);

// The error log of one program run: every EPino message, every warning line
// and the lines the run loop adds. The error window shows it whole. There is
// one log per process (the runtime runs one program at a time); program start
// empties it.
class TErrorLog {
 public:
  void Append(std::string_view line) { text_.append(line); }
  void AppendLine(std::string_view line) {
    text_.append(line);
    text_.append("\r\n");
  }
  void Set(std::string text) { text_ = std::move(text); }
  void Clear() { text_.clear(); }
  bool Empty() const { return text_.empty(); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

TErrorLog& ErrorLog();

// The runtime's exception. Creating one appends its message and CR LF to the
// error log. Raise with an error line:
//   throw EPino(FormatErrorMsg(base, "\"%s\"は未定義の命令です。", name));
class EPino : public std::runtime_error {
 public:
  explicit EPino(const std::string& message);
  explicit EPino(const char* message) : EPino(std::string(message)) {}
};

// A failure of the program-text readers (unclosed literal, unmatched
// bracket). Its message is a plain message; the guarded readers turn it into
// an error line.
class EReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The line number of the program position: the line mark after the next line
// break. Stored as the current line of the state. With no program position,
// or when no line mark can be read, the current line is kept and returned.
int CurrentLineNumber(TPinoBase& base);

// The line number of a position in a program text, read the same way, or -1
// when none can be read there (nothing is stored).
int LineNumberAt(std::string_view text, size_t offset);

// "[エラー] file(N行目): message" for the running script (file name without
// folder, N = CurrentLineNumber). Also sets the system word エラー行 to N.
// The one-argument form takes the message as it is (no placeholders are
// read); the other form fills a format first and builds the line after.
std::string FormatErrorMsg(TPinoBase& base, std::string_view message);
template <class A, class... Rest>
std::string FormatErrorMsg(TPinoBase& base, FormatLiteral format, const A& arg, const Rest&... rest) {
  return FormatErrorMsg(base, std::string_view(FormatText(format, {FormatArg(arg), FormatArg(rest)...})));
}

// The same for a statement in `file` on `line` whose command has already
// moved the program position elsewhere (a call, a return, a jump, a loop):
// the line named, and set as エラー行, is the statement's own.
std::string FormatErrorMsgAt(TPinoBase& base, std::string_view file, int line, std::string_view message);

// Appends "[注　意] file(N行目): message" and CR LF to the error log; when
// the debug option is set, shows the error window (the state's hook).
void ReportWarningText(TPinoBase& base, std::string_view message);
template <class... A>
void ReportWarning(TPinoBase& base, FormatLiteral format, const A&... args) {
  ReportWarningText(base, FormatText(format, {FormatArg(args)...}));
}

// The file name without its folder ("\", "/" and a drive ":" end a folder;
// a "\" that is the trail byte of a double-byte character does not).
std::string ExtractFileNamePart(std::string_view path);

}  // namespace pino
