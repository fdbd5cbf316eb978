// The editor part's settings commands: the property dialog on a part, and
// its settings saved into and loaded from an INI section named after the
// part's variable.
#include <filesystem>
#include <string>

#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/services.h"
#include "editor/editor_prop.h"
#include "editor/settings_stream.h"
#include "gui/commands/commands.h"
#include "gui/editor_ex.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "platform/text.h"
#include "gui/ini_file_store.h"
#include "system/ini_file.h"
#include "textdata/paths.h"

namespace pino {

namespace {

// The key prefix of the settings in their section.
constexpr std::string_view kSettingsKey = "pino";

struct EditorArgument {
  PHashNode word;
  TEditorEx* control = nullptr;
};

// The part argument as a word, which must stand for a live editor part.
EditorArgument EditorPartArgument(TfrmPino& frm) {
  EditorArgument arg;
  arg.word = frm.GetArgVar(false);
  TPartLayer& layer = PartLayerOf(frm);
  layer.MainRecord();
  TObjNode* record = arg.word->kind == kWordPart ? layer.Record(arg.word->id) : nullptr;
  if (!record || !layer.Alive(record))
    throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", arg.word->name));
  arg.control = record->kind == kPartEditor ? dynamic_cast<TEditorEx*>(layer.WidgetOf(record)) : nullptr;
  if (!arg.control)
    throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、\"Tエディタ\"ではありません。", arg.word->name));
  return arg;
}

// A relative name below the current folder.
std::string BehindCurrentFolder(const std::string& name) {
  if (IsAbsolutePath(name)) return SlashPath(name);
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return JoinPath(ec ? std::string() : platform::Utf8ToCp932(cwd.string()), name);
}

// Tエディタ設定: the property dialog edits a copy of the part's settings;
// they go back to the part only when the user confirms.
void CmdEditorSettings(TfrmPino& frm) {
  const EditorArgument arg = EditorPartArgument(frm);
  if (!frm.dialogs) return;
  TEditor& editor = arg.control->Editor();
  TEditorProp prop;
  prop.Assign(editor);
  DialogRequest request;
  request.kind = DialogKind::EditorProperties;
  request.caption = frm.appTitle;
  request.initialText = SaveSettings(prop);
  const DialogAnswer answer = frm.dialogs->Show(request);
  if (answer.cancelled || !LoadSettings(prop, answer.text)) return;
  arg.control->ApplySettings(prop);
}

// Tエディタ設定を保存: the part's settings into the file, under the section
// of its variable; the file's other sections and keys stay.
void CmdSaveEditorSettings(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  const EditorArgument arg = EditorPartArgument(frm);
  // The path that is checked is the path that is written.
  const std::string path = BehindCurrentFolder(name);
  if (frm.base.services &&
      frm.base.services->ConfirmFileOperation(path, "エディタの設定を、\"" + name + "\"に書きこみます。"))
    return;
  TEditorProp prop;
  prop.Assign(arg.control->Editor());
  TIniFile ini(path);
  TIniFileStore store(ini);
  prop.WriteIni(store, arg.word->name, kSettingsKey);
  if (!ini.UpdateFile())
    throw EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"の、読み込みか書き込みに、失敗しました。", name));
}

// Tエディタ設定を読込: the settings of the part's section; a file without
// that section gives the part a fresh set's values, a missing file changes
// nothing, and settings that cannot be read fail before the part changes.
void CmdLoadEditorSettings(TfrmPino& frm) {
  const std::string path = FindFileInSearchPath(frm.base, frm.GetArgStr());
  const EditorArgument arg = EditorPartArgument(frm);
  if (!FileExists(path)) return;
  TIniFile ini(path);
  TIniFileStore store(ini);
  TEditorProp prop;
  prop.ReadIni(store, arg.word->name, kSettingsKey);
  arg.control->ApplySettings(prop);
}

}  // namespace

void RegisterEditorPartCommands(HandlerTable& table) {
  table.Set(402, CmdEditorSettings);
  table.Set(403, CmdSaveEditorSettings);
  table.Set(404, CmdLoadEditorSettings);
}

}  // namespace pino
