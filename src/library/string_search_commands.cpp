// Searching, counting, comparing and the character tests.
#include "library/string_commands.h"
#include "textdata/csv_db.h"
#include "textdata/sjis_string.h"

namespace pino {

using namespace strcmd;

namespace {

// 何文字目 / POS: the byte position of the first occurrence, 0 when none.
void CmdPos(TfrmPino& frm) {
  const std::string sub = frm.GetArgStr();
  std::string room;
  const std::string_view text = frm.GetArgView(room);
  int p = 0;
  if (sub.size() <= text.size()) {
    try {
      p = JPosEx(sub, text, 1);
    } catch (const std::exception&) {
      p = 0;
    }
  }
  SetNumber(frm, p);
}

void CmdLen(TfrmPino& frm) {
  std::string room;
  SetNumber(frm, JLength(frm.GetArgView(room)));
}

void CmdLenB(TfrmPino& frm) {
  std::string room;
  SetNumber(frm, static_cast<long long>(frm.GetArgView(room).size()));
}

// 行数: the rows of a table a variable holds, else the lines of the text
// (CR, LF or CR LF end a line; a final break adds no empty line).
void CmdLineCount(TfrmPino& frm) {
  RawArgument a = ReadRawArgument(frm);
  if (a.word && a.word->table) {
    TCsvDb db;
    db.SetCsvText(a.value);
    return SetNumber(frm, db.RowCount());
  }
  const std::string& t = a.value;
  long long lines = 0;
  for (size_t i = 0; i < t.size();) {
    ++lines;
    while (i < t.size() && t[i] != '\r' && t[i] != '\n') ++i;
    if (i < t.size() && t[i] == '\r') {
      ++i;
      if (i < t.size() && t[i] == '\n') ++i;
    } else if (i < t.size()) {
      ++i;  // LF
    }
  }
  SetNumber(frm, lines);
}

// 出現回数: occurrences that do not overlap; an empty search text counts 0.
void CmdCountOccurrences(TfrmPino& frm) {
  const std::string sub = frm.GetArgStr();
  const std::string text = frm.GetArgStr();
  long long count = 0;
  if (!sub.empty()) {
    for (size_t p = JFindFrom(text, sub, 0); p != std::string::npos; p = JFindFrom(text, sub, p + sub.size()))
      ++count;
  }
  SetNumber(frm, count);
}

void CmdCompareText(TfrmPino& frm) {
  const std::string b = frm.GetArgStr();
  const std::string a = frm.GetArgStr();
  SetNumber(frm, a == b ? 1 : 0);
}

void CmdIsDigits(TfrmPino& frm) { SetNumber(frm, IsNumericText(frm.GetArgStr()) ? 1 : 0); }

// The first character made half width, tested against an ASCII range (so
// full-width letters and digits count).
void FirstCharIn(TfrmPino& frm, char low, char high) {
  const std::string text = frm.GetArgStr();
  bool yes = false;
  if (!text.empty()) {
    const std::string half = ToHankaku(text.substr(0, CharLen(text, 0)));
    yes = !half.empty() && half[0] >= low && half[0] <= high;
  }
  SetNumber(frm, yes ? 1 : 0);
}

void CmdIsUpperCase(TfrmPino& frm) { FirstCharIn(frm, 'A', 'Z'); }
void CmdIsDigit(TfrmPino& frm) { FirstCharIn(frm, '0', '9'); }

void CmdIsFullWidth(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  SetNumber(frm, !text.empty() && IsLeadByte(static_cast<unsigned char>(text[0])) ? 1 : 0);
}

void CmdIsHiragana(TfrmPino& frm) { SetNumber(frm, IsHiraganaText(frm.GetArgStr()) ? 1 : 0); }
void CmdIsKatakana(TfrmPino& frm) { SetNumber(frm, IsKatakanaText(frm.GetArgStr()) ? 1 : 0); }

}  // namespace

void RegisterStringSearchCommands(HandlerTable& table) {
  table.Set(47, CmdPos);
  table.Set(70, CmdLineCount);
  table.Set(92, CmdLen);
  table.Set(122, CmdLenB);
  table.Set(284, CmdIsUpperCase);
  table.Set(285, CmdIsDigit);
  table.Set(286, CmdIsFullWidth);
  table.Set(287, CmdIsHiragana);
  table.Set(288, CmdIsKatakana);
  table.Set(373, CmdCompareText);
  table.Set(410, CmdCountOccurrences);
  table.Set(413, CmdIsDigits);
}

}  // namespace pino
