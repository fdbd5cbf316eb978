// Table commands of the script.
#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "textdata/sjis_string.h"
#include "textdata/table_condition.h"

namespace pino {

namespace {

// 表条件抽出: the rows of a table whose cells satisfy a condition.
void CmdTableConditionExtract(TfrmPino& frm) {
  std::string condition = frm.GetArgStr();
  std::string table = frm.GetArgStr();
  const TConvToHalf& conv = ConvToHalf();
  condition = ConvTextToHalf(conv, condition);
  table = ConvTextToHalf(conv, table);
  frm.Sore().SetValue("");
  std::string result;
  try {
    result = FilterTableText(table, condition);
  } catch (const ETextError& e) {
    throw EPino(e.what());
  }
  frm.SetResult(std::move(result), "s");
}

}  // namespace

void RegisterTableCommands(HandlerTable& table) { table.Set(310, CmdTableConditionExtract); }

}  // namespace pino
