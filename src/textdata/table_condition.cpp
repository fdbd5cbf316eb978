/*
 * Works out which rows of a parsed CSV table satisfy a condition and gives one true or false per
 * row. Evaluate walks the condition text from left to right: a bracketed group is evaluated
 * recursively, AND and OR fold the current segment into two running masks, and any other text is
 * cut into a field, an operator and a value that Term checks against every row. Terms standing
 * side by side are ORed into the same segment. FilterByCondition copies the rows whose mask entry
 * is true, and FilterTableText wraps this for the script command.
 */
#include "textdata/table_condition.h"

#include "textdata/csv_db.h"
#include "textdata/date_value.h"
#include "textdata/sjis_string.h"
#include "textdata/wildcard.h"

namespace pino {

namespace {

// Groups nest at most this deep; every level holds masks of the whole table.
constexpr int kMaxDepth = 100;

bool IsOperatorChar(char c) { return c == '<' || c == '=' || c == '>'; }
bool IsTermBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Every byte up to 0x20 is trimmed, control bytes included, not only the blanks of IsTermBlank.
std::string_view TrimBytes(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

// Starts at 1 so that OperatorCode can use 0 for an unknown operator.
enum Op { kEqual = 1, kNotEqual, kGreater, kGreaterEqual, kLess, kLessEqual };

// The reversed spellings are accepted as well; any other run of < = > characters, such as "<<",
// gives 0.
int OperatorCode(std::string_view op) {
  if (op == "=" || op == "==") return kEqual;
  if (op == "<>" || op == "><") return kNotEqual;
  if (op == ">") return kGreater;
  if (op == ">=" || op == "=>") return kGreaterEqual;
  if (op == "<") return kLess;
  if (op == "<=" || op == "=<") return kLessEqual;
  return 0;
}

template <class T>
bool Compare(int op, const T& cell, const T& value) {
  switch (op) {
    case kEqual: return cell == value;
    case kNotEqual: return cell != value;
    case kGreater: return cell > value;
    case kGreaterEqual: return cell >= value;
    case kLess: return cell < value;
    case kLessEqual: return cell <= value;
  }
  return false;
}

// The value without its first and last characters (the quotes).
std::string_view Unquote(std::string_view v) {
  // Drops the first and last characters whatever they are: "\"ab\"" gives "ab", and a single
  // character gives an empty view because start (1) is beyond lastStart (0).
  if (v.empty()) return v;
  size_t start = CharLen(v, 0);
  size_t lastStart = 0;
  // The walk goes by characters, so lastStart is always the start of a character and never a trail
  // byte.
  for (size_t p = 0; p < v.size(); p += CharLen(v, p)) lastStart = p;
  return start <= lastStart ? v.substr(start, lastStart - start) : std::string_view();
}

// A cell that is no number counts as 0 (the lone "." that the number
// reader rejects included).
double CellNumber(std::string_view text) {
  try {
    return StrToNumber(text);
  } catch (const ETextError&) {
    return 0;
  }
}

std::vector<bool> Term(const TCsvDb& table, std::string_view field, std::string_view opText,
                       std::string_view value) {
  const int rows = table.RowCount();
  // An empty table returns before the operator and the field are checked, so it never raises.
  if (rows == 0) return {};
  std::vector<bool> mask(rows, false);
  const int op = OperatorCode(opText);
  if (op == 0) throw ETextError("演算子の指定エラー。");
  const int column = table.FieldIndex(field);
  if (column < 0) throw ETextError("フィールド名\"" + std::string(field) + "\"が見つかりません。");
  // Row 0 holds the field names and is always kept, so a filtered table still has its header.
  mask[0] = true;
  std::string scratch;
  const char kind = value.empty() ? 0 : value[0];
  if (kind == '"' || kind == '`') {
    // Both sides are made half width, so full-width and half-width letters compare equal.
    const std::string text = ToHankaku(Unquote(value));
    for (int r = 1; r < rows; ++r) {
      if (!table.HasRow(r)) continue;
      const std::string cell = ToHankaku(table.CellView(column, r, scratch));
      // Only = and <> use the wildcard mask; the ordering operators compare bytes, so "10" < "9"
      // holds.
      if (op == kEqual) {
        mask[r] = MatchesMask(cell, text);
      } else if (op == kNotEqual) {
        mask[r] = !MatchesMask(cell, text);
      } else {
        mask[r] = Compare<std::string_view>(op, cell, text);
      }
    }
  } else if (kind == '#') {
    double date = 0;
    // A value that is not a date leaves only row 0 true; rows whose cell is not a date also stay
    // false.
    if (!TryDateValue(value.substr(1), date)) return mask;
    for (int r = 1; r < rows; ++r) {
      double cell = 0;
      if (table.HasRow(r) && TryDateValue(table.CellView(column, r, scratch), cell)) mask[r] = Compare(op, cell, date);
    }
  } else {
    // The value goes through the strict StrToNumber, so a lone "." raises here, while cells go
    // through CellNumber and count as 0.
    const double number = StrToNumber(value);
    for (int r = 1; r < rows; ++r) {
      if (table.HasRow(r)) mask[r] = Compare(op, CellNumber(table.CellView(column, r, scratch)), number);
    }
  }
  return mask;
}

void OrInto(std::vector<bool>& target, const std::vector<bool>& source) {
  // Stops at the shorter mask, so the empty mask of a table without rows changes nothing.
  for (size_t i = 0; i < target.size() && i < source.size(); ++i) {
    if (source[i]) target[i] = true;
  }
}

// AND and OR take everything to their right as one operand:
//   s0 op0 (s1 op1 (s2 …))
// folded from the left with two masks, so a long chain needs no recursion:
// the result is any | (all & rest), where "all" is what the rest must be
// ANDed with and "any" what is already kept whatever the rest gives.
std::vector<bool> Evaluate(const TCsvDb& table, std::string_view text, int depth) {
  if (depth > kMaxDepth) throw ETextError("条件式の括弧が深すぎます。");
  const size_t rows = static_cast<size_t>(table.RowCount());
  // any holds the rows already kept, all holds what the rest must be ANDed with, and segment ORs
  // the terms since the last keyword. For "a AND b OR c": AND makes all = a; OR adds a&b to any;
  // the end adds a&c, giving a&(b|c).
  std::vector<bool> any(rows, false), all(rows, true), segment(rows, false);
  size_t p = 0;
  for (;;) {
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (p >= text.size()) break;
    std::string_view rest = text.substr(p);
    if (rest[0] == '(') {
      // ReadParenGroup reads from p in the whole text and moves p past the closing bracket.
      std::string group = ReadParenGroup(text, p);
      OrInto(segment, Evaluate(table, group, depth + 1));
    } else if (rest.starts_with("AND ") || rest.starts_with("and ")) {
      for (size_t i = 0; i < rows; ++i) all[i] = all[i] && segment[i];
      segment.assign(rows, false);
      p += 4;
    } else if (rest.starts_with("OR ") || rest.starts_with("or ")) {
      for (size_t i = 0; i < rows; ++i) any[i] = any[i] || (all[i] && segment[i]);
      segment.assign(rows, false);
      p += 3;
    } else {
      // The field runs up to the first operator character, the operator is the run of such
      // characters, and the value ends at the next blank.
      size_t q = p;
      while (q < text.size() && !IsOperatorChar(text[q])) ++q;
      std::string_view field = TrimBytes(text.substr(p, q - p));
      size_t o = q;
      while (q < text.size() && IsOperatorChar(text[q])) ++q;
      std::string_view op = text.substr(o, q - o);
      while (q < text.size() && IsTermBlank(text[q])) ++q;
      size_t v = q;
      while (q < text.size() && !IsTermBlank(text[q])) ++q;
      std::string_view value = TrimBytes(text.substr(v, q - v));
      OrInto(segment, Term(table, field, op, value));
      p = q;
    }
  }
  for (size_t i = 0; i < rows; ++i) any[i] = any[i] || (all[i] && segment[i]);
  return any;
}

}  // namespace

std::vector<bool> EvaluateCondition(const TCsvDb& table, std::string_view text) { return Evaluate(table, text, 0); }

// Unlike a term inside Evaluate, the value here is everything after the operator, trimmed, so it
// may contain blanks.
std::vector<bool> EvaluateTerm(const TCsvDb& table, std::string_view term) {
  if (table.RowCount() == 0) return {};
  size_t q = 0;
  while (q < term.size() && !IsOperatorChar(term[q])) ++q;
  std::string_view field = TrimBytes(term.substr(0, q));
  size_t o = q;
  while (q < term.size() && IsOperatorChar(term[q])) ++q;
  return Term(table, field, term.substr(o, q - o), TrimBytes(term.substr(q)));
}

TCsvDb TCsvDb::FilterByCondition(std::string_view condition) const {
  TCsvDb out;
  out.text_ = text_;
  std::string_view text = TrimBytes(condition);
  // A blank condition gives a table with no rows, not even row 0.
  if (text.empty()) return out;
  const std::vector<bool> mask = EvaluateCondition(*this, text);
  for (size_t r = 0; r < rows_.size() && r < mask.size(); ++r) {
    if (mask[r]) out.rows_.push_back(rows_[r]);
  }
  return out;
}

std::string FilterTableText(std::string_view tableText, std::string_view condition) {
  // Commas become spaces, so "a=1,b=2" turns into two terms side by side, which are ORed.
  std::string cond = JReplace(condition, ",", " ", true);
  cond = JReplace(cond, "または ", "OR ", true);
  cond = JReplace(cond, "かつ ", "AND ", true);
  TCsvDb table;
  table.HasFieldNames = true;
  table.SetCsvText(tableText);
  // Only the filtering runs inside the try, so only its failures get the prefix.
  try {
    return table.FilterByCondition(cond).GetCsvText();
  } catch (const std::exception& e) {
    throw ETextError(std::string("CSVデータベースの解析エラー。") + e.what());
  }
}

}  // namespace pino
