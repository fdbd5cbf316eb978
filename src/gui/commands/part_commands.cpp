// Part commands: creation by kind and by name, destruction, the property
// entry points, focus, stacking, centring, moving onto containers, rounding,
// messages and lookup.
#include <cmath>
#include <stdexcept>

#include "core/drawing_settings.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "core/window_system.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Returns a reference to a static empty string when no command is running, so callers can format
// it into messages at any time.
const std::string& CommandName(TfrmPino& frm) {
  static const std::string none;
  return frm.currentCommand ? frm.currentCommand->name : none;
}

// A missing window system raises a plain runtime_error rather than an EPino. Every command that
// creates, reads, writes or destroys parts through the window system comes here first.
IWindowSystem& Windows(TfrmPino& frm) {
  if (!frm.windows) throw std::runtime_error("部品を使えません。");
  return *frm.windows;
}

// Text that starts with a double quote or a backquote counts as quoted; empty text does not.
bool IsQuoted(const std::string& text) { return !text.empty() && (text[0] == '"' || text[0] == '`'); }

// The record of a part named by an argument text: the name as written, then
// (when `evaluate`) the text's value.
TObjNode* FindRecord(TfrmPino& frm, const std::string& text, bool evaluate) {
  TPartLayer& layer = PartLayerOf(frm);
  layer.MainRecord();
  const std::string name = RawLiteralText(text);
  // An empty literal name skips the lookup by name. The evaluated value is then tried only when
  // `evaluate` is set.
  TObjNode* record = name.empty() ? nullptr : frm.base.parts.FindByName(name);
  if (!record && evaluate) {
    const std::string value = frm.EvalArgText(text);
    if (!value.empty()) record = frm.base.parts.FindByName(value);
  }
  // A record that is found but no longer alive counts as not found, so a destroyed part reads as
  // not created.
  return record && layer.Alive(record) ? record : nullptr;
}

TObjNode& RecordOrNotCreated(TfrmPino& frm, const std::string& text, bool evaluate) {
  TObjNode* record = FindRecord(frm, text, evaluate);
  // The error quotes the literal text of the argument, not its evaluated value.
  if (!record) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", RawLiteralText(text)));
  return *record;
}

// The record of a part word, or "not created".
TObjNode& RecordOfWord(TfrmPino& frm, const THashNode& word) {
  TPartLayer& layer = PartLayerOf(frm);
  // The lookup goes by the word's id, not by its name.
  TObjNode* record = layer.Record(word.id);
  if (!record || !layer.Alive(record))
    throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", word.name));
  return *record;
}

void SetSoTarget(TfrmPino& frm, const THashNode& word) {
  const PHashNode& so = frm.base.Held(HeldWord::So);
  // Nothing is done when there is no held word, or when the held word already is `word`.
  if (!so || so.get() == &word) return;
  // The held word's own name is saved before Assign overwrites it. The word then takes the
  // target's contents while keeping the name it is reached by.
  const std::string name = so->name;
  so->Assign(word);
  so->name = name;
}

// 作成
void CmdCreatePart(TfrmPino& frm) {
  // When the position was omitted, `at` keeps its default and the part is placed there.
  const bool omitted = frm.base.omittedArgument;
  const std::string kindText = RawLiteralText(frm.PopArgText());
  std::string name = frm.PopArgText();
  const std::string positionText = frm.PopArgText();
  // A quoted name is evaluated to its text; an unquoted name is used exactly as written.
  if (IsQuoted(name)) name = frm.EvalArgText(name);
  if (name.empty())
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。オブジェクト名がありません。", CommandName(frm)));
  TPartPosition at;
  if (!omitted) {
    TPinoPoint point;
    // Any failure to parse the position becomes the "undefined, wrong position" error, which names
    // both the part and the position text.
    try {
      point = frm.ParsePoint(positionText);
    } catch (const std::exception&) {
      throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、未定義なので、作成できません。座標指定に誤りがあります。\"%s\"", name,
                                 positionText));
    }
    // An explicit position turns off placement at the cursor.
    at.atCursor = false;
    at.x = point.x;
    at.y = point.y;
  }
  Windows(frm).CreatePart(name, kindText, at);
}

// 作る: the kind is the longest kind word ending the name.
void CmdMakePartByName(TfrmPino& frm) {
  // The name is copied here because the nested menu command replaces currentCommand.
  const std::string command = CommandName(frm);
  const std::string name(TrimBlanks(frm.GetArgStr()));
  if (name.empty())
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。オブジェクト名がありません。", command));
  // The kind is negative when no kind word ends the name.
  const int kind = PartKindEndingName(name);
  PHashNode existing = frm.base.words.Find(name, false);
  // An existing word may be reused only when it is a variable; any other kind of word makes the
  // name taken.
  if (existing && existing->kind != kWordVariable)
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。オブジェクト名\"%s\"は既に使われています。", command,
                               name));
  try {
    // A name ending in メニュー whose kind is unknown or is the menu kind goes to the menu command.
    if ((kind < 0 || kind == kPartMenu) && EndsWithWhole(name, "メニュー")) {
      // Menus are made by the menu command.
      PHashNode menuCommand = frm.FindCallable("メニュー作成");
      if (!menuCommand) throw EPino(FormatErrorMsg(frm.base, "『%s』命令は、まだ使えません。", "メニュー作成"));
      // currentCommand is saved and restored on both the normal and the throwing path around the
      // nested builtin call.
      const auto saved = frm.currentCommand;
      // The quoted name, followed by the particle を, is pushed as the menu command's argument.
      frm.base.args.Push(TfrmPino::QuoteRawLiteral(name) + "を");
      try {
        frm.CallBuiltinCommand(menuCommand);
      } catch (...) {
        frm.currentCommand = saved;
        throw;
      }
      frm.currentCommand = saved;
      return;
    }
    // An unknown kind, or the menu kind without a メニュー ending, makes a button.
    const std::string kindWord(PartKindWord(kind < 0 || kind == kPartMenu ? kPartButton : kind));
    Windows(frm).CreatePart(name, kindWord, TPartPosition{});
  } catch (const std::exception& e) {
    throw EPino(std::string(e.what()) + "(\"作る\"命令にて)");
  }
}

// 設定
void CmdSetProperty(TfrmPino& frm) {
  // Arguments pop in reverse order. The property is taken literally, and the part is left as text
  // for the window system to resolve.
  const std::string value = frm.PopArgText();
  const std::string property = RawLiteralText(frm.PopArgText());
  const std::string part = frm.PopArgText();
  Windows(frm).WritePartProperty(part, property, value);
}

// 得る
void CmdGetProperty(TfrmPino& frm) {
  const std::string target = RawLiteralText(frm.PopArgText());
  const std::string property = RawLiteralText(frm.PopArgText());
  const std::string part = frm.PopArgText();
  PHashNode variable = frm.base.words.Find(target, false);
  // A missing target is created as a local variable with an empty value.
  if (!variable) {
    variable = THashNode::CreateVariable(target, false, frm.base.runControl.Count(), std::string());
    frm.base.words.AddLocal(variable);
  }
  // Reserved words are refused as targets; this also covers one found by the lookup above.
  if (variable->reserved) throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、読取専用です。", target));
  std::string tag;
  std::string value = Windows(frm).ReadPartProperty(part, property, tag);
  variable->SetValue(std::move(value));
  variable->typeTag = tag;
  // The type tag is stored both on the variable and as the last tag.
  frm.lastTag = tag;
}

// オブジェクト破壊, 部品破壊
void CmdDestroyPart(TfrmPino& frm) {
  const std::string text = frm.PopArgText();
  // The literal text is tried first as a part word.
  PHashNode word = frm.base.words.Find(RawLiteralText(text), false);
  if (!word || word->kind != kWordPart) {
    // A variable may hold the part's name; any other word is refused.
    const std::string value = frm.EvalArgText(text);
    PHashNode named = value.empty() ? nullptr : frm.base.words.Find(value, false);
    // The evaluated name replaces `word` when it names a part, or when the literal text named
    // nothing. A literal non-part word whose value names no part stays, and is refused below.
    // Example: the text names a variable holding ボタン1, a part, so ボタン1 is destroyed.
    if (named && (named->kind == kWordPart || !word)) word = named;
  }
  if (!word) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"が特定できません。", RawLiteralText(text)));
  if (word->kind != kWordPart) throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、部品ではありません。", word->name));
  PartLayerOf(frm).MainRecord();
  Windows(frm).DestroyPart(word->id);
}

// オブジェクト全破壊, 部品全破壊
void CmdDestroyAllParts(TfrmPino& frm) {
  PartLayerOf(frm).MainRecord();
  Windows(frm).DestroyAllParts();
}

// 注目
void CmdFocusPart(TfrmPino& frm) {
  const std::string text = frm.PopArgText();
  // Unlike front, back and centre, focus also accepts a part named by the argument's value.
  TObjNode& record = RecordOrNotCreated(frm, text, true);
  if (!PartLayerOf(frm).Focus(record))
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"には、注目できません。", record.name));
}

// その単語に特定
void CmdSetSoTarget(TfrmPino& frm) {
  const std::string value = frm.GetArgStr();
  PHashNode word = value.empty() ? nullptr : frm.base.words.Find(value, false);
  // The argument is looked up as it is, and then by its evaluated text.
  if (!word && !value.empty()) {
    const std::string again = frm.EvalArgText(value);
    if (!again.empty()) word = frm.base.words.Find(again, false);
  }
  if (!word) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", value));
  SetSoTarget(frm, *word);
}

// 最前面
void CmdBringToFront(TfrmPino& frm) {
  TObjNode& record = RecordOrNotCreated(frm, frm.PopArgText(), false);
  PartLayerOf(frm).BringToFront(record);
}

// 最背面
void CmdSendToBack(TfrmPino& frm) {
  TObjNode& record = RecordOrNotCreated(frm, frm.PopArgText(), false);
  PartLayerOf(frm).SendToBack(record);
}

// 中央へ移動
void CmdCentrePart(TfrmPino& frm) {
  TObjNode& record = RecordOrNotCreated(frm, frm.PopArgText(), false);
  PartLayerOf(frm).Centre(record);
}

// An integer field of a message text; 0 when it is none.
long long IntegerField(std::string_view text) {
  int value = 0;
  // Text that does not parse as an int gives 0, so empty or missing fields read as 0.
  return ReadIntegerText(TrimBlanks(text), value) ? value : 0;
}

// メッセージ送信: "message,wParam,lParam"; lParam is a number or the name of
// a variable whose text goes with the message.
void CmdSendPartMessage(TfrmPino& frm) {
  // The message text goes through the half-width conversion before its fields are split.
  const std::string messageText = ConvTextToHalf(ConvToHalf(), frm.GetArgStr());
  const std::string nameText = frm.PopArgText();
  TObjNode* record = FindRecord(frm, nameText, false);
  if (!record) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"が特定できません。", RawLiteralText(nameText)));
  // "," is never a trail byte, so the fields split bytewise.
  std::string_view rest(messageText);
  // Each call takes the text up to the next comma and advances. Past the last comma, `rest` is
  // empty, so later fields are empty and read 0. Example: "16,2,0" gives message 16, wParam 2, and
  // lText "0".
  auto field = [&rest] {
    const size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return piece;
  };
  const long long message = IntegerField(field());
  const long long wParam = IntegerField(field());
  // lParam is everything after the second comma, including any further commas.
  const std::string lText(TrimBlanks(rest));
  long long lParam = 0;
  std::string lParamText;
  bool lParamIsText = false;
  if (!lText.empty()) {
    // A leading '$' or digit makes lParam a number. Anything else is a variable name, and its text
    // is sent.
    if (lText[0] == '$' || (lText[0] >= '0' && lText[0] <= '9')) {
      lParam = IntegerField(lText);
    } else {
      PHashNode variable = frm.base.words.Find(lText, false);
      // A missing variable is created empty, so an empty text is sent.
      if (!variable) {
        variable = THashNode::CreateVariable(lText, false, frm.base.runControl.Count(), std::string());
        frm.base.words.AddLocal(variable);
      }
      lParamText = variable->GetValue();
      lParamIsText = true;
    }
  }
  // A negative message is refused only after any lParam variable has been created.
  if (message < 0) throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。", CommandName(frm)));
  long long result = 0;
  try {
    result = PartLayerOf(frm).SendMessage(*record, message, wParam, lParam, lParamText, lParamIsText);
  } catch (const std::exception&) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。", CommandName(frm)));
  }
  // The handler's result is stored as a number ("e").
  frm.SetResult(std::to_string(result), "e");
}

// 乗せ換える, 乗せる: only part words; containers are forms, panels, tab
// pages and scroll boxes.
void CmdMovePartOnto(TfrmPino& frm) {
  PHashNode container, part;
  try {
    // The container is read first, then the part. A failed read becomes the command's argument
    // error.
    container = frm.GetArgVar(false);
    part = frm.GetArgVar(false);
  } catch (const std::exception&) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。", CommandName(frm)));
  }
  // The part is checked before the container, so its error comes first.
  for (const PHashNode& word : {part, container})
    if (word->kind != kWordPart) throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、部品ではありません。", word->name));
  TObjNode& partRecord = RecordOfWord(frm, *part);
  TObjNode& containerRecord = RecordOfWord(frm, *container);
  const int kind = containerRecord.kind;
  // Only forms, panels, tab parts and scroll boxes are accepted as containers.
  if (kind != kPartForm && kind != kPartPanel && kind != kPartTabs && kind != kPartScroll) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。パネルとフォームなど以外には乗せられません。",
                               container->name));
  }
  if (!PartLayerOf(frm).Reparent(partRecord, containerRecord))
    throw EPino(FormatErrorMsg(frm.base, "%sを、%sへ、親変更に失敗。", part->name, container->name));
}

// オブジェクト丸く
void CmdRoundPart(TfrmPino& frm) {
  PHashNode part;
  try {
    part = frm.GetArgVar(false);
  } catch (const std::exception&) {
    // This error is a runtime_error with the command name fixed, not an EPino.
    throw std::runtime_error(FormatText("\"%s\"命令の引数に誤りがあります。", {FormatArg("オブジェクト丸く")}));
  }
  // The radius is cut toward zero, so 2.7 becomes 2.
  const double radius = std::trunc(frm.GetArgNum());
  if (part->kind != kWordPart) throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、部品ではありません。", part->name));
  TObjNode& record = RecordOfWord(frm, *part);
  // A non-finite radius becomes 0, and others are clamped to ±1e6 so the int conversion cannot
  // overflow.
  const int r = std::isfinite(radius) ? static_cast<int>(std::clamp(radius, -1e6, 1e6)) : 0;
  if (!PartLayerOf(frm).Round(record, r))
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。", CommandName(frm)));
}

// 部品検索
void CmdFindPart(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  PartLayerOf(frm).MainRecord();
  // An empty name gives an empty result. Otherwise the result is the stored name of the matching
  // record, or empty when none matches.
  const TObjNode* record = name.empty() ? nullptr : frm.base.parts.FindByName(name);
  frm.SetResult(record ? record->name : std::string(), "s");
}

}  // namespace

// Binds each of the fifteen handlers to its command number in the table.
void RegisterPartCommands(HandlerTable& table) {
  table.Set(7, CmdCreatePart);
  table.Set(8, CmdSetProperty);
  table.Set(9, CmdGetProperty);
  table.Set(25, CmdDestroyPart);
  table.Set(26, CmdFocusPart);
  table.Set(28, CmdDestroyAllParts);
  table.Set(141, CmdSetSoTarget);
  table.Set(181, CmdBringToFront);
  table.Set(182, CmdSendToBack);
  table.Set(242, CmdCentrePart);
  table.Set(339, CmdSendPartMessage);
  table.Set(401, CmdMovePartOnto);
  table.Set(428, CmdMakePartByName);
  table.Set(440, CmdRoundPart);
  table.Set(529, CmdFindPart);
}

}  // namespace pino
