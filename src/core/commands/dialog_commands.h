// The dialog and clipboard commands. They shape a request, hand it to the
// dialog host and write the answer into それ, so they run the same with the
// Qt windows, on the console and in tests. A cancelled dialog gives the
// cancel value: a copy of ダイアログキャンセルの値 (value and type tag), or
// for some commands only its text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/dialog_host.h"
#include "core/pino.h"

namespace pino {

// The longest text 言う shows; a longer one is cut and "..." appended.
inline constexpr size_t kSayMaxBytes = 4095;

// The text 言う shows: cut to at most kSayMaxBytes bytes (never inside a
// double-byte character) followed by "..." when longer, then tabs expanded
// to tabWidth and line breaks made CR LF.
std::string SayText(std::string_view text, int tabWidth);

// The script's drawing font (文字色, 文字サイズ, 文字書体) as the dialogs'
// labels and input fields take it.
DialogFont ReadDialogFont(const TfrmPino& pino);

// ---- Services other parts call --------------------------------------------

// 言う's message box for a text that is already evaluated: cut, tab
// expansion at タブ文字の個数, the drawing font.
void ShowMessageBox(TfrmPino& pino, std::string_view text);

// A Yes/No question titled with the application title; true exactly when
// the user chose Yes (closing the box, or no dialog host, is No).
bool MsgYesNo(TfrmPino& pino, std::string_view text);

// The folder browser with the prompt, starting at rootFolder (empty: the
// desktop). True and the chosen folder as the host gives it when the user
// chose one; false (path unchanged) when cancelled.
bool SelectFolderDialog(TfrmPino& pino, std::string_view prompt, std::string_view rootFolder,
                        std::string& path);

// The button dialog: the message and one button per line of the choices
// (trimmed, at most kMaxSelectButtons). The pressed button's caption, or
// nothing when the dialog was closed without a choice — every caller must
// look, an earlier answer is never reused. No choices: nothing, without a
// dialog.
std::optional<std::string> ChooseByButtons(TfrmPino& pino, std::string_view message,
                                           std::string_view choices);

// ---- Command handlers ------------------------------------------------------

void CmdSay(TfrmPino& pino);             // 言う (12, "?と"): それ unchanged
void CmdAsk(TfrmPino& pino);             // 尋ねる (10, "?と")
void CmdYesNo(TfrmPino& pino);           // 二択 (40, "?と"): "1"/"0", tag "e"
void CmdYesNoCancel(TfrmPino& pino);     // 三択 (160, "?と"): "1"/"0"/"2", tag "e"
void CmdAskFromList(TfrmPino& pino);     // どれか尋ねる (264, "?が,?の")
void CmdSelectFromList(TfrmPino& pino);  // リストから選択 (301, "?を,?の")
void CmdSelectButton(TfrmPino& pino);    // ボタンで選択 (309, "?を,?の")
void CmdMemoInput(TfrmPino& pino);       // メモ記入 (265, "?の")
void CmdInputList(TfrmPino& pino);       // 項目記入 (525, "?を")
void CmdSelectColor(TfrmPino& pino);     // 色選択 (103)
void CmdSelectFont(TfrmPino& pino);      // フォント選択 (312)
void CmdOpenFileDialog(TfrmPino& pino);  // 読込ファイル選択 (41, "?の")
void CmdSaveFileDialog(TfrmPino& pino);  // 書込ファイル選択 (42, "?の")
void CmdSelectFolder(TfrmPino& pino);    // フォルダ選択 (169)
void CmdSelectFolderEx(TfrmPino& pino);  // フォルダ拡張選択 (498, "?の")
void CmdCopyText(TfrmPino& pino);        // コピー (429, "?を"): それ unchanged
void CmdGetClipboard(TfrmPino& pino);    // クリップボード取得 (430)

void RegisterDialogCommands(HandlerTable& table);

}  // namespace pino
