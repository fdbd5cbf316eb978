#include "textdata/regex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace pino {
namespace {

std::string MatchText(const std::string& pattern, const std::string& text) {
  TBRegExp re;
  re.Match(WrapMatchPattern(pattern), text);
  return re.GetResultText();
}

TEST(Regex, MatchGroupsAndCount) {
  TBRegExp re;
  ASSERT_TRUE(re.Match("m/([a-z]+)(\\d+)/", "--abc123--"));
  EXPECT_EQ(re.ResultCount(), 3);
  EXPECT_EQ(re.GetResultText(), "abc123\r\nabc\r\n123\r\n");
  EXPECT_EQ(re.ResultText(2), "123");
  EXPECT_THROW(re.ResultText(3), EBRegExpError);
  EXPECT_THROW(re.ResultText(-1), EBRegExpError);
  EXPECT_FALSE(re.Match("m/x/", "abc"));
  EXPECT_EQ(re.ResultCount(), 0);
  EXPECT_EQ(re.GetResultText(), "");
  // A group that took no part is empty but counted.
  ASSERT_TRUE(re.Match("m/(a)|(b)/", "b"));
  EXPECT_EQ(re.GetResultText(), "b\r\n\r\nb\r\n");
  // A group in a lookahead lies outside the whole match.
  ASSERT_TRUE(re.Match("m/あ(?=(いう))/", "xあいう"));
  EXPECT_EQ(re.GetResultText(), "あ\r\nいう\r\n");
}

// Matching is by Shift_JIS character: trail bytes that look like ASCII are
// never the start of a match, and "." takes a whole character.
TEST(Regex, ByCharacter) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* result;
  } cases[] = {
      {"A", "ア", ""},                      // ア is 83 41
      {"A", "アA", "A\r\n"},
      {"\\\\", "表", ""},                   // 表 ends in 5C
      {"\\\\", "表\\", "\\\r\n"},
      {"`", "チ形義", ""},                  // trail bytes 60
      {"^.$", "あ", "あ\r\n"},
      {"a.c", "aあc", "aあc\r\n"},
      {"[ぁ-ん]+", "カタカナとひらがなABC", "とひらがな\r\n"},
      {"[^ぁ-ん]+", "あいうアイウ", "アイウ\r\n"},
      {"ソ+", "ソソソx", "ソソソ\r\n"},  // the quantifier takes the whole character
      {"[表ソ]", "ab表", "表\r\n"},
      {"x", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchText(c.pattern, c.text), c.result) << c.pattern << " " << c.text;
}

// A long text of characters whose trail bytes are ASCII letters: the search
// must not land inside a character even where the engine skips ahead.
TEST(Regex, NoMatchInsideCharactersOfALongText) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "アイウエオ";  // 83 41, 83 43, ...
  TBRegExp re;
  EXPECT_FALSE(re.Match("m/A/", text));
  EXPECT_FALSE(re.Match("m/AI/i", text));
  text += "A";
  ASSERT_TRUE(re.Match("m/A/", text));
  std::string replaced = text;
  ASSERT_TRUE(re.Subst("s/A/Z/g", replaced));
  EXPECT_EQ(replaced.substr(replaced.size() - 1), "Z");
  EXPECT_EQ(replaced.substr(0, replaced.size() - 1), text.substr(0, text.size() - 1));
}

TEST(Regex, Options) {
  EXPECT_EQ(MatchText("m/abc/i", "xABCx"), "ABC\r\n");
  EXPECT_EQ(MatchText("m/ａ/i", "Ａ"), "");  // only ASCII letters fold
  EXPECT_EQ(MatchText("m/^b/", "a\nb"), "");
  EXPECT_EQ(MatchText("m/^b/m", "a\nb"), "b\r\n");
  EXPECT_EQ(MatchText("m/a.b/", "a\nb"), "");
  EXPECT_EQ(MatchText("m/a.b/s", "a\nb"), "a\nb\r\n");
  EXPECT_EQ(MatchText("m/a b # comment\n c/x", "abc"), "abc\r\n");
  EXPECT_EQ(MatchText("m/あ/k", "あ"), "あ\r\n");
  EXPECT_EQ(MatchText("m#a/b#", "a/b"), "a/b\r\n");
  EXPECT_EQ(MatchText("m|a\\|b|", "a|b"), "a|b\r\n");  // an escaped operator delimiter stays literal
  TBRegExp re;
  EXPECT_THROW(re.Match("m/a/q", "a"), EBRegExpError);
  EXPECT_THROW(re.Match("m/(a/", "a"), EBRegExpError);
  EXPECT_THROW(re.Match("m/a", "a"), EBRegExpError);
  EXPECT_THROW(re.Match("s/a/b/", "a"), EBRegExpError);
}

TEST(Regex, Messages) {
  struct Case {
    const char* pattern;
    const char* message;
  } cases[] = {
      {"m/a/q", "正規表現のオプション\"q\"は使えません。"},
      {"m/a", "正規表現の最後に区切り文字がありません。"},
      {"s/a/b", "正規表現の最後に区切り文字がありません。"},
      {"s/a/b/", "正規表現は m/…/ の形で書いてください。"},
      {"abc", "正規表現は m/…/、s/…/…/、tr/…/…/ のどれかの形で書いてください。"},
      {"m/(a/", "end pattern with unmatched parenthesis"},
  };
  for (const auto& c : cases) {
    TBRegExp re;
    try {
      re.Match(c.pattern, "a");
      ADD_FAILURE() << c.pattern;
    } catch (const EBRegExpError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.pattern;
    }
  }
}

// Bytes that are no character of their own (80, A0, FD) are single
// characters; a lead byte cut off at the end stays in the text.
TEST(Regex, BrokenBytes) {
  EXPECT_EQ(MatchText("b", "\x80" "b"), "b\r\n");
  EXPECT_EQ(MatchText("^.b", "\xa0" "b"), "\xa0" "b\r\n");
  EXPECT_EQ(MatchText("^.b", "\xfd" "b"), "\xfd" "b\r\n");
  std::string text = "xy\x81";
  TBRegExp re;
  re.Subst("s/y/-/g", text);
  EXPECT_EQ(text, "x-\x81");
  ASSERT_TRUE(re.Split("m/y/", "xy\x81", 0));
  EXPECT_EQ(re.GetResultText(), "x\r\n\x81\r\n");
}

TEST(Regex, WrapPlainPatterns) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"x", "m/x/"},
      {"m/x/i", "m/x/i"},
      {"m#x#", "m#x#"},
      {"max\\d", "m/max\\d/"},  // "m" then a letter: a plain pattern
      {"m x", "m/m x/"},
      {"m", "m/m/"},
      {"a/b", "m/a\\/b/"},
      {"a\\/b", "m/a\\/b/"},      // already escaped
      {"表/", "m/表\\//"},        // 表 ends in "\" but escapes nothing
      {"", "m//"},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapMatchPattern(c.in), c.out) << c.in;
  EXPECT_EQ(MatchText("a/b", "xa/b"), "a/b\r\n");
  EXPECT_EQ(MatchText("max\\d", "max7"), "max7\r\n");
}

TEST(Regex, Substitution) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* result;
  } cases[] = {
      {"s/a/b/g", "aaa", "bbb"},
      {"s/a/b/", "aaa", "baa"},
      {"s/(\\w+)@(\\w+)/$2 at $1/", "me@host", "host at me"},
      {"s/(\\w+)@(\\w+)/\\2-\\1/", "me@host", "host-me"},
      {"s/b+/[$&]/g", "abbcb", "a[bb]c[b]"},
      {"s/b+/[$0]/g", "abbcb", "a[bb]c[b]"},
      {"s/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)/${10}$1/", "abcdefghij", "ja"},
      {"s/,/\\n/g", "a,b", "a\nb"},
      {"s/,/\\t/g", "a,b", "a\tb"},
      {"s/,/\\\\/g", "a,b", "a\\b"},
      {"s/,/\\$1/g", "a,b", "a$1b"},
      {"s/x/$9/", "x", ""},  // a group the pattern does not have is empty
      {"s/あ/表/g", "あいあ", "表い表"},
      {"s/表/\\//g", "表表", "//"},
      {"s#/#表#g", "a/b", "a表b"},
      {"s/A/Z/g", "アA", "アZ"},
      {"s/ABC/x/gi", "abcABC", "xx"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    TBRegExp re;
    re.Subst(c.pattern, text);
    EXPECT_EQ(text, c.result) << c.pattern;
  }
  std::string text = "abc";
  TBRegExp re;
  EXPECT_FALSE(re.Subst("s/x/y/g", text));
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(re.ResultCount(), 0);
  EXPECT_TRUE(re.Subst("s/(b)(c)/x/", text));
  EXPECT_EQ(re.ResultCount(), 3);
  EXPECT_EQ(re.ResultText(1), "b");
}

// A pattern that matches the empty string moves on by one character.
TEST(Regex, EmptyMatchesAdvance) {
  std::string text = "あbc";
  TBRegExp re;
  ASSERT_TRUE(re.Subst("s/x*/-/g", text));
  EXPECT_EQ(text, "-あ-b-c-");
  text = "axb";
  re.Subst("s/x*/-/g", text);
  EXPECT_EQ(text, "-a--b-");
  text = "";
  ASSERT_TRUE(re.Subst("s/^/>/g", text));
  EXPECT_EQ(text, ">");
  ASSERT_TRUE(re.Split("m//", "あいう", 1000));
  EXPECT_EQ(re.GetResultText(), "あ\r\nい\r\nう\r\n");
  ASSERT_TRUE(re.Split("m/x*/", "axb", 1000));
  EXPECT_EQ(re.GetResultText(), "a\r\nb\r\n");
}

TEST(Regex, Split) {
  TBRegExp re;
  ASSERT_TRUE(re.Split("m/,/", "a,b,,c", 1000));
  EXPECT_EQ(re.ResultCount(), 4);
  EXPECT_EQ(re.GetResultText(), "a\r\nb\r\n\r\nc\r\n");
  ASSERT_TRUE(re.Split("m/,/", "a,b,", 1000));
  EXPECT_EQ(re.GetResultText(), "a\r\nb\r\n\r\n");
  ASSERT_TRUE(re.Split("m/\\s*、\\s*/", "表 、ソ、 チ", 1000));
  EXPECT_EQ(re.GetResultText(), "表\r\nソ\r\nチ\r\n");
  ASSERT_TRUE(re.Split("m/,/", "a,b,c,d", 2));
  EXPECT_EQ(re.GetResultText(), "a\r\nb,c,d\r\n");
  ASSERT_TRUE(re.Split("m/,/", "abc", 1000));
  EXPECT_EQ(re.GetResultText(), "abc\r\n");
  EXPECT_FALSE(re.Split("m/,/", "", 1000));
  EXPECT_EQ(re.ResultCount(), 0);
  ASSERT_TRUE(re.Split("m/A/", "アAア", 1000));
  EXPECT_EQ(re.GetResultText(), "ア\r\nア\r\n");
}

TEST(Regex, Translate) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* result;
  } cases[] = {
      {"tr/abc/xyz/", "aabbcc", "xxyyzz"},
      {"tr/a-z/A-Z/", "hello, World", "HELLO, WORLD"},
      {"tr/ぁ-ん/ァ-ン/", "ひらがなとむずかしい", "ヒラガナトムズカシイ"},  // ム is past the 837F gap
      {"tr/a-c/x/", "abcd", "xxxd"},             // a short list repeats its last character
      {"tr/a-c/x/d", "abcd", "xd"},              // d deletes what has no partner
      {"tr/a-c//", "abcd", "abcd"},              // an empty list leaves the text
      {"tr/a-zA-Z/ /c", "ab, cd!", "ab  cd "},   // c: every other character
      {"tr/a-zA-Z/ /cs", "ab, cd!", "ab cd "},   // s squeezes repeats
      {"tr/a-zA-Z//cd", "a1b2あc", "abc"},
      {"tr/a/b/s", "aaxaa", "bxb"},
      {"tr/\\-a/_b/", "a-a", "b_b"},
      {"tr/\\//|/", "a/b", "a|b"},
      {"tr#表#ソ#", "表表", "ソソ"},
      {"tr/A/B/", "アA", "アB"},
      {"tr/\\n/ /", "a\nb", "a b"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    TBRegExp re;
    re.Trans(c.pattern, text);
    EXPECT_EQ(text, c.result) << c.pattern;
    EXPECT_EQ(re.ResultCount(), 0);
  }
  TBRegExp re;
  std::string text = "a";
  EXPECT_THROW(re.Trans("tr/z-a/x/", text), EBRegExpError);
  EXPECT_THROW(re.Trans("s/a/b/", text), EBRegExpError);
  EXPECT_THROW(re.Trans("tr/a/b/g", text), EBRegExpError);
}

}  // namespace
// Wide ranges are kept as ranges: a thousand of them that span every code
// take no more time or memory than their text.
TEST(Regex, TranslateManyWideRanges) {
  std::string wide;
  for (int i = 0; i < 1000; ++i) wide += "\x01-\xFC\xFC";
  TBRegExp re;
  std::string text = "a表ソ\x81\x7F\xFC\xFC";
  EXPECT_TRUE(re.Trans("tr/" + wide + "/x/", text));
  EXPECT_EQ(text, "xxx\x81\x7Fx");  // 0x817F is no character
  // Every code of the range onto itself, lead byte by lead byte.
  std::string all;
  for (unsigned c = 1; c < 0x100; ++c) {
    if ((c >= 0x81 && c <= 0x9F) || c >= 0xE0) continue;
    all += static_cast<char>(c);
  }
  for (unsigned lead : {0x81u, 0x83u, 0x9Fu, 0xE0u, 0xFCu}) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      all += static_cast<char>(lead);
      all += static_cast<char>(trail);
    }
  }
  text = all;
  EXPECT_TRUE(re.Trans("tr/" + wide + "/\x01-\xFC\xFC/", text));
  EXPECT_EQ(text, all);
}

// The lists as the codes they stand for, written out: what translation gave
// before ranges were kept whole.
std::vector<unsigned> WrittenOut(const std::string& list) {
  auto code = [&](size_t i, size_t& len) {
    const auto b = static_cast<unsigned char>(list[i]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    len = lead && i + 1 < list.size() ? 2 : 1;
    return len == 2 ? b * 256u + static_cast<unsigned char>(list[i + 1]) : b;
  };
  auto isChar = [](unsigned c) {
    if (c <= 0xFF) return !((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
    const unsigned l = c >> 8, t = c & 0xFF;
    return ((l >= 0x81 && l <= 0x9F) || (l >= 0xE0 && l <= 0xFC)) && t >= 0x40 && t <= 0xFC && t != 0x7F;
  };
  std::vector<unsigned> items;
  for (size_t i = 0; i < list.size();) {
    size_t len;
    items.push_back(code(i, len));
    i += len;
  }
  std::vector<unsigned> out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i + 2 < items.size() && items[i + 1] == '-') {
      for (unsigned c = items[i]; c <= items[i + 2]; ++c)
        if (isChar(c) || c == items[i] || c == items[i + 2]) out.push_back(c);
      i += 2;
    } else {
      out.push_back(items[i]);
    }
  }
  return out;
}

TEST(Regex, TranslateRangesAsWrittenOut) {
  const std::vector<std::string> pieces = {"a-c", "b", "ぁ-ん", "ァ-ン", "\x81\x7E-\x81\x80", "\x81\x20",
                                           "ソ-表", "\x80-\x82\x40", "z", "0-9", "\x9F\xFC-\xE0\x41"};
  const std::vector<std::string> texts = {"abcz09", "ぁあんァアン", "\x81\x7E\x81\x7F\x81\x80\x81\x20",
                                          "ソ表\x80\x81\x40", "\x9F\xFC\xE0\x40\xE0\x41xyz"};
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::string from, to;
    for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) from += pieces[rng() % pieces.size()];
    for (int k = static_cast<int>(rng() % 3); k > 0; --k) to += pieces[rng() % pieces.size()];
    const std::vector<unsigned> f = WrittenOut(from), t = WrittenOut(to);
    for (const std::string& original : texts) {
      std::string expected;
      for (size_t i = 0; i < original.size();) {
        size_t len = 1;
        const auto b = static_cast<unsigned char>(original[i]);
        if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < original.size()) len = 2;
        const unsigned c = len == 2 ? b * 256u + static_cast<unsigned char>(original[i + 1]) : b;
        i += len;
        const auto at = std::find(f.begin(), f.end(), c);
        unsigned out = c;
        if (at != f.end()) {
          const size_t k = static_cast<size_t>(at - f.begin());
          out = k < t.size() ? t[k] : t.empty() ? c : t.back();
        }
        if (out > 0xFF) expected += static_cast<char>(out >> 8);
        expected += static_cast<char>(out & 0xFF);
      }
      std::string text = original;
      TBRegExp re;
      re.Trans("tr/" + from + "/" + to + "/", text);
      EXPECT_EQ(text, expected) << "tr/" << from << "/" << to << "/ on " << original;
    }
  }
}

}  // namespace pino
