// The generated table both table benchmarks work on, so their figures are
// about the same data.
#pragma once

#include <cstdio>
#include <string>

#include "textdata/csv_db.h"

namespace bench {

// Deterministic cells: an id, a signed price, a date, a Japanese name (with
// 表 and ソ, whose second byte is "\"), a code, a quoted city, a quantity,
// a text with quotes, an empty or short memo and a long note.
inline std::string MakeTableText(int rows) {
  static const char* const kSyllables[] = {"あ", "か", "さ", "た", "な", "は", "ま", "や", "ら", "わ",
                                           "ア", "カ", "サ", "タ", "表", "山", "田", "ソ", "ﾃﾞｰﾀ", "x"};
  static const char* const kCities[] = {"東京都,港区", "大阪府,北区", "札幌市", "那覇市", "京都市,左京区"};
  unsigned seed = 20240101;
  auto next = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  pino::TCsvDb db;
  for (int r = 0; r < rows; ++r) {
    std::string name;
    for (unsigned k = 2 + next(4); k > 0; --k) name += kSyllables[next(20)];
    char price[32], date[16], code[16], qty[16];
    std::snprintf(price, sizeof price, "%d.%02u", static_cast<int>(next(200000)) - 100000, next(100));
    std::snprintf(date, sizeof date, "%04u/%02u/%02u", 1990 + next(35), 1 + next(12), 1 + next(28));
    std::snprintf(code, sizeof code, "%c%c-%04u", 'A' + next(26), 'A' + next(26), next(10000));
    std::snprintf(qty, sizeof qty, "%u", next(1000));
    const std::string cells[10] = {
        std::to_string(r), price, date, name, code, kCities[next(5)], qty,
        next(10) == 0 ? "say \"hi\"" : "ok", next(3) == 0 ? "" : "memo",
        std::string("備考") + std::to_string(next(100000)) + " 文字列のサンプルです。",
    };
    for (int c = 0; c < 10; ++c) db.SetCell(c, r, cells[c]);
  }
  return db.GetCsvText();
}

}  // namespace bench
