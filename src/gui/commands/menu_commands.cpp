// Menu commands: items on the main window's menu bar, items under items and
// pop-up parts, and whole menu trees from paths.
#include "core/errors.h"
#include "core/pino.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_layer.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

const std::string& CommandName(TfrmPino& frm) {
  static const std::string none;
  return frm.currentCommand ? frm.currentCommand->name : none;
}

// A menu name as the script gives it: a literal is evaluated, anything else
// (a bare word) is the name as written.
std::string MenuName(TfrmPino& frm, const std::string& text) {
  if (!text.empty() && (text[0] == '`' || text[0] == '"')) return frm.EvalArgText(text);
  return text;
}

void RequireName(TfrmPino& frm, const std::string& name) {
  if (name.empty())
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。オブジェクト名がありません。", CommandName(frm)));
}

// メニュー作成
void CmdCreateMenu(TfrmPino& frm) {
  const std::string name = MenuName(frm, frm.PopArgText());
  RequireName(frm, name);
  PartLayerOf(frm).CreateMenuItem("__MainMenu__", name);
}

// メニュー追加: with the parent left out, under the last item on the bar.
void CmdAddMenu(TfrmPino& frm) {
  const bool omitted = frm.base.omittedArgument;
  const std::string child = MenuName(frm, frm.PopArgText());
  const std::string parentText = frm.PopArgText();
  const std::string parent = omitted ? std::string("__LastMenuItem__") : MenuName(frm, parentText);
  RequireName(frm, child);
  PartLayerOf(frm).CreateMenuItem(parent, child);
}

// メニューパス作成: each line is a path of captions joined by "\"; a level's
// item is named by its path joined with "_" and "メニュー", and an item that
// exists already is used as it is.
void CmdCreateMenuPath(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  TPartLayer& layer = PartLayerOf(frm);
  for (const std::string& line : TextLineCopies(text)) {
    std::string prefix;
    // A "\" inside a double-byte character (表, ソ, 能) is no separator.
    for (const std::string& level : SplitText('\\', line)) {
      const std::string name = prefix + level + "メニュー";
      if (!frm.base.words.Find(name, false)) {
        if (prefix.empty()) layer.CreateMenuItem("__MainMenu__", name);
        else layer.CreateMenuItem(prefix.substr(0, prefix.size() - 1) + "メニュー", name);
      }
      prefix += level + "_";
    }
  }
}

}  // namespace

void RegisterMenuCommands(HandlerTable& table) {
  table.Set(261, CmdCreateMenu);
  table.Set(262, CmdAddMenu);
  table.Set(455, CmdCreateMenuPath);
}

}  // namespace pino
