#include "core/dialog_host.h"

#include "platform/text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

DialogAnswer Answered(std::string text, DialogButton button = DialogButton::Ok) {
  DialogAnswer a;
  a.cancelled = false;
  a.button = button;
  a.text = std::move(text);
  return a;
}

// "y", "yes", "1", "はい" count as yes; anything else as no.
bool IsYes(const std::string& line) {
  return line == "y" || line == "Y" || line == "yes" || line == "1" || line == "はい";
}

// What a chooser is called when it shows no message of its own.
std::string ChooserName(DialogKind kind) {
  switch (kind) {
    case DialogKind::Color: return "色の設定";
    case DialogKind::Font: return "フォント";
    case DialogKind::OpenFile: return "ファイルを開く";
    case DialogKind::SaveFile: return "名前を付けて保存";
    default: return "フォルダの参照";
  }
}

}  // namespace

bool ConsoleDialogHost::ReadLine(std::string& line) {
  std::fflush(out_);
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(in_)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!any) {
    atEnd_ = true;
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = platform::Utf8ToCp932(line);
  return true;
}

void ConsoleDialogHost::WriteText(const std::string& sjis, std::FILE* to) { WriteConsoleText(sjis, to ? to : out_); }

void WriteConsoleText(const std::string& sjis, std::FILE* to) {
  const std::string& text = sjis;
  // CR LF inside a message is one line break on the terminal.
  std::string cleaned;
  cleaned.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    cleaned += text[i];
  }
  std::string utf8 = platform::Cp932ToUtf8(cleaned);
  // The error log already ends with a line break.
  if (!utf8.empty() && utf8.back() == '\n') utf8.pop_back();
  std::fwrite(utf8.data(), 1, utf8.size(), to);
  std::fputc('\n', to);
  std::fflush(to);
}

// On the console every dialog is a prompt on standard output (UTF-8 lines)
// and its answer one line of standard input; at end of input the user has
// cancelled.
//   Message        the text; no answer is read.
//   Error          the error log, to standard error.
//   Input          the message; the line is the answer (an empty line
//                  gives the initial text).
//   YesNo          the message; "y", "yes", "1" or "はい" is Yes, any other
//                  line No; end of input is No.
//   YesNoCancel    as YesNo, and "c", "2" or "キャンセル" is Cancel; end of
//                  input is Cancel.
//   ListEditable,  the message, then "N: item" per item; the line is an
//   ListSelect,    item's number or its text. ListEditable takes any other
//   Buttons        line as typed; the others take it as a cancel.
//   Memo,          the initial text; lines up to one holding only "." (or
//   KeyValueList   the end of input) are the answer, joined by CR LF.
//   Color, Font,   the message, or the dialog's name when there is none
//   OpenFile,      ("色の設定", "フォント", "ファイルを開く", "名前を付けて保存",
//   SaveFile,      "フォルダの参照"); the line is the answer (a colour
//   Folder         number or text, a font description, a path).
//   PrintSetup     "プリンタ: " and the current printer; the line is the
//                  printer's name (an empty line keeps the current one).
DialogAnswer ConsoleDialogHost::Show(const DialogRequest& r) {
  std::string line;
  if (atEnd_ && r.kind != DialogKind::Message && r.kind != DialogKind::Error) ++questionsAfterEnd_;
  switch (r.kind) {
    case DialogKind::Message:
      WriteText(r.message);
      return Answered("");
    case DialogKind::Error:
      WriteText(r.message, err_);
      return Answered("");
    case DialogKind::YesNo:
    case DialogKind::YesNoCancel: {
      WriteText(r.message);
      if (!ReadLine(line)) {
        DialogAnswer a;
        a.button = r.kind == DialogKind::YesNo ? DialogButton::No : DialogButton::Cancel;
        return a;
      }
      if (r.kind == DialogKind::YesNoCancel && (line == "c" || line == "2" || line == "キャンセル")) {
        DialogAnswer a;
        a.button = DialogButton::Cancel;
        return a;
      }
      return Answered("", IsYes(line) ? DialogButton::Yes : DialogButton::No);
    }
    case DialogKind::ListEditable:
    case DialogKind::ListSelect:
    case DialogKind::Buttons: {
      WriteText(r.message);
      for (size_t i = 0; i < r.items.size(); ++i) WriteText(std::to_string(i + 1) + ": " + r.items[i]);
      if (!ReadLine(line)) return DialogAnswer{};
      // An answer is an item's number or its text; a list that accepts typed
      // answers takes any text.
      for (size_t i = 0; i < r.items.size(); ++i) {
        if (line == r.items[i] || line == std::to_string(i + 1)) {
          DialogAnswer a = Answered(r.items[i]);
          a.index = static_cast<int>(i);
          return a;
        }
      }
      if (r.kind == DialogKind::ListEditable) return Answered(line);
      return DialogAnswer{};
    }
    case DialogKind::Memo:
    case DialogKind::KeyValueList: {
      // Lines up to a line holding only "." (or the end of input).
      WriteText(r.message.empty() ? r.initialText : r.message);
      std::string text;
      bool any = false;
      while (ReadLine(line)) {
        if (line == ".") break;
        if (any) text += "\r\n";
        text += line;
        any = true;
      }
      if (!any) return DialogAnswer{};
      return Answered(text);
    }
    case DialogKind::Input:
      // The input field starts with the initial text: an empty answer
      // leaves it standing.
      WriteText(r.message);
      if (!ReadLine(line)) return DialogAnswer{};
      return Answered(line.empty() ? r.initialText : line);
    case DialogKind::Color:
    case DialogKind::Font:
    case DialogKind::OpenFile:
    case DialogKind::SaveFile:
    case DialogKind::Folder: {
      WriteText(r.message.empty() ? ChooserName(r.kind) : r.message);
      if (!ReadLine(line)) return DialogAnswer{};
      return Answered(line);
    }
    case DialogKind::EditorProperties:
      // A form of many pages has no console version: the user cancels.
      return DialogAnswer{};
    case DialogKind::PrintSetup:
      WriteText("プリンタ: " + r.initialText);
      if (!ReadLine(line)) return DialogAnswer{};
      return Answered(line.empty() ? r.initialText : line);
  }
  return DialogAnswer{};
}

DialogAnswer ScriptedDialogHost::Show(const DialogRequest& r) {
  log_.push_back(r);
  if (whileOpen) whileOpen(r);
  if (!answers_.empty()) {
    DialogAnswer a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }
  if (r.kind == DialogKind::Message || r.kind == DialogKind::Error) return Answered("");
  return DialogAnswer{};
}

namespace {

// Byte offset of the first single-byte c at or after pos (never inside a
// double-byte character), or npos.
size_t FindSingle(const std::string& text, char c, size_t pos = 0) {
  while (pos < text.size()) {
    if (text[pos] == c) return pos;
    pos += CharLen(text, pos);
  }
  return std::string::npos;
}

std::vector<std::string> SplitAt(const std::string& text, char c) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = FindSingle(text, c, start);
    if (p == std::string::npos) break;
    parts.push_back(text.substr(start, p - start));
    start = p + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Lines as a text list reads them: CR LF, LF and a lone CR end a line; a
// final line break does not start another line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      i += CharLen(text, i);
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Blanks and control characters (bytes up to 32) off both ends.
std::string TrimControls(const std::string& text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return text.substr(b, e - b);
}

}  // namespace

ImeMode DialogImeMode(int mode) {
  switch (mode) {
    case 1: return ImeMode::Open;
    case 2: return ImeMode::Hiragana;
    case 3: return ImeMode::Katakana;
    case 4: return ImeMode::HalfKatakana;
    default: return ImeMode::Closed;
  }
}

std::string BuildFileFilter(const std::string& extOrFilter) {
  if (FindSingle(extOrFilter, '|') != std::string::npos) return extOrFilter;
  std::string ext = extOrFilter;
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  return ext + " 形式(*." + ext + ")|*." + ext + "|全て(*.*)|*.*";
}

std::string DefaultExtOfFilter(const std::string& filter) {
  std::vector<std::string> fields = SplitAt(filter, '|');
  if (fields.size() < 2) return "";
  std::string ext = fields[1];
  if (!ext.empty() && ext[0] == '*') ext.erase(0, 1);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  return ext;
}

std::string BuildFontDescription(const std::string& name, bool bold, bool italic, bool underline,
                                 int size) {
  std::string style;
  if (bold) style += "太字";
  if (italic) style += "傾斜";
  if (underline) style += "下線";
  std::string d = name;
  if (!style.empty()) d += "|" + style;
  if (size > 0) {
    d += "|";
    if (style.empty()) d += "|";
    d += std::to_string(size);
  }
  return d;
}

std::vector<std::string> SplitListChoices(const std::string& choices) {
  std::string joined;
  joined.reserve(choices.size());
  size_t i = 0;
  while (i < choices.size()) {
    size_t n = CharLen(choices, i);
    if (n == 2 && choices.compare(i, 2, "｜") == 0) {
      joined += "\r\n";
    } else if (n == 1 && choices[i] == '|') {
      joined += "\r\n";
    } else {
      joined.append(choices, i, n);
    }
    i += n;
  }
  return SplitLines(joined);
}

std::vector<std::string> SplitButtonChoices(const std::string& choices) {
  std::vector<std::string> lines = SplitLines(TrimControls(choices));
  if (lines.size() > kMaxSelectButtons) lines.resize(kMaxSelectButtons);
  return lines;
}

std::vector<InputListRow> ParseInputListItems(const std::string& text) {
  std::vector<InputListRow> rows;
  for (const std::string& line : SplitLines(text)) {
    // A blank line is no row: it would come back as a lone "=".
    if (line.empty()) continue;
    InputListRow row;
    size_t eq = FindSingle(line, '=');
    if (eq == std::string::npos) {
      row.key = line;
      rows.push_back(std::move(row));
      continue;
    }
    row.key = line.substr(0, eq);
    std::string value = TrimControls(line.substr(eq + 1));
    if (value.compare(0, 2, "?(") == 0) {
      value.erase(0, 2);
      size_t close = FindSingle(value, ')');
      std::string picks = value.substr(0, close);
      row.value = close == std::string::npos ? "" : value.substr(close + 1);
      row.pickList = SplitAt(picks, '|');
    } else {
      row.value = value;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string FitMessageToHeight(const std::string& text, int lineHeight, int maxHeight) {
  if (lineHeight <= 0) return text;
  std::vector<std::string> lines = SplitLines(text);
  if (static_cast<long long>(lines.size()) * lineHeight <= maxHeight) return text;
  int keep = maxHeight > 0 ? maxHeight / lineHeight : 0;
  std::string cut;
  for (int i = 0; i < keep && i < static_cast<int>(lines.size()); ++i) cut += lines[i] + "\r\n";
  return cut + "...";
}

}  // namespace pino
