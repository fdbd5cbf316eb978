/*
 * Maps part kind numbers to their kind words and back, finds the kind word a part name ends with,
 * builds captions, cuts text to a byte limit and maps Windows font names to Noto families. The
 * text is Shift_JIS, and every scan steps by CharLen, so no match or cut splits a double-byte
 * character.
 */
#include "gui/part_kinds.h"

#include <array>

#include "textdata/sjis_string.h"

namespace pino {

namespace {

// The position in the array is the kind number.
constexpr std::array<std::string_view, kPartKindCount> kKindWords = {
    "ボタン", "エディタ", "イメージ", "バー", "コンボ", "リスト", "メモ", "フォーム",
    "グリッド", "ラベル", "チェック", "トラック", "アニメ", "メニュー", "ブラウザ", "パネル",
    "Tエディタ", "ラジオ", "スクロール", "タブページ", "ツリー", "リッチエディタ", "スプリッター", "ポップアップ",
};

struct FontSubstitute {
  std::string_view name;
  std::string_view family;
};

// Names compared after ASCII letters are made upper case.
constexpr std::array<FontSubstitute, 14> kFontSubstitutes = {{
    {"ＭＳ ゴシック", "Noto Sans Mono CJK JP"},
    {"MS GOTHIC", "Noto Sans Mono CJK JP"},
    {"ＭＳ Ｐゴシック", "Noto Sans CJK JP"},
    {"MS PGOTHIC", "Noto Sans CJK JP"},
    {"ＭＳ ＵＩ GOTHIC", "Noto Sans CJK JP"},
    {"MS UI GOTHIC", "Noto Sans CJK JP"},
    {"メイリオ", "Noto Sans CJK JP"},
    {"MEIRYO", "Noto Sans CJK JP"},
    {"ＭＳ 明朝", "Noto Serif CJK JP"},
    {"MS MINCHO", "Noto Serif CJK JP"},
    {"ＭＳ Ｐ明朝", "Noto Serif CJK JP"},
    {"MS PMINCHO", "Noto Serif CJK JP"},
    {"FIXEDSYS", "Noto Sans Mono CJK JP"},
    {"TERMINAL", "Noto Sans Mono CJK JP"},
}};

// Only single-byte characters change; a trailing byte that falls in 'a' to 'z' stays as it is.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size();) {
    const size_t len = CharLen(out, i);
    if (len == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    i += len;
  }
  return out;
}

}  // namespace

std::string_view PartKindWord(int kind) {
  // An out-of-range kind gives an empty view.
  return kind >= 0 && kind < kPartKindCount ? kKindWords[static_cast<size_t>(kind)] : std::string_view();
}

int PartKindOfWord(std::string_view word) {
  for (int i = 0; i < kPartKindCount; ++i)
    if (kKindWords[static_cast<size_t>(i)] == word) return i;
  // Words are compared byte for byte.
  return -1;
}

bool EndsWithWhole(std::string_view text, std::string_view suffix) {
  if (suffix.empty() || suffix.size() > text.size()) return false;
  const size_t from = text.size() - suffix.size();
  size_t pos = 0;
  while (pos < from) pos += CharLen(text, pos);
  return pos == from && text.substr(from) == suffix;
}

int PartKindEndingName(std::string_view name) {
  int best = -1;
  for (int i = 0; i < kPartKindCount; ++i) {
    const std::string_view word = kKindWords[static_cast<size_t>(i)];
    if (!EndsWithWhole(name, word)) continue;
    // The longest matching word wins: "…Tエディタ" also ends in "エディタ" but yields the Tエディタ kind.
    if (best < 0 || word.size() > kKindWords[static_cast<size_t>(best)].size()) best = i;
  }
  return best;
}

std::string StripSuffix(std::string_view text, std::string_view suffix) {
  if (EndsWithWhole(text, suffix)) return std::string(text.substr(0, text.size() - suffix.size()));
  return std::string(text);
}

std::string PartCaption(std::string_view name, std::string_view kindWord) {
  std::string caption = StripSuffix(name, kindWord);
  // A name that is only the kind word keeps it as caption: "ボタン" stays "ボタン", while "OKボタン" gives
  // "OK".
  return caption.empty() ? std::string(kindWord) : caption;
}

std::string CutOnCharBoundary(std::string_view text, size_t maxBytes) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t len = CharLen(text, pos);
    // A character that would cross the limit is dropped whole; with maxBytes 2, "aあ" gives "a".
    if (pos + len > maxBytes) break;
    pos += len;
  }
  return std::string(text.substr(0, pos));
}

std::string SubstituteFontFace(std::string_view face) {
  // Full-width letters are not ASCII and stay as written, so the table lists them unchanged; an
  // unknown face is returned in its original case.
  const std::string key = UpperAscii(face);
  for (const FontSubstitute& s : kFontSubstitutes)
    if (s.name == key) return std::string(s.family);
  return std::string(face);
}

}  // namespace pino
