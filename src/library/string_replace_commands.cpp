// Replacing: every or the n-th occurrence, okurigana and tags.
#include "core/word_table.h"
#include "library/string_commands.h"
#include "textdata/sjis_string.h"

namespace pino {

using namespace strcmd;

namespace {

// 置換: every occurrence; the replacement is never searched again.
void CmdReplace(TfrmPino& frm) {
  const std::string replacement = frm.GetArgStr();
  const std::string find = frm.GetArgStr();
  // The text read last is only looked at where it is held: nothing runs
  // after it.
  std::string room;
  const std::string_view text = frm.GetArgView(room);
  std::string& out = ResultText(frm, {text});
  JReplaceTo(out, text, find, replacement, true);
  SetTextResult(frm, out);
}

// 単置換: the n-th occurrence only. An empty search text finds nothing.
void CmdReplaceNth(TfrmPino& frm) {
  const std::string replacement = frm.GetArgStr();
  const std::string find = frm.GetArgStr();
  const int n = ArgInt32(frm);
  std::string text = frm.GetArgStr();
  if (!find.empty()) text = JReplaceOnce(text, find, replacement, n);
  SetText(frm, std::move(text));
}

void CmdDeleteOkurigana(TfrmPino& frm) { SetText(frm, NormalizeWordName(frm.GetArgStr())); }

void CmdRemoveTags(TfrmPino& frm) { SetText(frm, StripTags(frm.GetArgStr())); }

void CmdExtractTag(TfrmPino& frm) {
  const std::string tag = frm.GetArgStr();
  const std::string text = frm.GetArgStr();
  SetText(frm, CutTags(text, tag));
}

}  // namespace

void RegisterStringReplaceCommands(HandlerTable& table) {
  table.Set(46, CmdReplace);
  table.Set(100, CmdRemoveTags);
  table.Set(101, CmdExtractTag);
  table.Set(327, CmdDeleteOkurigana);
  table.Set(438, CmdReplaceNth);
}

}  // namespace pino
