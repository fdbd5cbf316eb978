// The part kinds and the name rules of parts: kind words, captions taken
// from names, and the font names scripts use.
#pragma once

#include <string>
#include <string_view>

namespace pino {

enum PartKind : int {
  kPartButton = 0,
  kPartEdit = 1,
  kPartImage = 2,
  kPartBar = 3,
  kPartCombo = 4,
  kPartList = 5,
  kPartMemo = 6,
  kPartForm = 7,
  kPartGrid = 8,
  kPartLabel = 9,
  kPartCheck = 10,
  kPartTrack = 11,
  kPartAnime = 12,
  kPartMenu = 13,
  kPartBrowser = 14,
  kPartPanel = 15,
  kPartEditor = 16,
  kPartRadio = 17,
  kPartScroll = 18,
  kPartTabs = 19,
  kPartTree = 20,
  kPartRich = 21,
  kPartSplitter = 22,
  kPartPopup = 23,
};
constexpr int kPartKindCount = 24;

// The kind word of a kind ("" outside 0..23).
std::string_view PartKindWord(int kind);
// The kind whose word equals the text, or -1.
int PartKindOfWord(std::string_view word);
// The kind whose word ends the name, the longest such word winning (a name
// ending in リッチエディタ is a rich edit, not an エディタ); -1 when none.
// Words are matched on character boundaries.
int PartKindEndingName(std::string_view name);

// True when `text` ends with `suffix` on a character boundary.
bool EndsWithWhole(std::string_view text, std::string_view suffix);
// The text without the suffix when it ends with it, else the text.
std::string StripSuffix(std::string_view text, std::string_view suffix);
// The caption of a new part: the name without its kind word, or the kind
// word when nothing else is left.
std::string PartCaption(std::string_view name, std::string_view kindWord);

// The text cut to at most `maxBytes` bytes, never inside a double-byte
// character.
std::string CutOnCharBoundary(std::string_view text, size_t maxBytes);

// The font a face of a font description names: the first installed font
// (or font name scripts use, as below) whose name equals the face after
// both are upper-cased, made full width and stripped of full-width spaces;
// "ＭＳ ゴシック" when none does or the face is empty. The installed list is
// read once. Shift_JIS in and out.
std::string InstalledFontName(std::string_view face);

// The installed font family that stands for a font name scripts use (the
// Japanese system fonts and the fixed-pitch ones are drawn with the Noto CJK
// families); other names are given back as they are. Both in Shift_JIS.
std::string SubstituteFontFace(std::string_view face);

}  // namespace pino
