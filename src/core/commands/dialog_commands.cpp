#include "core/commands/dialog_commands.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/clipboard.h"
#include "core/drawing_settings.h"
#include "core/errors.h"
#include "platform/text.h"
#include "textdata/expand_tabs.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Trunc of the tab width variable's numeric value; 8 when it is missing and
// 1 when it is not a usable width.
int TabWidthOf(TfrmPino& pino) {
  const PHashNode& node = pino.base.Held(HeldWord::TabWidth);
  if (!node) return 8;
  const double width = std::trunc(StrToNumber(node->GetValue()));
  if (!(width >= 1)) return 1;
  if (width > 1000000) return 1000000;
  return static_cast<int>(width);
}

std::string HeldValue(const TfrmPino& pino, HeldWord word) {
  const PHashNode& node = pino.base.Held(word);
  return node ? node->GetValue() : std::string();
}

// The IME state of ダイアログIMEの状態 (0, closed, when it is no integer).
ImeMode ScriptImeMode(const TfrmPino& pino) {
  int mode = 0;
  if (!ReadIntegerText(HeldValue(pino, HeldWord::DialogImeState), mode)) mode = 0;
  return DialogImeMode(mode);
}

DialogRequest NewRequest(const TfrmPino& pino, DialogKind kind) {
  DialogRequest request;
  request.kind = kind;
  request.caption = pino.appTitle;
  request.font = ReadDialogFont(pino);
  return request;
}

// Without a dialog host nobody can answer: that is a cancel.
DialogAnswer Ask(TfrmPino& pino, const DialogRequest& request) {
  if (!pino.dialogs) return DialogAnswer{};
  DialogAnswer answer = pino.dialogs->Show(request);
  if (pino.dialogs->InputEnded()) {
    // Nobody answers any more: the program stops as after an error, whatever
    // error handling it set, instead of asking for ever.
    EPino logged(FormatErrorMsg(pino.base, "標準入力が終わった後も問い合わせが続いているので終了します。"));
    pino.ShowErrorWindow();
  }
  return answer;
}

// それ := a copy of ダイアログキャンセルの値, value and type tag.
void SetCancelValue(TfrmPino& pino) {
  const PHashNode& cancel = pino.base.Held(HeldWord::DialogCancelValue);
  if (!cancel) {
    pino.SetResult("", "s");
    return;
  }
  pino.SetResult(cancel->GetValue(), cancel->typeTag);
}

// The cancel value's text only; the caller sets the tag.
std::string CancelText(const TfrmPino& pino) { return HeldValue(pino, HeldWord::DialogCancelValue); }

// それ's value := the typed answer of 尋ねる; its tag follows the value
// ("e" for a value starting with "$" or a digit, "s" otherwise), an empty
// answer keeps the tag.
void SetTypedResult(TfrmPino& pino, std::string value) {
  THashNode& sore = pino.Sore();
  sore.SetValue(std::move(value));
  TfrmPino::SetTypeTagFromValue(sore);
  pino.lastTag = sore.typeTag;
}

// The working folder, CP932.
std::string CurrentFolder() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : platform::Utf8ToCp932(cwd.string());
}

// True when the last character is a separator ("/", or a single-byte "\").
bool EndsWithSeparator(const std::string& path) {
  if (path.empty()) return false;
  if (path.back() == '/') return true;
  size_t i = 0;
  size_t last = 0;
  while (i < path.size()) {
    last = i;
    i += CharLen(path, i);
  }
  return path.size() - last == 1 && path[last] == '\\';
}

// Blanks and line breaks off both ends.
std::string TrimBreaks(const std::string& text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0;
  size_t e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// A chooser answered without a choice (an empty line on the console) has
// chosen nothing.
bool Chose(const DialogAnswer& answer) { return !answer.cancelled && !answer.text.empty(); }

// どれか尋ねる and リストから選択: the choices are popped first, then the
// message.
void ListDialog(TfrmPino& pino, DialogKind kind) {
  const std::string choices = pino.GetArgStr();
  const std::string message = pino.GetArgStr();
  DialogRequest request = NewRequest(pino, kind);
  request.message = message;
  request.items = SplitListChoices(choices);
  request.initialText = HeldValue(pino, HeldWord::DialogInitialValue);
  request.ime = ScriptImeMode(pino);
  pino.Sore().SetValue("");
  const DialogAnswer answer = Ask(pino, request);
  if (answer.cancelled) {
    SetCancelValue(pino);
    return;
  }
  // Only the value: the tag stays as it was.
  pino.Sore().SetValue(answer.text);
}

void FileDialog(TfrmPino& pino, DialogKind kind) {
  const std::string ext = pino.GetArgStr();
  DialogRequest request = NewRequest(pino, kind);
  request.filter = BuildFileFilter(ext);
  request.directory = CurrentFolder();
  request.initialText = HeldValue(pino, HeldWord::DialogInitialValue);
  const DialogAnswer answer = Ask(pino, request);
  const std::string chosen = TrimBreaks(answer.text);
  if (answer.cancelled || chosen.empty()) {
    SetCancelValue(pino);
    return;
  }
  pino.SetResult(chosen, "s");
}

void SetFolderResult(TfrmPino& pino, bool chosen, std::string path) {
  if (!chosen || path.empty()) {
    SetCancelValue(pino);
    return;
  }
  if (!EndsWithSeparator(path)) path += '/';
  pino.SetResult(std::move(path), "s");
}

}  // namespace

std::string SayText(std::string_view text, int tabWidth) {
  std::string shown;
  if (text.size() > kSayMaxBytes) {
    // Cut on a character boundary: a double-byte character that would lose
    // its trail byte is left out whole.
    size_t end = 0;
    while (end < text.size()) {
      const size_t len = CharLen(text, end);
      if (end + len > kSayMaxBytes) break;
      end += len;
    }
    shown.assign(text.substr(0, end));
    shown += "...";
  } else {
    shown.assign(text);
  }
  return ExpandTabs(shown, tabWidth);
}

DialogFont ReadDialogFont(const TfrmPino& pino) {
  const FontSettings settings = ReadFontSettings(pino.base);
  DialogFont font;
  font.face = settings.font.face;
  // A size no window can use keeps the window's own.
  font.size = settings.font.size >= 1 && settings.font.size <= 4096 ? settings.font.size : 0;
  font.bold = settings.font.bold;
  font.italic = settings.font.italic;
  font.underline = settings.font.underline;
  font.color = settings.color & 0xFFFFFF;
  return font;
}

void ShowMessageBox(TfrmPino& pino, std::string_view text) {
  if (!pino.dialogs) return;
  DialogRequest request = NewRequest(pino, DialogKind::Message);
  request.message = SayText(text, TabWidthOf(pino));
  pino.dialogs->Show(request);
}

bool MsgYesNo(TfrmPino& pino, std::string_view text) {
  DialogRequest request = NewRequest(pino, DialogKind::YesNo);
  request.message = std::string(text);
  const DialogAnswer answer = Ask(pino, request);
  return !answer.cancelled && answer.button == DialogButton::Yes;
}

bool SelectFolderDialog(TfrmPino& pino, std::string_view prompt, std::string_view rootFolder,
                        std::string& path) {
  DialogRequest request = NewRequest(pino, DialogKind::Folder);
  request.message = std::string(prompt);
  request.directory = std::string(rootFolder);
  const DialogAnswer answer = Ask(pino, request);
  if (!Chose(answer)) return false;
  path = answer.text;
  return true;
}

std::optional<std::string> ChooseByButtons(TfrmPino& pino, std::string_view message,
                                           std::string_view choices) {
  DialogRequest request = NewRequest(pino, DialogKind::Buttons);
  request.message = std::string(message);
  request.items = SplitButtonChoices(std::string(choices));
  if (request.items.empty()) return std::nullopt;
  const DialogAnswer answer = Ask(pino, request);
  if (answer.cancelled) return std::nullopt;
  return answer.text;
}

void CmdSay(TfrmPino& pino) { ShowMessageBox(pino, pino.GetArgStr()); }

void CmdAsk(TfrmPino& pino) {
  const std::string text = pino.PopArgText();
  DialogRequest request = NewRequest(pino, DialogKind::Input);
  request.message = pino.base.omittedArgument ? std::string("入力してください。") : pino.EvalArgText(text);
  request.initialText = HeldValue(pino, HeldWord::DialogInitialValue);
  request.ime = ScriptImeMode(pino);
  const DialogAnswer answer = Ask(pino, request);
  if (answer.cancelled) {
    SetCancelValue(pino);
    return;
  }
  SetTypedResult(pino, answer.text);
}

void CmdYesNo(TfrmPino& pino) {
  const std::string message = pino.GetArgStr();
  pino.SetResult(MsgYesNo(pino, message) ? "1" : "0", "e");
}

void CmdYesNoCancel(TfrmPino& pino) {
  DialogRequest request = NewRequest(pino, DialogKind::YesNoCancel);
  request.message = pino.GetArgStr();
  const DialogAnswer answer = Ask(pino, request);
  const char* result = "2";
  if (!answer.cancelled && answer.button == DialogButton::Yes) result = "1";
  else if (!answer.cancelled && answer.button == DialogButton::No) result = "0";
  pino.SetResult(result, "e");
}

void CmdAskFromList(TfrmPino& pino) { ListDialog(pino, DialogKind::ListEditable); }

void CmdSelectFromList(TfrmPino& pino) { ListDialog(pino, DialogKind::ListSelect); }

void CmdSelectButton(TfrmPino& pino) {
  const std::string choices = pino.GetArgStr();
  const std::string message = pino.GetArgStr();
  if (SplitButtonChoices(choices).empty()) {
    // Nothing to choose from: the message alone, as 言う shows it.
    ShowMessageBox(pino, message);
    pino.SetResult("", "s");
    return;
  }
  const std::optional<std::string> chosen = ChooseByButtons(pino, message, choices);
  pino.SetResult(chosen ? *chosen : CancelText(pino), "s");
}

void CmdMemoInput(TfrmPino& pino) {
  DialogRequest request = NewRequest(pino, DialogKind::Memo);
  request.initialText = pino.GetArgStr();
  request.ime = ScriptImeMode(pino);
  const DialogAnswer answer = Ask(pino, request);
  pino.SetResult(answer.cancelled ? CancelText(pino) : answer.text, "s");
}

void CmdInputList(TfrmPino& pino) {
  DialogRequest request = NewRequest(pino, DialogKind::KeyValueList);
  request.initialText = pino.GetArgStr();
  const DialogAnswer answer = Ask(pino, request);
  pino.SetResult(answer.cancelled ? CancelText(pino) : answer.text, "s");
}

void CmdSelectColor(TfrmPino& pino) {
  const DialogAnswer answer = Ask(pino, NewRequest(pino, DialogKind::Color));
  if (!Chose(answer)) {
    SetCancelValue(pino);
    return;
  }
  // The host answers with a colour number; a typed answer may also be a
  // colour text such as "#FF0000".
  pino.SetResult(std::to_string(ParseColorValue(answer.text) & 0xFFFFFF), "e");
}

void CmdSelectFont(TfrmPino& pino) {
  const DialogAnswer answer = Ask(pino, NewRequest(pino, DialogKind::Font));
  if (!Chose(answer)) {
    SetCancelValue(pino);
    return;
  }
  pino.SetResult(answer.text, "s");
}

void CmdOpenFileDialog(TfrmPino& pino) { FileDialog(pino, DialogKind::OpenFile); }

void CmdSaveFileDialog(TfrmPino& pino) { FileDialog(pino, DialogKind::SaveFile); }

void CmdSelectFolder(TfrmPino& pino) {
  DialogRequest request = NewRequest(pino, DialogKind::Folder);
  request.directory = CurrentFolder();
  const DialogAnswer answer = Ask(pino, request);
  SetFolderResult(pino, Chose(answer), answer.text);
}

void CmdSelectFolderEx(TfrmPino& pino) {
  const std::string root = pino.GetArgStr();
  std::string path;
  const bool chosen = SelectFolderDialog(pino, pino.appTitle, root, path);
  SetFolderResult(pino, chosen, std::move(path));
}

void CmdCopyText(TfrmPino& pino) {
  const std::string text = pino.GetArgStr();
  if (pino.clipboard) pino.clipboard->SetText(text);
}

void CmdGetClipboard(TfrmPino& pino) {
  pino.SetResult(pino.clipboard ? pino.clipboard->GetText() : std::string(), "s");
}

void RegisterDialogCommands(HandlerTable& table) {
  table.Set(10, CmdAsk);
  table.Set(12, CmdSay);
  table.Set(40, CmdYesNo);
  table.Set(41, CmdOpenFileDialog);
  table.Set(42, CmdSaveFileDialog);
  table.Set(103, CmdSelectColor);
  table.Set(160, CmdYesNoCancel);
  table.Set(169, CmdSelectFolder);
  table.Set(264, CmdAskFromList);
  table.Set(265, CmdMemoInput);
  table.Set(301, CmdSelectFromList);
  table.Set(309, CmdSelectButton);
  table.Set(312, CmdSelectFont);
  table.Set(429, CmdCopyText);
  table.Set(430, CmdGetClipboard);
  table.Set(498, CmdSelectFolderEx);
  table.Set(525, CmdInputList);
}

}  // namespace pino
