#include "core/dialog_host.h"

#include "platform/text.h"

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
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = platform::Utf8ToCp932(line);
  return true;
}

void ConsoleDialogHost::WriteText(const std::string& sjis, std::FILE* to) {
  if (!to) to = out_;
  std::string text = sjis;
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

DialogAnswer ConsoleDialogHost::Show(const DialogRequest& r) {
  std::string line;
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
    case DialogKind::Color:
    case DialogKind::Font:
    case DialogKind::OpenFile:
    case DialogKind::SaveFile:
    case DialogKind::Folder:
      WriteText(r.message);
      if (!ReadLine(line)) return DialogAnswer{};
      return Answered(line);
  }
  return DialogAnswer{};
}

DialogAnswer ScriptedDialogHost::Show(const DialogRequest& r) {
  log_.push_back(r);
  if (!answers_.empty()) {
    DialogAnswer a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }
  if (r.kind == DialogKind::Message || r.kind == DialogKind::Error) return Answered("");
  return DialogAnswer{};
}

}  // namespace pino
