// Filling and formatting: repeats, padding, currency, printf-like formats,
// line wrapping and trimming.
#include <cmath>

#include "core/errors.h"
#include "library/string_commands.h"
#include "textdata/sjis_string.h"
#include "textdata/value_format.h"

namespace pino {

using namespace strcmd;

namespace {

void CmdRepeatString(TfrmPino& frm) {
  const long long n = ArgIntDef(frm, 0);
  const std::string text = frm.GetArgStr();
  if (n <= 0 || text.empty()) return SetText(frm, "");
  CheckBuiltSize(frm, static_cast<long double>(text.size()) * n);
  std::string out;
  out.reserve(text.size() * static_cast<size_t>(n));
  for (long long i = 0; i < n; ++i) out += text;
  SetText(frm, std::move(out));
}

void CmdTrim(TfrmPino& frm) { SetText(frm, TrimAll(frm.GetArgStr())); }

void CmdFormatCurrency(TfrmPino& frm) { SetValueOnly(frm, FormatCurrencyText(frm.GetArgStr())); }

// 右寄せ and ゼロで埋める: the fill in front until the text is w bytes long.
void PadLeft(TfrmPino& frm, char fill) {
  const int width = ArgInt32(frm);
  std::string text = frm.GetArgStr();
  if (width > 0 && text.size() < static_cast<size_t>(width)) {
    CheckBuiltSize(frm, width);
    text.insert(0, static_cast<size_t>(width) - text.size(), fill);
  }
  SetValueOnly(frm, std::move(text));
}

void CmdAlignRight(TfrmPino& frm) { PadLeft(frm, ' '); }
void CmdZeroPad(TfrmPino& frm) { PadLeft(frm, '0'); }

void CmdFormatValue(TfrmPino& frm) {
  const std::string format = frm.GetArgStr();
  const std::string value = frm.GetArgStr();
  frm.Sore().typeTag.assign(1, 's');
  std::string out;
  try {
    out = FormatValueText(format, value);
  } catch (const std::exception&) {
    ThrowSyntaxError(frm);
  }
  SetText(frm, std::move(out));
}

std::string SystemValue(TfrmPino& frm, HeldWord word) {
  const PHashNode& node = frm.base.Held(word);
  return node ? node->GetValue() : std::string();
}

// 行揃え: wrapped at a byte width, with the tab width and the characters
// that may not start a line taken from their system variables.
void CmdWrapLines(TfrmPino& frm) {
  const int width = ArgInt32(frm);
  const std::string text = frm.GetArgStr();
  const long double tab = std::trunc(static_cast<long double>(StrToNumber(SystemValue(frm, HeldWord::TabWidth))));
  const int tabWidth = tab > 2147483647.0L ? 2147483647 : tab < -2147483648.0L ? -2147483647 - 1 : static_cast<int>(tab);
  // Each line holds at least width-1 bytes unless a line break of the text
  // ends it, and a line break grows by at most one byte.
  if (width > 0) {
    const long double lines = static_cast<long double>(text.size()) / (width > 1 ? width - 1 : 1) + 1;
    CheckBuiltSize(frm, 2.0L * text.size() + 2.0L * lines);
  }
  SetText(frm, AlignLines(text, width, tabWidth, SystemValue(frm, HeldWord::NoLineStartChars)));
}

}  // namespace

void RegisterStringFormatCommands(HandlerTable& table) {
  table.Set(50, CmdRepeatString);
  table.Set(72, CmdTrim);
  table.Set(173, CmdFormatCurrency);
  table.Set(174, CmdAlignRight);
  table.Set(175, CmdZeroPad);
  table.Set(293, CmdFormatValue);
  table.Set(412, CmdWrapLines);
}

}  // namespace pino
