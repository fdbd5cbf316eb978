// Every modal interaction of the runtime goes through IDialogHost. A handler
// shapes a DialogRequest (plain data, CP932 text), the host shows it and
// returns the answer. Three hosts exist: the Qt windows, the console
// (headless mode) and a scripted host for tests.
//
// What each kind reads from the request and gives back:
//   Message, Error  message                      -> Ok
//   Input           message, initialText, font, ime -> text, or cancelled
//   YesNo           message                      -> button Yes / No
//   YesNoCancel     message                      -> button Yes / No; Cancel is cancelled
//   ListEditable,   message, items, initialText, font, ime
//   ListSelect                                   -> text of the answer field, index of
//                                                   the chosen item (-1 when typed)
//   Buttons         message, items (at most 50 shown), font
//                                                -> text = the pressed button's caption
//   Memo            initialText, font, ime       -> text (CR LF lines); Cancel is cancelled
//   KeyValueList    initialText ("key=value" lines, see ParseInputListItems), font
//                                                -> text ("key=value" lines, CR LF)
//   Color           -                            -> text = decimal colour number
//   Font            -                            -> text = font description
//   OpenFile        filter, directory, initialText (file name)
//                                                -> text = the chosen file names, CR LF
//   SaveFile        filter, directory, initialText (file name)
//                                                -> text = the file name
//   Folder          directory (empty: the desktop folder)
//                                                -> text = the chosen folder as given
//                                                   (the caller appends the separator)
//   PrintSetup      items (the printer names and "PDF"), initialText (the current one),
//                   directory (where the job is written when it is a file: the PDF,
//                   or the folder of page pictures; empty for a printer)
//                                                -> text = the chosen name, "pdf:" and a
//                                                   file chosen in its place, or cancelled
//   EditorProperties initialText (an editor settings set as its settings stream)
//                                                -> text = the edited set's stream, or
//                                                   cancelled
// `caption` is the application title; an empty caption keeps the window's own.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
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
  PrintSetup,     // the printer setup of the printing commands
  EditorProperties,  // Tエディタ設定: the editor part's property dialog
};

// IME state of a dialog's input field.
enum class ImeMode { Closed, Open, Hiragana, Katakana, HalfKatakana };

// The numbers of the IME constants (IMEオフ 0 … IME半角カタカナ 4): 1 open,
// 2 hiragana, 3 full-width katakana, 4 half-width katakana, anything else
// closed.
ImeMode DialogImeMode(int mode);

// The script's drawing font, which the labels and input fields of a dialog
// take. An empty face keeps the window's own font.
struct DialogFont {
  std::string face;     // CP932 face name
  int size = 0;         // points; 0 keeps the window's size
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int color = -1;       // colour number (red in the low byte); -1 keeps the window's
};

struct DialogRequest {
  DialogKind kind = DialogKind::Message;
  std::string caption;
  std::string message;
  std::vector<std::string> items;  // list entries, button captions
  std::string initialText;         // initial answer, memo text, key=value rows, file name
  std::string filter;              // file dialogs ("desc|pattern|desc|pattern")
  std::string directory;           // file and folder dialogs: where they start
  DialogFont font;
  ImeMode ime = ImeMode::Closed;
};

enum class DialogButton { Ok, Cancel, Yes, No };

struct DialogAnswer {
  bool cancelled = true;
  DialogButton button = DialogButton::Cancel;
  std::string text;  // typed or chosen text, edited rows joined by CR LF
  int index = -1;    // chosen item
};

// The progress form that the mail, FTP and HTTP commands drive while a
// transfer blocks the GUI thread. It is not modal: its user shows and hides
// it and pumps events so that the stop button can be pressed.
class IProgressForm {
 public:
  virtual ~IProgressForm() = default;
  virtual void SetMax(int max) = 0;
  virtual void SetPosition(int position) = 0;
  virtual void SetMessage(const std::string& text) = 0;
  virtual void SetStopVisible(bool visible) = 0;
  // The stop button is enabled exactly when a stop action is set; an empty
  // function clears it. The action runs on the GUI thread when the button is
  // pressed.
  virtual void SetOnStop(std::function<void()> onStop) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

// A progress form without a window: it keeps what it is told. The console
// and scripted hosts use it.
class ProgressState : public IProgressForm {
 public:
  void SetMax(int max) override { max_ = max; }
  void SetPosition(int position) override { position_ = position; }
  void SetMessage(const std::string& text) override { message_ = text; }
  void SetStopVisible(bool visible) override { stopVisible_ = visible; }
  void SetOnStop(std::function<void()> onStop) override { onStop_ = std::move(onStop); }
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }

  int Max() const { return max_; }
  int Position() const { return position_; }
  const std::string& Message() const { return message_; }
  bool StopVisible() const { return stopVisible_; }
  bool StopEnabled() const { return static_cast<bool>(onStop_); }
  bool Visible() const { return visible_; }
  // What pressing the stop button does.
  void Stop() {
    if (onStop_) onStop_();
  }

 private:
  int max_ = 100;
  int position_ = 0;
  std::string message_ = "---";
  bool stopVisible_ = true;
  bool visible_ = false;
  std::function<void()> onStop_;
};

// Writes a text (CP932) to a terminal's stream as UTF-8: CR LF inside it is
// one line break, and it ends with exactly one.
void WriteConsoleText(const std::string& sjis, std::FILE* to);

class IDialogHost {
 public:
  virtual ~IDialogHost() = default;
  virtual DialogAnswer Show(const DialogRequest& request) = 0;
  // The one progress form of the program.
  virtual IProgressForm& Progress() = 0;
  // True when nobody is left to answer: the questions go on although their
  // input has ended long ago. The program should then stop.
  virtual bool InputEnded() const { return false; }
};

// Headless host: texts go to standard output as UTF-8 lines (the error
// window's log to standard error), answers come from standard input one line
// each; at end of input it answers as a user who cancels. A script that
// keeps asking after that (kMaxQuestionsAfterEnd more questions) would
// never end: InputEnded then tells the interpreter to stop it.
class ConsoleDialogHost : public IDialogHost {
 public:
  static constexpr int kMaxQuestionsAfterEnd = 100;
  ConsoleDialogHost(std::FILE* in = stdin, std::FILE* out = stdout, std::FILE* err = stderr)
      : in_(in), out_(out), err_(err) {}
  DialogAnswer Show(const DialogRequest& request) override;
  IProgressForm& Progress() override { return progress_; }
  bool InputEnded() const override { return questionsAfterEnd_ >= kMaxQuestionsAfterEnd; }

 private:
  bool ReadLine(std::string& line);
  void WriteText(const std::string& sjis, std::FILE* to = nullptr);
  std::FILE* in_;
  std::FILE* out_;
  std::FILE* err_;
  ProgressState progress_;
  bool atEnd_ = false;          // standard input has ended
  int questionsAfterEnd_ = 0;   // questions asked since then
};

// Test host: answers from a queue (an empty queue answers OK for a message
// and cancel for a question) and keeps a log of every request. Never blocks;
// `whileOpen`, when set, runs while the request counts as shown, as the
// user's doings (a click on a part) would while a real dialog waits.
class ScriptedDialogHost : public IDialogHost {
 public:
  DialogAnswer Show(const DialogRequest& request) override;
  std::function<void(const DialogRequest&)> whileOpen;
  ProgressState& Progress() override { return progress_; }
  void QueueAnswer(DialogAnswer answer) { answers_.push_back(std::move(answer)); }
  const std::vector<DialogRequest>& Log() const { return log_; }

 private:
  std::deque<DialogAnswer> answers_;
  std::vector<DialogRequest> log_;
  ProgressState progress_;
};

// ---- Pure helpers the dialog handlers and the Qt forms share -------------

// The filter of the file dialogs: a text holding "|" is a filter already;
// otherwise an extension (one leading "." dropped) becomes
// ext + " 形式(*." + ext + ")|*." + ext + "|全て(*.*)|*.*".
std::string BuildFileFilter(const std::string& extOrFilter);

// The default extension of the save dialog: the filter's first pattern (its
// second "|"-field) without one leading "*" and then one leading ".".
std::string DefaultExtOfFilter(const std::string& filter);

// The answer of the font dialog: name, then "|" and 太字/傾斜/下線 when the
// style is not empty, then, for a positive size, "|" (another "|" when the
// style is empty) and the size: "ＭＳ 明朝|太字下線|12", "ＭＳ 明朝||12".
std::string BuildFontDescription(const std::string& name, bool bold, bool italic, bool underline,
                                 int size);

// The choices of the list dialogs: every "｜" and "|" separates items, as do
// line breaks.
std::vector<std::string> SplitListChoices(const std::string& choices);

// Most buttons the button dialog shows.
constexpr size_t kMaxSelectButtons = 50;

// The choices of the button dialog: blanks and control characters trimmed
// from both ends of the whole text, then one item per line, at most
// kMaxSelectButtons. An empty text gives no items.
std::vector<std::string> SplitButtonChoices(const std::string& choices);

// One row of the key/value dialog.
struct InputListRow {
  std::string key;
  std::string value;
  std::vector<std::string> pickList;  // empty: free text
};

// "key=value" lines into rows: the key is the text before the first "=",
// the value the rest with blanks trimmed; a value "?(a|b|c)x" offers the pick
// list a, b, c with x as its value. A line without "=" is a key with an empty
// value.
std::vector<InputListRow> ParseInputListItems(const std::string& text);

// The message box text cut to a height: when lines × lineHeight exceeds
// maxHeight only the first maxHeight / lineHeight lines are kept, each
// followed by CR LF, and then "...".
std::string FitMessageToHeight(const std::string& text, int lineHeight, int maxHeight);

}  // namespace pino
