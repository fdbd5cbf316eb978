/*
 * Maps a property word to its id, which is the word's index in kPropertyWords.
 */
#include "core/part_properties.h"

#include <string>
#include <vector>

#include "core/word_table.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// The property words; the position is the property id.
const char* const kPropertyWords[kPartPropertyCount] = {
    "X", "Y", "幅", "高さ", "テキスト", "アイテム", "値", "画像", "拡大機能", "最大値", "最小値", "タイトル", "向き",
    "ボタン機能", "可視", "イベント", "クリックした時", "ダブルクリックした時", "マウス押した時", "マウス離した時",
    "キー押した時", "キー離した時", "変更した時", "編集", "透過処理", "背景色", "サイズ", "名前", "スクロールバー",
    "フォント書体", "フォントサイズ", "フォント色", "ファイルドロップ", "リサイズ", "ショートカットキー", "IME",
    "繰り返し回数", "効果音", "マウス動かした時", "追加画像", "選択文字列", "ハンドル", "有効", "選択位置",
    "選択文字数", "URL", "右側", "下側", "ファイルドロップした時", "スタイル", "W", "H", "位置", "列", "行", "ソート",
    "種類", "レイアウト", "複数選択", "ポケット", "ポップアップ", "ヒント", "折り返し", "閉じた時", "開いた時",
};

}  // namespace

int PartPropertyId(std::string_view word) {
  // The table is normalised once, on the first call, so the word and each entry are compared in
  // the same normalised form.
  static const std::vector<std::string> normalised = [] {
    std::vector<std::string> v;
    for (const char* w : kPropertyWords) v.push_back(NormalizeWordName(w));
    return v;
  }();
  // Blanks are trimmed before normalising. The linear scan returns the first matching index, so if
  // two entries normalise to the same word, the earlier id wins.
  const std::string n = NormalizeWordName(std::string(TrimBlanks(word)));
  for (int i = 0; i < kPartPropertyCount; ++i)
    if (normalised[static_cast<size_t>(i)] == n) return i;
  return -1;
}

}  // namespace pino
