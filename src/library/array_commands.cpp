// Array commands of the script: an array is a text whose items are its
// lines. Sorting, shuffling, reversing, line edits and statistics. The
// handlers work on the argument's value, so a variable given as the array
// keeps its text; the result goes to それ.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/pino.h"
#include "library/commands.h"
#include "library/value_args.h"
#include "textdata/csv_db.h"
#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

using namespace cmdargs;

// The sort key of ソート: ASCII letters folded to lower case, whole
// characters stepped over so a trail byte is never taken for a letter.
std::string FoldedKey(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); i += CharLen(out, i)) {
    char& c = out[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Real LineNumber(std::string_view text) {
  try {
    return StrToNumber(text);
  } catch (const ETextError&) {
    return 0;
  }
}

// Sorts the items by a key made once per item; items with equal keys keep
// their order. Byte order of the keys (as unsigned bytes) for texts.
template <class MakeKey>
std::vector<std::string> SortedBy(std::vector<std::string> items, MakeKey makeKey) {
  using Key = decltype(makeKey(std::string()));
  std::vector<std::pair<Key, size_t>> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keys.emplace_back(makeKey(items[i]), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  out.reserve(items.size());
  for (auto& k : keys) out.push_back(std::move(items[k.second]));
  return out;
}

void CmdSort(TfrmPino& frm) {
  const auto sorted = SortedBy(SplitLines(frm.GetArgStr()), [](const std::string& s) { return FoldedKey(s); });
  frm.SetResult(JoinLines(sorted), "s");
}

void CmdNumericSort(TfrmPino& frm) {
  const auto sorted = SortedBy(SplitLines(frm.GetArgStr()), [](const std::string& s) { return LineNumber(s); });
  frm.SetResult(JoinLines(sorted), "s");
}

// 逆にする: the items in reverse order, read and written as table rows.
void CmdReverse(TfrmPino& frm) {
  TCsvDb db;
  db.SetCsvText(frm.GetArgStr());
  db.ReverseRows();
  frm.SetResult(db.GetCsvText(), "s");
}

void CmdShuffle(TfrmPino& frm) {
  std::vector<std::string> items = SplitLines(frm.GetArgStr());
  const uint32_t n = static_cast<uint32_t>(items.size());
  TRandomGen& random = frm.base.Random();
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t a = random.Below(n);
    const uint32_t b = random.Below(n);
    std::swap(items[a], items[b]);
  }
  SetValueOnly(frm, JoinLines(items));
}

// 行挿入: before the item at the line; past the end, empty items are added
// until the line exists and the value takes it.
void CmdInsertLine(TfrmPino& frm) {
  const std::string value = frm.GetArgStr();
  const int line = CutToInt32(StrToNumber(frm.GetArgStr()));
  std::vector<std::string> items = SplitLines(frm.GetArgStr());
  if (line < 0) return;
  CheckIndexFits(line, static_cast<uint64_t>(line) + 1, sizeof(std::string) + 2);
  if (static_cast<size_t>(line) < items.size()) {
    items.insert(items.begin() + line, value);
  } else {
    items.resize(static_cast<size_t>(line) + 1);
    items[static_cast<size_t>(line)] = value;
  }
  SetValueOnly(frm, JoinLines(items));
}

void CmdDeleteLine(TfrmPino& frm) {
  const int line = CutToInt32(StrToNumber(frm.GetArgStr()));
  std::vector<std::string> items = SplitLines(frm.GetArgStr());
  if (line < 0 || static_cast<size_t>(line) >= items.size()) return;
  items.erase(items.begin() + line);
  SetValueOnly(frm, JoinLines(items));
}

// --- statistics -----------------------------------------------------------------

// The numbers of an array: each line in half width and trimmed, blank lines
// left out; an array without numbers counts as the one value 0.
std::vector<Real> NumberList(std::string_view text) {
  std::vector<Real> out;
  for (const std::string& line : SplitLines(text)) {
    std::string_view t;
    const std::string half = ToHankaku(line);
    t = half;
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    if (t.empty()) continue;
    out.push_back(StrToNumber(t));
  }
  if (out.empty()) out.push_back(0);
  return out;
}

// Mean and sum of squared deviations in one pass (Welford), which keeps its
// precision where Σx² − (Σx)²/n cancels.
struct Spread {
  Real mean = 0, m2 = 0;
  size_t n = 0;
};

Spread SpreadOf(const std::vector<Real>& values) {
  Spread s;
  for (Real x : values) {
    ++s.n;
    const Real delta = x - s.mean;
    s.mean += delta / static_cast<Real>(s.n);
    s.m2 += delta * (x - s.mean);
  }
  return s;
}

void SetNumber(TfrmPino& frm, Real value) {
  SetSoreDirect(frm, FormatNumber(Checked(value)), "e");
}

Real Sum(const std::vector<Real>& values) {
  Real sum = 0;
  for (Real x : values) sum += x;
  return sum;
}

void CmdArraySum(TfrmPino& frm) { SetNumber(frm, Sum(NumberList(frm.GetArgStr()))); }

void CmdArrayAverage(TfrmPino& frm) {
  const std::vector<Real> values = NumberList(frm.GetArgStr());
  SetNumber(frm, Sum(values) / static_cast<Real>(values.size()));
}

// Population variance.
void CmdArrayVariance(TfrmPino& frm) {
  const Spread s = SpreadOf(NumberList(frm.GetArgStr()));
  SetNumber(frm, s.m2 / static_cast<Real>(s.n));
}

// Sample standard deviation: one value has none.
void CmdArrayStdDev(TfrmPino& frm) {
  const Spread s = SpreadOf(NumberList(frm.GetArgStr()));
  if (s.n < 2) InvalidOperation();
  SetNumber(frm, std::sqrt(s.m2 / static_cast<Real>(s.n - 1)));
}

void CmdArrayMax(TfrmPino& frm) {
  const std::vector<Real> values = NumberList(frm.GetArgStr());
  SetNumber(frm, *std::max_element(values.begin(), values.end()));
}

void CmdArrayMin(TfrmPino& frm) {
  const std::vector<Real> values = NumberList(frm.GetArgStr());
  SetNumber(frm, *std::min_element(values.begin(), values.end()));
}

}  // namespace

void RegisterArrayCommands(HandlerTable& table) {
  table.Set(77, CmdSort);
  table.Set(78, CmdNumericSort);
  table.Set(79, CmdReverse);
  table.Set(105, CmdInsertLine);
  table.Set(106, CmdDeleteLine);
  table.Set(226, CmdArraySum);
  table.Set(227, CmdArrayAverage);
  table.Set(228, CmdArrayVariance);
  table.Set(229, CmdArrayStdDev);
  table.Set(239, CmdArrayMax);
  table.Set(240, CmdArrayMin);
  table.Set(330, CmdShuffle);
}

}  // namespace pino
