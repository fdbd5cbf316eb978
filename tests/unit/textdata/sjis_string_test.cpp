// Shift_JIS string routines. Literals compile to CP932; byte values written
// as escapes were taken from Python's cp932 codec.
#include "textdata/sjis_string.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pino;

namespace {

// Runs `f` and returns the message of the ETextError it raises ("" if none).
template <typename F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const ETextError& e) {
    return e.what();
  }
  return "";
}

const std::string kRangeError = "範囲チェックエラー";

}  // namespace

TEST(SjisChars, LengthCopyOrdAndReading) {
  EXPECT_EQ(JLength("aあb"), 3);
  EXPECT_EQ(JLength("a\x82"), 2);  // a lead byte at the end is one character
  struct { int index, count; const char* want; } copies[] = {
      {2, 1, "あ"}, {1, 3, "aあb"}, {2, 9, "あb"}, {0, 2, "a"}, {-5, 7, "a"}, {4, 1, ""}, {2, 0, ""}, {2, -1, ""},
  };
  for (const auto& c : copies) EXPECT_EQ(JCopy("aあb", c.index, c.count), c.want) << c.index << "," << c.count;

  EXPECT_EQ(JOrd("あい"), 0x82A0);
  EXPECT_EQ(JOrd("A"), 0x41);
  EXPECT_EQ(JOrd(""), 0);

  const std::string text = "aあ\x82";
  size_t pos = 0;
  EXPECT_EQ(ReadMbChar(text, pos), "a");
  EXPECT_EQ(ReadMbChar(text, pos), "あ");
  EXPECT_EQ(ReadMbChar(text, pos), "\x82");
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(ReadMbChar(text, pos), "");
  EXPECT_EQ(pos, 4u);
}

// A search never matches at a trail byte: the full-width space is 0x81 0x40
// and "@" is 0x40; 表 is 0x95 0x5C and "\" is 0x5C.
TEST(SjisSearch, NeverMatchesTrailBytes) {
  EXPECT_EQ(JPosEx("@", "\x81\x40@"), 3);
  EXPECT_EQ(PosDBCS("@", "\x81\x40@"), 2);
  EXPECT_EQ(JPosEx("\\", "表"), 0);
  EXPECT_EQ(JPosEx("\\", "表\\"), 3);
  EXPECT_EQ(JReplace("表\\", "\\", "/", true), "表/");
  EXPECT_EQ(JReplace("ア", "A", "x", true), "ア");  // ア is 0x83 0x41
}

// The searches and counts walk whole characters whatever bytes follow: a
// candidate that is a trail byte is passed over, and so is a lead byte's pair.
TEST(SjisSearch, TrailBytesInLongerTexts) {
  struct { std::string text, sub; size_t from, want; } finds[] = {
      {"\x95\x5c\x5c\x41", "\\\\", 0, std::string::npos},  // 表\A: the 5C 5C pair starts on a trail byte
      {"\x95\x5c\x5c\x41", "\\A", 0, 2},
      {"ソソソ\\", "\\", 0, 6},
      {"アアA", "A", 0, 4},              // ア is 0x83 0x41
      {"ab表cd表\\", "\\", 4, 8},
      {"abcabc", "bc", 2, 4},
      {"abc", "abcd", 0, std::string::npos},
      {"abc", "c", 5, std::string::npos},
      {"a\x82", "\x82", 0, 1},          // a lead byte at the end is a character of its own
  };
  for (const auto& f : finds) EXPECT_EQ(JFindFrom(f.text, f.sub, f.from), f.want) << f.text << " / " << f.sub;

  struct { std::string text; int length; } lengths[] = {
      {"", 0}, {"a", 1}, {"\x82", 1}, {"表", 1}, {"表\\", 2}, {"ソ\x82", 2}, {"aソbｱ\x80", 5}, {"\x81\x81\x81", 2},
  };
  for (const auto& l : lengths) EXPECT_EQ(JLength(l.text), l.length) << l.text;

  // Mapped and unmapped characters between runs of bytes that stay.
  EXPECT_EQ(ToHankaku("ab表Ａ\\ソ１cd能x"), "ab表A\\ｿ1cd能x");
  EXPECT_EQ(ToHankaku("Ａ"), "A");
  EXPECT_EQ(ToHankaku("ガx"), "\xb6\xdex");
  EXPECT_EQ(JUpperCase("aｂ表ソzア\x82"), "AＢ表ソZア\x82");
  EXPECT_EQ(JLowerCase("AＢ表ソZア"), "aｂ表ソzア");
}

// The searches jump to candidates and the counts and case maps step over
// runs of eight single bytes: checked against a walk of one character at a
// time over texts of every mix (runs of lead-range bytes that pair up
// either way, trail bytes that look like ASCII, a lead byte at the end).
TEST(SjisSearch, AgreesWithACharacterWalk) {
  const std::string pieces[] = {"a", "A", "z", "_", "\\", "@", "表", "ソ", "ア", "\x88\x9f", "\x81\x81",
                                "\xe0\x40", "ｱ", "Ｚ", "ｚ", "-", "abcdefgh", "ABCDEFGHIJ"};
  auto walkFind = [](const std::string& text, const std::string& sub, size_t from) {
    for (size_t i = from; i + sub.size() <= text.size(); i += CharLen(text, i))
      if (!sub.empty() && text.compare(i, sub.size(), sub) == 0) return i;
    return std::string::npos;
  };
  auto walkLength = [](const std::string& text) {
    int n = 0;
    for (size_t i = 0; i < text.size(); i += CharLen(text, i)) ++n;
    return n;
  };
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int count = static_cast<int>(next() % 14);
    for (int k = 0; k < count; ++k) text += pieces[next() % std::size(pieces)];
    if (next() % 5 == 0) text += "\x82";  // a lead byte standing alone at the end
    EXPECT_EQ(JLength(text), walkLength(text)) << text;
    for (const auto& [index, count] : {std::pair{1, 1}, std::pair{0, 3}, std::pair{2, 9}, std::pair{9, 2},
                                       std::pair{3, 20}, std::pair{12, 1}, std::pair{-4, 14}}) {
      std::string want;
      int n = 1;
      for (size_t i = 0; i < text.size(); i += CharLen(text, i), ++n)
        if (n >= index && n < index + count) want += text.substr(i, CharLen(text, i));
      EXPECT_EQ(JCopy(text, index, count), want) << text << " " << index << "," << count;
    }
    std::string upper = JUpperCase(text), lower = JLowerCase(text);
    ASSERT_EQ(upper.size(), text.size());
    for (size_t i = 0; i < text.size(); i += CharLen(text, i)) {
      if (CharLen(text, i) == 2) continue;
      const char c = text[i];
      EXPECT_EQ(upper[i], c >= 'a' && c <= 'z' ? c - 32 : c) << text;
      EXPECT_EQ(lower[i], c >= 'A' && c <= 'Z' ? c + 32 : c) << text;
    }
    for (const std::string& sub : {std::string("\\"), std::string("A"), std::string("_"), std::string("\x81"),
                                   std::string("\x9f"), std::string("表"), std::string("ア"), std::string("a_")}) {
      // Every occurrence replaced, the walk going on after the one replaced.
      for (const std::string& to : {std::string("-"), std::string("<>"), std::string()}) {
        std::string want;
        size_t copied = 0;
        for (size_t at = walkFind(text, sub, 0); at != std::string::npos; at = walkFind(text, sub, copied)) {
          want += text.substr(copied, at - copied) + to;
          copied = at + sub.size();
        }
        want += text.substr(copied);
        EXPECT_EQ(JReplace(text, sub, to, true), want) << text << " / " << sub << " / " << to;
      }
      for (size_t from = 0; from <= text.size(); from += CharLen(text, from)) {
        EXPECT_EQ(JFindFrom(text, sub, from), walkFind(text, sub, from)) << text << " / " << sub << " @" << from;
        if (from == text.size()) break;
      }
    }
  }
}

TEST(SjisSearch, FindFromACursor) {
  EXPECT_EQ(JFindFrom("表\\x\\", "\\", 0), 2u);
  EXPECT_EQ(JFindFrom("表\\x\\", "\\", 3), 4u);
  EXPECT_EQ(JFindFrom("表\\", "\\", 3), std::string::npos);
  EXPECT_EQ(JFindFrom("abc", "", 0), std::string::npos);
}

TEST(SjisSearch, BytePositionsAndCharacterPositions) {
  EXPECT_EQ(JPosEx("b", "aあb"), 4);
  EXPECT_EQ(PosDBCS("b", "aあb"), 3);
  EXPECT_EQ(PosDBCS("あb", "aあb"), 2);
  EXPECT_EQ(JPosEx("a", "abab", 2), 3);
  EXPECT_EQ(JPosEx("@", "\x81\x40@@", 2), 3);  // a start inside a character rounds up
  EXPECT_EQ(JPosEx("a", "aa", 3), 0);          // text shorter than start
  EXPECT_EQ(JPosEx("", "aa"), 0);
  EXPECT_EQ(PosDBCS("x", ""), 0);
  EXPECT_EQ(PosDBCS("abc", "ab"), 0);
}

TEST(SjisTokens, GetToken) {
  struct { const char* delim; const char* text; const char* token; const char* rest; } cases[] = {
      {",", "a,b,c", "a", "b,c"}, {",", "abc", "abc", ""}, {"", "a,b", "a,b", ""},
      {"::", "x::y", "x", "y"},   {"\\", "表\\x", "表", "x"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(GetToken(c.delim, text), c.token) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  // A NUL byte is text like any other, unless the search is to stop there.
  std::string text("a\0b,c", 5);
  EXPECT_EQ(GetToken(",", text), std::string("a\0b", 3));
  EXPECT_EQ(text, "c");
  text = std::string("a\0b,c", 5);
  EXPECT_EQ(GetToken(",", text, true), std::string("a\0b,c", 5));
  EXPECT_EQ(text, "");
  text = std::string("a,b\0,c", 6);
  EXPECT_EQ(GetToken(",", text, true), "a");
}

TEST(SjisTokens, CutSplitAndSkip) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitText(',', "a,,b"), (V{"a", "", "b"}));
  EXPECT_EQ(SplitText(',', "a,b,"), (V{"a", "b"}));
  EXPECT_EQ(SplitText(',', ",a"), (V{"", "a"}));
  EXPECT_EQ(SplitText(',', ""), V{});
  EXPECT_EQ(SplitText('\\', "表\\ソ"), (V{"表", "ソ"}));  // ソ is 0x83 0x5C

  const std::string text = "ab;cd";
  size_t pos = 0;
  EXPECT_EQ(CutToken(';', text, pos), "ab");
  EXPECT_EQ(pos, 3u);
  EXPECT_EQ(CutToken(';', text, pos), "cd");
  EXPECT_EQ(pos, 5u);

  pos = 0;
  EXPECT_EQ(GetTokenChars(",;", "x;y,z", pos), "x");
  EXPECT_EQ(GetTokenChars(",;", "x;y,z", pos), "y");
  EXPECT_EQ(GetTokenChars(",;", "x;y,z", pos), "z");

  pos = 0;
  SkipSpaces(" \t x", pos);
  EXPECT_EQ(pos, 3u);
}

TEST(SjisReplace, ReplaceAllIsOnePassAndEnds) {
  struct { const char* text; const char* find; const char* repl; bool all; const char* want; } cases[] = {
      {"aaa", "a", "aa", true, "aaaaaa"},
      {"aaa", "a", "aa", false, "aaaa"},
      {"abcabc", "bc", "", true, "aa"},
      {"abc", "", "x", true, "abc"},
      {"abc", "z", "x", true, "abc"},
      {"ああ", "あ", "い", true, "いい"},
      // replacements of the same length, written over in place
      {"aaaa", "aa", "bb", true, "bbbb"},
      {"abab", "ab", "xy", false, "xyab"},
      {"表ソ表", "ソ", "表", true, "表表表"},
      {"ソ\\ソ\\", "\\", "/", true, "ソ/ソ/"},
  };
  for (const auto& c : cases) EXPECT_EQ(JReplace(c.text, c.find, c.repl, c.all), c.want) << c.text;
}

TEST(SjisReplace, ReplaceOnce) {
  struct { const char* text; const char* find; int n; const char* want; } cases[] = {
      {"a-a-a", "a", 2, "a-X-a"}, {"aaaa", "aa", 2, "aaX"}, {"a-a", "a", 3, "a-a"},
      {"abc", "", 1, "Xabc"},     {"abc", "", 5, "Xabc"},  {"abc", "", 0, "abc"},  // n < 1 with an empty find ends
      {"abc", "", -3, "abc"},     {"abc", "b", 0, "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(JReplaceOnce(c.text, c.find, "X", c.n), c.want) << c.text << " " << c.n;
}

TEST(SjisParen, ReadsGroups) {
  struct { const char* text; const char* want; size_t after; } cases[] = {
      {"  (a(b)c) rest", "a(b)c", 9},
      {"(\")\" x)", "\")\" x", 7},
      {"(')' x)", "')' x", 7},
      {"(\"\\\")\")", "\"\\\")\"", 7},  // a backslash inside double quotes passes the next character
      {"()", "", 2},
      {"(表)", "表", 4},
  };
  for (const auto& c : cases) {
    size_t pos = 0;
    EXPECT_EQ(ReadParenGroup(c.text, pos), c.want) << c.text;
    EXPECT_EQ(pos, c.after) << c.text;
  }
}

TEST(SjisParen, UnmatchedOrMissingBracketRaisesAndRestoresPointer) {
  const std::string message = "\")\"が対応していません。";
  for (const char* text : {"  (abc", "  (a(b)", "  (", "  abc)", "  "}) {
    size_t pos = 0;
    EXPECT_EQ(ErrorOf([&] { ReadParenGroup(text, pos); }), message) << text;
    EXPECT_EQ(pos, 2u) << text;
  }
}

TEST(SjisNumber, StrToNumber) {
  struct { const char* text; double want; } cases[] = {
      {"", 0},          {"   ", 0},        {"  ４２ ", 42},    {"1,234.5", 1234.5}, {"$1A", 26},
      {"$FF", 255},     {"$", 0},          {"$G", 0},          {"-3.5e2x", -350},   {"3e2", 3},
      {"1e5", 1},       {"1.0e5", 100000}, {"1.5e", 1.5},      {"1.5e+", 1.5},      {"12abc", 12},
      {"1.2.3", 1.2},   {"abc", 0},        {"-", 0},           {"+x", 0},           {"－５", -5},
      {"１，０００", 1000}, {"\t+7", 7},   {".5", 0.5},        {"5.", 5},           {"2.5E-3", 0.0025},
      {"-0", 0},        {"１２３", 123},
      // What comes first decides: a character with no digit as its half
      // width is no number; blanks, commas and signs in full width are read.
      {"金", 0},        {"ｱ1", 0},         {"表1", 0},         {"\x82", 0},         {"　５", 5},
      {"，５", 5},       {"＄１Ａ", 26},    {"．５", 0.5},      {"＋２", 2},          {"x1", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(StrToNumber(c.text), c.want) << c.text;
  EXPECT_TRUE(std::isinf(StrToNumber("1.0e999")));
  EXPECT_EQ(StrToNumber("1.0e-999"), 0.0);
  EXPECT_EQ(StrToNumber(std::string(300, '1')), StrToNumber(std::string(254, '1')));  // only 254 bytes are read
}

TEST(SjisNumber, LoneDotIsAConversionError) {
  const std::string message = "'.' は有効な浮動小数点数ではありません";
  EXPECT_EQ(ErrorOf([] { StrToNumber("."); }), message);
  EXPECT_EQ(ErrorOf([] { StrToNumber("-.x"); }), message);
  EXPECT_EQ(ErrorOf([] { StrToNumber("．"); }), message);  // full width, narrowed first
}

TEST(SjisNumber, StrToIntDef) {
  struct Case {
    const char* text;
    long long value;
  } cases[] = {{"12", 12},         {" -7", -7},      {"$FF", 255},        {"0x10", 16},
               {"$FFFFFFFF", -1},  {"2147483647", 2147483647},           {"2147483648", -99},
               {"-2147483648", -2147483648LL},      {"12a", -99},        {"1.5", -99},
               {"", -99},          {"12 ", -99},     {"１", -99}};
  for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.text, -99), c.value) << c.text;
}

TEST(SjisNumber, IsNumericText) {
  for (const char* yes : {"0", "12", "1.5e+3", "1-2"}) EXPECT_TRUE(IsNumericText(yes)) << yes;
  for (const char* no : {"", "-1", ".5", "1a", " 1", "１"}) EXPECT_FALSE(IsNumericText(no)) << no;
}

TEST(SjisClasses, HiraganaAndKatakana) {
  EXPECT_TRUE(IsHiraganaText("ぁ"));  // 0x829F, the first hiragana
  EXPECT_TRUE(IsHiraganaText("あア"));
  EXPECT_TRUE(IsHiraganaText("ん"));
  EXPECT_FALSE(IsHiraganaText("ア"));
  EXPECT_FALSE(IsHiraganaText("a"));
  EXPECT_FALSE(IsHiraganaText("aあ"));
  EXPECT_TRUE(IsKatakanaText("ァ"));
  EXPECT_TRUE(IsKatakanaText("ヶ"));
  EXPECT_FALSE(IsKatakanaText("あ"));
  EXPECT_FALSE(IsKatakanaText("\x83"));
}

// Pairs that go both ways between the widths.
TEST(SjisWidth, RoundTrips) {
  struct { std::string half, full; } cases[] = {
      {"Az09!", "Ａｚ０９！"},
      {" ", "\x81\x40"},
      {"\\", "\x81\x8f"},   // ￥
      {"~", "\x81\x60"},    // ～
      {"\"'`", "\x81\x68\x81\x66\x81\x65"},  // ” ’ ‘
      {"#$%&()*+,-./:;<=>?@[]^_{|}", "＃＄％＆（）＊＋，－．／：；＜＝＞？＠［］＾＿｛｜｝"},
      {"\xb6\xde", "\x83\x4b"},   // ｶﾞ ガ
      {"\xca\xdf", "\x83\x70"},   // ﾊﾟ パ
      {"\xb3\xde", "\x83\x94"},   // ｳﾞ ヴ
      {"\xb0", "\x81\x5b"},       // ｰ ー
      {"\xa1\xa2\xa3\xa4\xa5", "\x81\x42\x81\x75\x81\x76\x81\x41\x81\x45"},  // ｡｢｣､･ 。「」、・
      {"\xde\xdf", "\x81\x4a\x81\x4b"},  // ﾞﾟ ゛゜
      {"ｱｲｳｴｵｧｯｬﾝｦ", "アイウエオァッャンヲ"},
      {"ﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾎﾟ", "バビブベボパポ"},
      {std::string("a\0b", 3), std::string("ａ\0ｂ", 5)},  // the whole text, NUL included
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToZenkaku(c.half), c.full) << c.half;
    EXPECT_EQ(ToHankaku(c.full), c.half) << c.half;
  }
}

TEST(SjisWidth, OneWayAndUnmapped) {
  EXPECT_EQ(ToZenkaku("\xb1\xde"), "ア゛");     // ｱﾞ has no composed form
  EXPECT_EQ(ToZenkaku("a\xde"), "ａ゛");
  EXPECT_EQ(ToHankaku("\x81\x5f"), "\\");       // ＼
  EXPECT_EQ(ToHankaku("\xfa\x57"), "\"");       // ＂ of the IBM row
  EXPECT_EQ(ToHankaku("あ漢ヵヶヮ"), "あ漢ヵヶヮ");  // no half-width form
  EXPECT_EQ(ToZenkaku("あ漢"), "あ漢");
  const std::string raw("\x80\xa0\xfd\x01\x7f", 5);
  EXPECT_EQ(ToZenkaku(raw), raw);
  EXPECT_EQ(ToHankaku(raw), raw);
  EXPECT_EQ(ToZenkaku("a\x82"), "ａ\x82");      // a lead byte at the end stays
}

TEST(SjisKana, HiraganaKatakana) {
  EXPECT_EQ(ToHiragana("ァアガパンヽヾ"), "ぁあがぱんゝゞ");
  EXPECT_EQ(ToKatakana("ぁあがぱんゝゞ"), "ァアガパンヽヾ");
  EXPECT_EQ(ToHiragana("ヴヵヶーｱA漢"), "ヴヵヶーｱA漢");  // nothing to map to
  EXPECT_EQ(ToKatakana(std::string("あ\0い", 5)), std::string("ア\0イ", 5));
}

TEST(SjisCase, LatinGreekCyrillicRoman) {
  struct { std::string lower, upper; } cases[] = {
      {"abc xyz", "ABC XYZ"},
      {"ａｂｚ", "ＡＢＺ"},
      {"αβω", "ΑΒΩ"},
      {"абяё", "АБЯЁ"},
      {"\xfa\x40\xfa\x49", "\x87\x54\x87\x5d"},  // ⅰⅹ ⅠⅩ
      {std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JUpperCase(c.lower), c.upper) << c.lower;
    EXPECT_EQ(JLowerCase(c.upper), c.lower) << c.lower;
  }
  EXPECT_EQ(JUpperCase("\xee\xef"), "\x87\x54");  // ⅰ of the NEC-selected row
  EXPECT_EQ(JLowerCase("\xfa\x4a"), "\xfa\x40");  // Ⅰ of the IBM row
  // Trail bytes that look like ASCII letters stay: ア 0x83 0x41, ヂ 0x83 0x61.
  EXPECT_EQ(JLowerCase("アヂ"), "アヂ");
  EXPECT_EQ(JUpperCase("アヂ"), "アヂ");
}

TEST(SjisWidth, AlnumToHankaku) {
  struct { std::string in, want; } cases[] = {
      {"ＡＢＣｘｙｚ０９", "ABCxyz09"},
      {"！”＃＄％＆’（）＝－￥［］｛｝＿／＞＜，．＠‘　", "!\"#$%&'()=-\\[]{}_/><,.@` "},
      {"＊：あ漢", "＊：あ漢"},         // not in the table
      {"\xb6\xde\xa1", "カ゛。"},        // half-width kana widen one byte at a time
      {"\xa0x", "\xa0x"},                 // no full-width form: copied, no range error
      {std::string("Ａ\0Ｂ", 5), std::string("A\0B", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(AlnumToHankaku(c.in), c.want) << c.in;
}

TEST(SjisTrim, TrimAll) {
  EXPECT_EQ(TrimAll("　 a　b \r\n"), "a　b");
  EXPECT_EQ(TrimAll("　\t　"), "");
  EXPECT_EQ(TrimAll(" x　 y "), "x　 y");
  EXPECT_EQ(TrimAll("表　"), "表");
}

TEST(SjisTags, StripTags) {
  EXPECT_EQ(StripTags("  <b>太字</b> > x "), "太字  x");
  EXPECT_EQ(StripTags("<a href='>'>x"), "'x");  // quotes are not special here
  EXPECT_EQ(StripTags("   "), "");
}

TEST(SjisTags, CutTags) {
  struct { const char* text; const char* tag; const char* want; } cases[] = {
      {"<table><tr><td>1</td></tr></table><TD a=\">\">2</td>", "td",
       "<td>1</td>\r\n<TD a=\">\">2</td>\r\n"},
      {"<div>a<div>b</div>c</div>x<div>d</div>", "<DIV>", "<div>a<div>b</div>c</div>\r\n<div>d</div>\r\n"},
      {"x<p>open", "p", "<p>open\r\n"},
      {"<tdx>1</tdx>", "td", ""},
      {"<a title=\"<td>\">x</a>", "td", ""},
      {"no tags", "p", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CutTags(c.text, c.tag), c.want) << c.text;
}

TEST(SjisPath, ExpandRelativePath) {
  struct { const char* ref; const char* base; char sep; const char* want; } cases[] = {
      {"../c.html", "s://h/b/d", '/', "s://h/b/c.html"},
      {"s://x/y", "s://h/b", '/', "s://x/y"},
      {"//x/y", "s://h/b", '/', "//x/y"},
      {"./a/b", "s://h/b", '/', "s://h/b/a/b"},
      {"x", "s://h/b/", '/', "s://h/b/x"},
      {"..\\c", "C:\\a\\b", '\\', "C:\\a\\c"},
      {"D:\\x", "C:\\a", '\\', "D:\\x"},
      {"表\\x", "C:\\a", '\\', "C:\\a\\表\\x"},
      // Only dots: a folder of the base.
      {"..", "s://h/b/d", '/', "s://h/b"},
      {"../", "s://h/b/d", '/', "s://h/b"},
      {".", "s://h/b", '/', "s://h/b"},
      // ".." stops at the root of the base.
      {"../../../../x", "s://h/b", '/', "s://h/x"},
      {"../../x", "s://h/b", '/', "s://h/x"},
      {"..\\..\\..\\x", "C:\\a", '\\', "C:\\x"},
      {"../../x", "/a", '/', "/x"},
      {"../../x", "a/b", '/', "x"},
      {"..", "", '/', ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandRelativePath(c.ref, c.base, c.sep), c.want) << c.ref << " " << c.base;
}

TEST(SjisAlign, AlignLines) {
  struct { const char* text; int width; const char* forbidden; const char* want; } cases[] = {
      {"あいうえお", 4, "", "あい\r\nうえ\r\nお"},
      {"あい。う", 4, "。", "あい。\r\nう"},
      {"abcde", 2, "", "ab\r\ncd\r\ne"},
      {"ab,c", 2, ",", "ab,\r\nc"},
      {"a\r\nb\n\rc\r\rd\n\ne", 5, "", "a\r\nb\r\nc\r\nd\r\ne"},
      {"ab\r\nc", 2, "", "ab\r\n\r\nc"},  // a full line ending with a break of the text
      {"a\tb", 4, "", "a\tb"},
      {"a\tbc", 4, "", "a\tb\r\nc"},
      {"aあ", 2, "", "a\r\nあ"},
      {"abc", 0, "", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(AlignLines(c.text, c.width, 2, c.forbidden), c.want) << c.text;
}

// Date serials are days since 1899-12-30.
TEST(SjisDates, JapaneseEra) {
  struct { double date; const char* want; } cases[] = {
      {-11687, ""},  // 1867-12-31
      {-11686, "明治元年1月1日"},
      {4383, "明治44年12月31日"},
      // Eras change on their real first day, not on New Year's day.
      {4384, "明治45年1月1日"},
      {4594, "明治45年7月29日"},
      {4595, "大正元年7月30日"},
      {9855, "大正15年12月24日"},
      {9856.75, "昭和元年12月25日"},
      {32515, "昭和64年1月7日"},
      {32516, "平成元年1月8日"},
      {32568, "平成元年3月1日"},
      {36530, "平成12年1月5日"},
      {43585.99, "平成31年4月30日"},
      {43586, "令和元年5月1日"},
      {43831, "令和2年1月1日"},
      {-1e300, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DateToJapaneseEra(c.date), c.want) << c.date;
  EXPECT_EQ(ErrorOf([] { DateToJapaneseEra(1e300); }), kRangeError);
}

TEST(SjisDates, AddTimeAndDate) {
  EXPECT_NEAR(AddTimeText("1:30:0", 0.5), 0.5625, 1e-9);
  EXPECT_NEAR(AddTimeText("+0:0:30", 43831.0), 43831.0 + 30 / 86400.0, 1e-9);
  EXPECT_NEAR(AddTimeText("-13:0:0", 0.5), 23 / 24.0, 1e-9);  // before the origin: a day later
  EXPECT_NEAR(AddTimeText("-1:0:0", 43831.0), 43831.0 - 1 / 24.0, 1e-9);
  EXPECT_NEAR(AddTimeText("", 2.25), 2.25, 1e-12);

  struct { const char* offset; double date, want; } dates[] = {
      {"0/1/0", 43861, 43890},          // 2020-01-31 + 1 month: 2020-02-29
      {"+1/1/0", 43890, 44283},         // 2020-02-29: 2021-02-28, then 2021-03-28
      {"-0/0/1", 2, 1},                 // 1900-01-01 - 1 day
      {"-1/0/0", 43890.5, 43524.5},     // the time of day stays
      {"0/0/2", -0.25, 2.25},           // 1899-12-30 06:00 + 2 days
  };
  for (const auto& c : dates) EXPECT_NEAR(AddDateText(c.offset, c.date), c.want, 1e-9) << c.offset;

  EXPECT_EQ(ErrorOf([] { AddTimeText("1:0:70000", 0); }), kRangeError);
  EXPECT_EQ(ErrorOf([] { AddTimeText("1:-5:0", 0); }), kRangeError);
  EXPECT_EQ(ErrorOf([] { AddDateText("+9000/0/0", 43831); }), kRangeError);
  EXPECT_NEAR(AddTimeText("x:1:0", 0), 1 / 1440.0, 1e-12);  // a field that is not a number is 0

  // Each field is read as an integer text: blanks in front, a sign, "$"
  // hexadecimal; anything else (full width, a kanji, a fraction) is 0.
  struct { const char* offset; double want; } fields[] = {
      {"0/0/1", 36527},  {"0/0/ 1", 36527}, {"0/0/$A", 36536}, {"0/0/0000000001", 36527},
      {"0/0/１", 36526}, {"0/0/表", 36526}, {"0/0/1.5", 36526}, {"0/0/1/9", 36527},
      {"0/0", 36526},    {"/1", 36557},     {"0/0/65535", 36526 + 65535.0},
  };
  for (const auto& f : fields) EXPECT_NEAR(AddDateText(f.offset, 36526), f.want, 1e-9) << f.offset;  // 2000-01-01
  EXPECT_EQ(ErrorOf([] { AddDateText("0/0/65536", 36526); }), kRangeError);
  EXPECT_EQ(ErrorOf([] { AddDateText("0/0/-1", 36526); }), kRangeError);
}

TEST(SjisNumberText, FormatCurrency) {
  struct { const char* text; const char* want; } cases[] = {
      {"1234567", "1,234,567"}, {"1234.5", "1,234.50"},  {"-1234.567", "-1,234.57"}, {"999.995", "1,000.00"},
      {"0.5", "0.50"},          {"12,345", "12,345"},    {"999.5x", "999.50"},       {"-0.001", "0.00"},
      {"", "0"},                {"123", "123"},          {"1000", "1,000"},          {"-999999", "-999,999"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCurrencyText(c.text), c.want) << c.text;
}

TEST(SjisNumberText, TruncAndRound) {
  struct { int digits; double value, trunc, round; } cases[] = {
      {0, 2.5, 2, 2},      {0, 3.5, 3, 4},        {2, 0.125, 0.12, 0.12}, {1, -1.99, -1.9, -2},
      {2, 0.29, 0.29, 0.29}, {2, 2.675, 2.67, 2.68}, {-1, 123.4, 120, 120},  {-2, 150, 100, 200},
      {-2, 250, 200, 200}, {0, -2.5, -2, -2},     {400, 1.5, 1.5, 1.5},   {-400, 1.5, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(TruncToDigits(c.digits, c.value), c.trunc) << c.digits << " " << c.value;
    EXPECT_DOUBLE_EQ(RoundToDigits(c.digits, c.value), c.round) << c.digits << " " << c.value;
  }
}

TEST(SjisCodes, CodeAndCharacter) {
  EXPECT_EQ(CodeToDBCSChar(0x82A0), "あ");
  EXPECT_EQ(CodeToDBCSChar(0x41), std::string("\0A", 2));
  EXPECT_EQ(DBCSCharToCode("あ"), 0x82A0u);
  EXPECT_EQ(DBCSCharToCode("ab"), 0x6162u);
  EXPECT_EQ(ErrorOf([] { DBCSCharToCode("a"); }), kRangeError);
}
