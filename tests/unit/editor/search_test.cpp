/*
 * Table tests for SearchText. It searches text from the start and previous match length in a
 * TSearchInfo, writes a hit's position and byte length back into it, and follows flags for
 * direction, case, whole words, skipping blanks and breaks, and folding full and half width. A
 * last test covers SearchZenkaku, which turns a value into full-width form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/search.h"

using namespace pino;

namespace {

struct SearchCase {
  const char* name;
  std::string text;
  std::string value;
  TSearchOptions options;
  // Start and length describe the previous match. A forward search resumes after it: "next
  // occurrence" starts at 3 with length 2 and finds the match at 6, not the one at 3.
  int start, length;      // on entry
  int hitStart, hitLength;  // -1: not found
};

TEST(SearchTextTest, Table) {
  // There is no flag for upward search; a search runs backward when sfrDown is absent.
  const TSearchOptions down = sfrDown, up = 0;
  // Positions count from 0 and lengths are bytes. Two full-width letters match with length 4, and
  // a skipped blank counts in the length, so "a b" gives 3. Backward, a hit must end by Start:
  // from 7 in "ab ab ab" the match at 6 would end at 8, so 3 is found.
  const std::vector<SearchCase> cases = {
      {"folds case", "xxABC", "abc", down, 0, 0, 2, 3},
      {"folds mixed case", "aBc", "abc", down, 0, 0, 0, 3},
      {"match case", "ABC aBc abc", "abc", down | sfrMatchCase, 0, 0, 8, 3},
      {"full-width small letter", "ｘｙ", "ＸＹ", down, 0, 0, 0, 4},
      {"Greek small letter", "α", "Α", down, 0, 0, 0, 2},
      {"Cyrillic small letter", "я", "Я", down, 0, 0, 0, 2},
      {"small Roman numeral", "\xEE\xEF", "\x87\x54", down, 0, 0, 0, 2},
      {"a trail byte is no letter", "\x83\x61", "\x83\x41", down, 0, 0, -1, 0},
      {"a trail byte never starts a match", "ソ\\", "\\", down, 0, 0, 2, 1},
      {"a value never starts on a trail byte", "ア", "A", down, 0, 0, -1, 0},
      {"lone lead byte before a break", "\x83\r\nA", "A", down, 0, 0, 3, 1},
      {"next occurrence", "ab,ab,ab", "ab", down, 3, 2, 6, 2},
      {"start past the text", "ab", "ab", down, 3, 0, -1, 0},
      {"negative previous length", "ab", "ab", down, 0, -1, -1, 0},
      {"empty value", "ab", "", down, 0, 0, -1, 0},
      {"empty text", "", "a", down, 0, 0, -1, 0},
      {"backward", "ab ab ab", "ab", up, 8, 0, 6, 2},
      {"backward from inside", "ab ab ab", "ab", up, 7, 0, 3, 2},
      {"whole word not inside a word", "concatenate cat.", "cat", down | sfrWholeWord, 0, 0, 12, 3},
      {"whole word at the text end", "concat cat", "cat", down | sfrWholeWord, 0, 0, 7, 3},
      {"whole word backward at the start", "catalog", "cat", up | sfrWholeWord, 7, 0, -1, 0},
      {"whole word backward finds the start", "cat, catalog", "cat", up | sfrWholeWord, 12, 0, 0, 3},
      {"blanks skipped", "a b", "ab", down | sfrIncludeSpace, 0, 0, 0, 3},
      {"full-width blank skipped", "a　b", "ab", down | sfrIncludeSpace, 0, 0, 0, 4},
      {"tab skipped", "a\tb", "ab", down | sfrIncludeSpace, 0, 0, 0, 3},
      {"blank not skipped without the option", "a b", "ab", down, 0, 0, -1, 0},
      {"line break skipped", "a\r\nb", "ab", down | sfrIncludeCRLF, 0, 0, 0, 4},
      {"no skip before the first character", " ab", "ab", down | sfrIncludeSpace, 0, 0, 1, 2},
      {"kana with voiced mark", "xｶﾞ", "ガ", down | sfrNoMatchZenkaku, 0, 0, 1, 2},
      {"kana with semi-voiced mark", "ﾊﾟ", "パ", down | sfrNoMatchZenkaku, 0, 0, 0, 2},
      {"full-width letters match ASCII", "ＡＢ", "ab", down | sfrNoMatchZenkaku, 0, 0, 0, 4},
      {"ASCII matches full-width value", "ab", "ＡＢ", down | sfrNoMatchZenkaku, 0, 0, 0, 2},
      {"half-width U with mark", "ヴ", "ｳﾞ", down | sfrNoMatchZenkaku, 0, 0, 0, 2},
      {"width folding backward", "ｶﾞｶﾞ", "ガ", up | sfrNoMatchZenkaku, 4, 0, 2, 2},
      {"width folding keeps case with match case", "ab", "ＡＢ", down | sfrNoMatchZenkaku | sfrMatchCase, 0, 0, -1, 0},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own previous match, given as Start and Length.
    TSearchInfo info{c.start, c.length};
    const bool found = SearchText(c.text, info, c.value, c.options);
    EXPECT_EQ(found, c.hitStart >= 0);
    // The position is checked only when a hit is expected and found; the line before has already
    // flagged any mismatch in found.
    if (found && c.hitStart >= 0) {
      EXPECT_EQ(info.Start, c.hitStart);
      EXPECT_EQ(info.Length, c.hitLength);
    }
  }
}

TEST(SearchTextTest, RepeatedForwardSearchAdvances) {
  const std::string text = "ab,AB,ab";
  TSearchInfo info{0, 0};
  std::vector<int> hits;
  while (SearchText(text, info, "ab", sfrDown)) hits.push_back(info.Start);
  EXPECT_EQ(hits, (std::vector<int>{0, 3, 6}));
}

TEST(SearchTextTest, ZenkakuOfTheValue) {
  // Half-width kana followed by a voiced or semi-voiced mark become one full-width character where
  // the expected output has one, as with ｶﾞ and ﾊﾟ. Otherwise the mark becomes a separate
  // full-width mark, as with ｱﾞ and ｶﾟ.
  EXPECT_EQ(SearchZenkaku("Aa1 ｱﾞｶﾞﾊﾟｶﾟ"), "Ａａ１　ア゛ガパカ゜");
}

}  // namespace
