// Small helpers the table, array, arithmetic and date handlers share: how
// their numbers are cut to integers, the ways they fill それ, and their
// common failures.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/pino.h"
#include "textdata/sjis_string.h"

namespace pino::cmdargs {

// The value type of the interpreter's numbers.
using Real = decltype(TfrmPino::TextToNumber(std::string_view()));

[[noreturn]] inline void RangeFail() { throw ETextError("範囲チェックエラー"); }
[[noreturn]] inline void InvalidOperation() { throw ETextError("浮動小数点数の無効な演算"); }
[[noreturn]] inline void FloatDivideByZero() { throw ETextError("浮動小数点数の 0 による除算"); }
[[noreturn]] inline void FloatOverflow() { throw ETextError("浮動小数点数のオーバーフロー"); }
[[noreturn]] inline void IntegerDivideByZero() { throw ETextError("0 による除算"); }
[[noreturn]] inline void IntegerOverflow() { throw ETextError("整数オーバーフロー"); }

// A result that must be a number: NaN is an invalid operation, an infinity
// an overflow.
inline Real Checked(Real v) {
  if (std::isnan(v)) InvalidOperation();
  if (std::isinf(v)) FloatOverflow();
  return v;
}

// Cut toward zero; a value outside the width (NaN included) is a range error.
inline int32_t CutToInt32(Real v) {
  const Real t = std::trunc(v);
  if (!(t >= -2147483648.0L && t <= 2147483647.0L)) RangeFail();
  return static_cast<int32_t>(t);
}
inline int64_t CutToInt64(Real v) {
  const Real t = std::trunc(v);
  // 2^63 is exact in every floating type; the largest int64 is not.
  if (!(t >= -9223372036854775808.0L && t < 9223372036854775808.0L)) RangeFail();
  return static_cast<int64_t>(t);
}

// それ's value only; its tag stays as it was.
inline void SetValueOnly(TfrmPino& frm, std::string value) { frm.Sore().SetValue(std::move(value)); }
// それ's value and tag, the last-result tag left alone.
inline void SetSoreDirect(TfrmPino& frm, std::string value, std::string_view tag) {
  THashNode& sore = frm.Sore();
  sore.SetValue(std::move(value));
  sore.typeTag = std::string(tag);
}

// 表フィールド名 reads exactly "1".
inline bool FieldNamesOn(TfrmPino& frm) {
  const PHashNode& node = frm.base.Held(HeldWord::TableFieldNames);
  return node && node->GetValue() == "1";
}

// "\"WORD\"命令の引数に誤りがあります。"
inline std::string ArgumentErrorText(std::string_view word) {
  std::string out = "\"";
  out.append(word);
  out += "\"命令の引数に誤りがあります。";
  return out;
}

// An array's items: its lines, split at CR LF, a lone CR or a lone LF; a
// line break at the very end ends the last item (no empty item after it).
// Neither byte can be part of a double-byte character.
inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    items.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) items.emplace_back(text.substr(start));
  return items;
}

// Every item followed by CR LF.
inline std::string JoinLines(const std::vector<std::string>& items) {
  size_t size = 0;
  for (const std::string& item : items) size += item.size() + 2;
  std::string out;
  out.reserve(size);
  for (const std::string& item : items) {
    out += item;
    out += "\r\n";
  }
  return out;
}

}  // namespace pino::cmdargs
