// Width, kana and case.
#include "library/string_commands.h"
#include "textdata/sjis_string.h"

namespace pino {

using namespace strcmd;

namespace {

void CmdToHalfWidth(TfrmPino& frm) { SetText(frm, ToHankaku(frm.GetArgStr())); }

// 全角変換: a backslash has no full-width form of its own; it becomes the
// full-width yen sign, as the single-byte 0x5C is shown as a yen sign.
void CmdToFullWidth(TfrmPino& frm) { SetText(frm, JReplace(ToZenkaku(frm.GetArgStr()), "\\", "￥", true)); }

void CmdToHalfWidthAlnum(TfrmPino& frm) { SetText(frm, AlnumToHankaku(frm.GetArgStr())); }
// The text is only looked at; when it is それ's own, it is changed where it
// stands.
void ChangeCase(TfrmPino& frm, void (*change)(std::string&, std::string_view)) {
  std::string room;
  const std::string_view text = frm.GetArgView(room);
  std::string& out = ResultTextOver(frm, text);
  change(out, text);
  SetTextResult(frm, out);
}

void CmdUpperCase(TfrmPino& frm) { ChangeCase(frm, JUpperCaseTo); }

void CmdLowerCase(TfrmPino& frm) { ChangeCase(frm, JLowerCaseTo); }
void CmdToHiragana(TfrmPino& frm) { SetText(frm, ToHiragana(frm.GetArgStr())); }
void CmdToKatakana(TfrmPino& frm) { SetText(frm, ToKatakana(frm.GetArgStr())); }

}  // namespace

void RegisterStringWidthCommands(HandlerTable& table) {
  table.Set(27, CmdToHalfWidth);
  table.Set(80, CmdToFullWidth);
  table.Set(197, CmdUpperCase);
  table.Set(198, CmdLowerCase);
  table.Set(230, CmdToHiragana);
  table.Set(231, CmdToKatakana);
  table.Set(267, CmdToHalfWidthAlnum);
}

}  // namespace pino
