// Every modal interaction of the runtime goes through IDialogHost. A handler
// shapes a DialogRequest (plain data, CP932 text), the host shows it and
// returns the answer. Three hosts exist: the Qt windows, the console
// (headless mode) and a scripted host for tests.
#pragma once

#include <deque>
#include <cstdio>
#include <string>
#include <vector>

namespace pino {

enum class DialogKind {
  Message,        // 言う: shows a text, one OK button
  Input,          // 尋ねる: asks for one line of text
  YesNo,          // 二択
  YesNoCancel,    // 三択
  ListEditable,   // どれか尋ねる: pick from a list or type an answer
  ListSelect,     // リストから選択: pick from a list only
  Buttons,        // ボタンで選択: one button per item
  Memo,           // メモ記入: edit a multi-line text
  KeyValueList,   // 項目記入: edit key=value rows
  Color,          // 色選択
  Font,           // フォント選択
  OpenFile,       // 読込ファイル選択
  SaveFile,       // 書込ファイル選択
  Folder,         // フォルダ選択 / フォルダ拡張選択
  Error,          // the error window: message is the error log
};

struct DialogRequest {
  DialogKind kind = DialogKind::Message;
  std::string caption;
  std::string message;
  std::vector<std::string> items;  // list entries, button captions, key=value rows
  std::string initialText;         // initial answer, memo text, file name, folder
  std::string filter;              // file dialogs
};

enum class DialogButton { Ok, Cancel, Yes, No };

struct DialogAnswer {
  bool cancelled = true;
  DialogButton button = DialogButton::Cancel;
  std::string text;  // typed or chosen text, edited rows joined by CR LF
  int index = -1;    // chosen item
};

class IDialogHost {
 public:
  virtual ~IDialogHost() = default;
  virtual DialogAnswer Show(const DialogRequest& request) = 0;
};

// Headless host: texts go to standard output as UTF-8 lines (the error
// window's log to standard error), answers come from standard input one line
// each; at end of input it answers as a user who cancels.
class ConsoleDialogHost : public IDialogHost {
 public:
  ConsoleDialogHost(std::FILE* in = stdin, std::FILE* out = stdout, std::FILE* err = stderr)
      : in_(in), out_(out), err_(err) {}
  DialogAnswer Show(const DialogRequest& request) override;

 private:
  bool ReadLine(std::string& line);
  void WriteText(const std::string& sjis, std::FILE* to = nullptr);
  std::FILE* in_;
  std::FILE* out_;
  std::FILE* err_;
};

// Test host: answers from a queue (an empty queue answers OK for a message
// and cancel for a question) and keeps a log of every request. Never blocks.
class ScriptedDialogHost : public IDialogHost {
 public:
  DialogAnswer Show(const DialogRequest& request) override;
  void QueueAnswer(DialogAnswer answer) { answers_.push_back(std::move(answer)); }
  const std::vector<DialogRequest>& Log() const { return log_; }

 private:
  std::deque<DialogAnswer> answers_;
  std::vector<DialogRequest> log_;
};

}  // namespace pino
