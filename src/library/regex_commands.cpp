// Regular-expression commands of the script: match, split, substitute and
// translate, with their results in それ and マッチ数.
#include <exception>

#include "core/errors.h"
#include "core/pino.h"
#include "library/commands.h"
#include "textdata/regex.h"

namespace pino {

namespace {

// What scripts were told when the regular-expression library could not be
// loaded. The engine is built in now, so it is never raised; the text stays
// with the other messages of these commands.
[[maybe_unused]] constexpr const char* kRegexLibraryMissing = "Bregexp.dllがありません。インストールしてください。";

constexpr int kSplitLimit = 1000;

void SetMatchCount(TfrmPino& frm, int count) {
  if (const PHashNode& node = frm.base.Held(HeldWord::MatchCount)) {
    node->SetValue(std::to_string(count));
    node->typeTag.assign(1, 'e');
  }
}

// Runs one operation; a bad pattern becomes the error line of the command.
template <class Operation>
void RunRegex(TfrmPino& frm, Operation&& operation) {
  try {
    operation();
  } catch (const std::exception& e) {
    const std::string name = frm.currentCommand ? frm.currentCommand->name : std::string();
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"で、Bregexp.dllのエラー。%s", name, e.what()));
  }
}

// 正規表現マッチ: the whole match and each group, one per line.
void CmdRegexMatch(TfrmPino& frm) {
  const std::string pattern = frm.GetArgStr();
  const std::string target = frm.GetArgStr();
  frm.Sore().SetValue("");
  TBRegExp re;
  RunRegex(frm, [&] { re.Match(WrapMatchPattern(pattern), target); });
  SetMatchCount(frm, re.ResultCount());
  frm.SetResult(re.GetResultText(), "s");
}

// 正規表現区切る: the pieces between the matches, one per line.
void CmdRegexSplit(TfrmPino& frm) {
  const std::string pattern = frm.GetArgStr();
  const std::string target = frm.GetArgStr();
  frm.Sore().SetValue("");
  TBRegExp re;
  RunRegex(frm, [&] { re.Split(WrapMatchPattern(pattern), target, kSplitLimit); });
  SetMatchCount(frm, re.ResultCount());
  frm.SetResult(re.GetResultText(), "s");
}

// 正規表現置換: the text after s/…/…/.
void CmdRegexReplace(TfrmPino& frm) {
  const std::string pattern = frm.GetArgStr();
  std::string target = frm.GetArgStr();
  frm.Sore().SetValue("");
  TBRegExp re;
  RunRegex(frm, [&] { re.Subst(pattern, target); });
  SetMatchCount(frm, re.ResultCount());
  frm.SetResult(std::move(target), "s");
}

// 正規表現入換: the text after tr/…/…/.
void CmdRegexTranslate(TfrmPino& frm) {
  const std::string pattern = frm.GetArgStr();
  std::string target = frm.GetArgStr();
  TBRegExp re;
  RunRegex(frm, [&] { re.Trans(pattern, target); });
  SetMatchCount(frm, 0);
  frm.SetResult(std::move(target), "s");
}

}  // namespace

void RegisterRegexCommands(HandlerTable& table) {
  table.Set(187, CmdRegexMatch);
  table.Set(190, CmdRegexSplit);
  table.Set(191, CmdRegexReplace);
  table.Set(192, CmdRegexTranslate);
}

}  // namespace pino
