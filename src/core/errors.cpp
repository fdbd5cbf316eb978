/*
 * Implements the runtime's error core: a placeholder formatter, the process-wide error log that
 * each EPino appends its message to when constructed, out-of-memory reporting, and the error and
 * warning lines. Line numbers come from line marks, decimal digits followed by ":", found after
 * line breaks in the program text. CurrentLineNumber reads the mark at the program position and
 * stores it in the state. FormatErrorMsg, FormatErrorMsgAt and ReportWarningText all call it
 * first.
 */
#include "core/errors.h"

#include "core/out_of_memory.h"
#include "core/pino_base.h"
#include "textdata/sjis_string.h"

namespace pino {
namespace {

void AppendArg(std::string& out, const FormatArg& arg) {
  if (arg.isNumber)
    out += std::to_string(arg.number);
  else
    out.append(arg.text);
}

// Reads the decimal digits of a line mark at text[i] up to its ":". -1 when
// the text there is not digits followed by ":".
int ReadLineMarkAt(std::string_view text, size_t i) {
  size_t start = i;
  long long n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Past a billion the digits stop adding, so a long run cannot overflow n; "3000000000:" still
    // passes this loop and is then refused below.
    if (n < 1000000000) n = n * 10 + (text[i] - '0');
    ++i;
  }
  // At least one digit and a following ":" are needed: ":" or "12x" give -1.
  if (i == start || i >= text.size() || text[i] != ':') return -1;
  return n > 2147483647 ? -1 : static_cast<int>(n);
}

std::string MakeLine(std::string_view kind, std::string_view file, int line, std::string_view message) {
  std::string out(kind);
  out += ExtractFileNamePart(file);
  out += '(';
  out += std::to_string(line);
  out += "行目): ";
  out.append(message);
  return out;
}

}  // namespace

std::string FormatText(FormatLiteral format, std::initializer_list<FormatArg> args) {
  std::string_view f = format.text;
  std::string out;
  out.reserve(f.size() + 16);
  auto next = args.begin();
  for (size_t i = 0; i < f.size();) {
    unsigned char c = static_cast<unsigned char>(f[i]);
    if (c != '%') {
      size_t len = CharLen(f, i);
      out.append(f.substr(i, len));
      i += len;
      continue;
    }
    // A "%" that ends the format sees '\0' here and is copied as written by the last branch.
    char spec = i + 1 < f.size() ? f[i + 1] : '\0';
    if (spec == '%') {
      out += '%';
      i += 2;
    } else if ((spec == 's' || spec == 'd') && next != args.end()) {
      AppendArg(out, *next++);
      i += 2;
    } else {
      out += '%';
      ++i;
    }
  }
  return out;
}

TErrorLog& ErrorLog() {
  static TErrorLog log;
  return log;
}

EPino::EPino(const std::string& message) : std::runtime_error(message) { ErrorLog().AppendLine(message); }

const char* const kOutOfMemoryReason = "メモリが不足しています。";

const char* EOutOfMemory::what() const noexcept { return kOutOfMemoryReason; }

std::string ExceptionText(const std::exception& e) {
  // A std::bad_alloc gives the same reason text as EOutOfMemory.
  if (dynamic_cast<const std::bad_alloc*>(&e)) return kOutOfMemoryReason;
  return e.what();
}

void InstallOutOfMemoryHandler() {
  // The handler throws rather than returning, so operator new does not keep retrying a failed
  // allocation.
  std::set_new_handler([] { throw EOutOfMemory(); });
}

std::string ExtractFileNamePart(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size();) {
    char c = path[i];
    size_t len = CharLen(path, i);
    if (len == 1 && (c == '\\' || c == '/' || c == ':')) start = i + 1;
    i += len;
  }
  return std::string(path.substr(start));
}

int LineNumberAt(std::string_view text, size_t offset) {
  size_t i = offset < text.size() ? offset : text.size();
  while (i < text.size() && text[i] != '\r' && text[i] != '\n' && text[i] != '\0') ++i;
  int line = -1;
  // A '\0' ends the search like the end of the text does.
  if (i < text.size() && text[i] != '\0') {
    while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
    // The mark after the breaks numbers the line that ends there, which is the line holding the
    // offset: at offset 0 of "a\r\n7:" this reads 7.
    line = ReadLineMarkAt(text, i);
  } else {
    // No line break ahead: the position is on the last line of its text,
    // one after the line mark that precedes it.
    size_t j = offset < text.size() ? offset : text.size();
    while (j > 0 && text[j - 1] != '\r' && text[j - 1] != '\n') --j;
    // With j at 0 the position is on the first line, which has no mark before it, so the result
    // stays -1.
    if (j > 0) {
      int mark = ReadLineMarkAt(text, j);
      if (mark >= 0) line = mark + 1;
    }
  }
  return line;
}

int CurrentLineNumber(TPinoBase& base) {
  const ProgPos& pc = base.pc;
  if (pc.IsNil()) return base.currentLine;
  // On -1 the stored line is kept rather than overwritten.
  if (const int line = LineNumberAt(pc.View(), pc.offset); line >= 0) base.currentLine = line;
  return base.currentLine;
}

std::string FormatErrorMsg(TPinoBase& base, std::string_view message) {
  int n = CurrentLineNumber(base);
  if (const PHashNode& word = base.Held(HeldWord::ErrorLine)) word->SetValue(std::to_string(n));
  return MakeLine("[エラー] ", base.fileName, n, message);
}

std::string FormatErrorMsgAt(TPinoBase& base, std::string_view file, int line, std::string_view message) {
  // Called only to refresh the stored current line; the line it returns is not used, because the
  // error names the given line.
  CurrentLineNumber(base);
  if (const PHashNode& word = base.Held(HeldWord::ErrorLine)) word->SetValue(std::to_string(line));
  return MakeLine("[エラー] ", file, line, message);
}

void ReportWarningText(TPinoBase& base, std::string_view message) {
  int n = CurrentLineNumber(base);
  ErrorLog().AppendLine(MakeLine("[注　意] ", base.fileName, n, message));
  if (base.debugFlag && base.showWarningWindow) base.showWarningWindow();
}

}  // namespace pino
