// Table conditions: which rows of a table (row 0 holding the field names)
// satisfy a condition such as
//   価格 >= 100 AND 名前 = "山*"
// A term is a field name, an operator (= == <> >< > >= => < <= =<) and a
// value: "text" or `text` (matched as a mask with * and ?; ordered
// byte-wise), #date, or a number. Terms side by side are ORed; AND and OR take
// everything to their right as one operand; parentheses group.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pino {

class TCsvDb;

// One entry per row of the table: true for the rows the condition keeps.
// Row 0 is true as soon as any term was evaluated. Raises ETextError with the
// condition's message (bad operator, unknown field, unmatched bracket).
std::vector<bool> EvaluateCondition(const TCsvDb& table, std::string_view text);
// The mask of one term "field op value"; empty for a table without rows.
std::vector<bool> EvaluateTerm(const TCsvDb& table, std::string_view term);

// The table filter of the script command: the table text (CSV, first line
// the field names) and the condition both arrive converted to half width.
// "," in the condition separates terms, "または " is OR and "かつ " AND.
// Returns the kept rows as CSV. A failure raises ETextError with the message
// "CSVデータベースの解析エラー。" followed by the reason.
std::string FilterTableText(std::string_view tableText, std::string_view condition);

}  // namespace pino
