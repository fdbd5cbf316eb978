#include "textdata/wildcard.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {
namespace {

TEST(WildMatch, WholeTextCases) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"abc", "a*", true},
      {"abc", "a?c", true},
      {"ab", "ab?", false},  // "?" needs a character
      {"ab", "ab?*", false},
      {"a1", "a#", true},
      {"ab", "a#", false},
      {"", "*", true},
      {"", "", true},
      {"a", "", false},
      {"x.txt", "*.txt", true},
      {"a.txt.txt", "*.txt", true},  // the star gives back what the tail needs
      {"abcabd", "*ab?", true},
      {"abcabc", "*ab?", true},
      {"abxaby", "a*b*y", true},
      {"abxab", "a*b*y", false},
      {"ガ", "[ァ-ン]", true},
      {"a", "[!a-z]", false},
      {"あ", "[!a-z]", true},
      {"m", "[z-a]", true},  // a range written backwards
      {"-", "[a-]", true},
      {"\r", "[\\n]", true},  // \n inside brackets is the range CR … LF
      {"\x0b", "[\\n]", true},
      {"\t", "[\\t]", true},
      {"\r\n", "\\n", true},
      {"a\tb", "a\\tb", true},
      {"a*b", "a\\*b", true},
      {"axb", "a\\*b", false},
      {"a\\b", "a\\\\b", true},
      {"[x]", "\\[x]", true},  // a text's own "[" is a plain character
      {"a[b]c", "a*c", true},
      {"ソ", "ソ", true},  // trail byte 0x5C is no escape
      {"ソx", "?x", true},  // one "?" takes a whole double-byte character
      {"表", "??", false},
      {"123", "[+0-9]", true},
      {"", "[+0-9]", false},
      {"", "[*0-9]", true},
      {"12x", "[*0-9]x", true},
      {"abc", "[=a|ab]c", true},  // every word of the list is tried
      {"abc", "[=ab|a]c", true},
      {"xyz", "[=x|y]yz", true},
      {"key=value", "(*)=*", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildMatch(c.text, c.pattern), c.match) << "'" << c.text << "' ~ '" << c.pattern << "'";
  }
}

// Many stars over a text that almost matches must not take exponential time.
TEST(WildMatch, ManyStarsStayFast) {
  std::string text(3000, 'a');
  EXPECT_FALSE(WildMatch(text, "*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(WildMatch(text + "b", "*a*a*a*a*a*a*a*a*b"));
}

// "?*" many times before a character the text lacks: each "*" may not start
// the text over again.
TEST(WildMatch, StarAfterQuestionStaysLinear) {
  const std::string text(8000, 'a');
  std::string pattern;
  for (int i = 0; i < 4000; ++i) pattern += "?*";
  EXPECT_FALSE(WildMatch(text, pattern + "b"));
  EXPECT_TRUE(WildMatch(text + "b", pattern + "b"));
  std::string rest = text;
  EXPECT_EQ(WildMatchCut(pattern + "b", rest, nullptr), "");
  EXPECT_FALSE(MatchesMask(text, pattern + "b"));
  EXPECT_TRUE(MatchesMask(text + "b", pattern + "B"));
  EXPECT_FALSE(MatchFileMask(text, pattern + "b"));
  EXPECT_TRUE(MatchFileMask(text + "b", pattern + "b"));
}

// Whole-text matching against a plain search over every way of spreading
// the runs, on small texts of characters whose trail bytes are "\" and "`".
TEST(WildMatch, SameAsTryingEverySpread) {
  const std::function<bool(std::string_view, std::string_view)> every = [&](std::string_view t,
                                                                            std::string_view p) -> bool {
    if (p.empty()) return t.empty();
    const size_t pl = CharLen(p, 0);
    if (p[0] == '*') {
      for (size_t k = 0;; k += CharLen(t, k)) {
        if (every(t.substr(k), p.substr(1))) return true;
        if (k >= t.size()) return false;
      }
    }
    if (t.empty()) return false;
    const size_t tl = CharLen(t, 0);
    const bool one = p[0] == '?' || (p[0] == '#' && t[0] >= '0' && t[0] <= '9') || p.substr(0, pl) == t.substr(0, tl);
    return one && every(t.substr(tl), p.substr(pl));
  };
  const std::vector<std::string> textPieces = {"a", "b", "1", "表", "ソ"};
  const std::vector<std::string> patternPieces = {"a", "b", "表", "ソ", "?", "*", "#"};
  std::mt19937 rng(7);
  for (int round = 0; round < 4000; ++round) {
    std::string text, pattern;
    for (int k = static_cast<int>(rng() % 7); k > 0; --k) text += textPieces[rng() % textPieces.size()];
    for (int k = static_cast<int>(rng() % 6); k > 0; --k) pattern += patternPieces[rng() % patternPieces.size()];
    EXPECT_EQ(WildMatch(text, pattern), every(text, pattern)) << "'" << text << "' ~ '" << pattern << "'";
    std::string wrapped = "(" + pattern + ")";
    EXPECT_EQ(WildMatch(text, wrapped), every(text, pattern)) << "'" << text << "' ~ '" << wrapped << "'";
  }
}

TEST(WildMatch, PatternErrors) {
  const std::string follows = "ワイルドカード[*...]に続けてワイルドカードを書くことは出来ません。";
  const std::string escape = "ワイルドカードの[ ]中で\\記号を使うときは、\\t,\\nしか許されていません。";
  struct Case {
    const char* pattern;
    const std::string& message;
  } cases[] = {
      {"[*a-z]*", follows},
      {"[+a-z](?", follows},  // pickup marks are looked through
      {"[*a-z][0-9]", follows},
      {"[\\x]", escape},
      {"[a\\", escape},
  };
  for (const auto& c : cases) {
    try {
      WildMatch("abc", c.pattern);
      ADD_FAILURE() << c.pattern << " did not raise";
    } catch (const ETextError& e) {
      EXPECT_EQ(e.what(), c.message) << c.pattern;
    }
  }
  EXPECT_NO_THROW(WildMatch("ab", "[*a-z](b)"));
}

TEST(WildMatchCut, HeadRestAndPickups) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* head;
    const char* rest;
    std::vector<std::string> pickups;
  } cases[] = {
      {"(*)=", "key=value", "key=", "value", {"key"}},
      {"(*)=(*)", "key=value", "key=value", "", {"key", "value"}},
      {"[+0-9]", "123abc", "123", "abc", {}},
      {"[*0-9]x", "x1", "x", "1", {}},
      {"*(#)", "a1b2", "a1", "b2", {"1"}},  // shortest first
      {"(*)", "abc", "abc", "", {"abc"}},   // a star before the last ")" runs to the end
      {"a(*)", "abc", "abc", "", {"bc"}},
      {"*", "abc", "abc", "", {}},
      {"ab?", "ab", "ab", "", {}},  // at the head "?" may meet the end
      {"(*)は", "今日は晴れ", "今日は", "晴れ", {"今日"}},
      {"(*)]", "a[b]c", "a[b]", "c", {"a[b"}},
      {"*(x)y*(z)w", "xyzwv", "xyzw", "v", {"x", "z"}},  // both pickups of two stars
      {"[=a|ab]", "abc", "a", "bc", {}},                 // the first word that fits stays
      {"[=abc|a|ab]", "abcd", "abc", "d", {}},
      {"[=x|yy|zzz]", "yyyy", "yy", "yy", {}},
      {"[=x|yy|zzz]", "zzzz", "zzz", "z", {}},  // tried in the order x, zzz, yy
      {"a)(b)", "abc", "ab", "c", {"b"}},       // an unmatched ")" records nothing
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    std::vector<std::string> pickups{"old"};
    EXPECT_EQ(WildMatchCut(c.pattern, text, &pickups), c.head) << c.pattern;
    EXPECT_EQ(text, c.rest) << c.pattern;
    EXPECT_EQ(pickups, c.pickups) << c.pattern;
  }
}

TEST(WildMatchCut, NoMatchLeavesEverything) {
  std::string text = "abc";
  std::vector<std::string> pickups{"old"};
  EXPECT_EQ(WildMatchCut("(b)*", text, &pickups), "");
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(pickups, std::vector<std::string>{"old"});
  EXPECT_EQ(WildMatchCut("*x", text, nullptr), "");
  EXPECT_EQ(text, "abc");
}

TEST(MatchesMask, Cases) {
  struct Case {
    const char* text;
    const char* mask;
    bool match;
  } cases[] = {
      {"ABC.TXT", "*.txt", true},
      {"ab", "ab?", true},  // "?" also matches the end
      {"a", "a??*", true},
      {"a", "a?b", false},
      {"abc", "a*c", true},
      {"abc", "a*d", false},
      {"abcbc", "a*bc", true},
      {"ab", "a", false},
      {"a", "ab", false},
      {"", "*", true},
      {"", "", true},
      {"a*b", "*", true},
      {"山田", "山*", true},
      {"田山", "山*", false},
      {"abc", "ABC", true},
      {"ア", "ヂ", false},  // trail bytes 0x41 / 0x61 are no letters
      {"ｱｲ", "?ｲ", true},
      {"\x87\x54", "\xfa\x4a", true},  // Roman numeral one, NEC and IBM rows
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesMask(c.text, c.mask), c.match) << "'" << c.text << "' ~ '" << c.mask << "'";
  }
}

TEST(HasWildcardChars, SeesOnlyWholeCharacters) {
  EXPECT_TRUE(HasWildcardChars("a*"));
  EXPECT_TRUE(HasWildcardChars("[x"));
  EXPECT_FALSE(HasWildcardChars("abc"));
  EXPECT_FALSE(HasWildcardChars("\x83["));  // 0x5B as a trail byte
}

}  // namespace
}  // namespace pino
