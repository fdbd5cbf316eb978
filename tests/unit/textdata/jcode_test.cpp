#include "textdata/jcode.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace pino {
namespace {

// Expected bytes below come from Python's cp932, euc_jp, iso2022_jp and
// base64 modules (ESC "(B" of iso2022_jp written as ESC "(J", which is what
// this code writes when it leaves double-byte mode).

TEST(JCode, DetectJCode) {
  struct Case {
    std::string bytes;
    int code;
  } cases[] = {
      {"", kJCodeUnknown},
      {"plain ASCII text\r\n", kJCodeUnknown},
      {"abc\0def"s, kJCodeBinary},                    // NUL among the first bytes
      {"abc\xff" "def", kJCodeBinary},
      {"abc\0"s, kJCodeUnknown},                      // the last byte is not examined
      {"x\x1b$B\x46\x7c\x1b(B", kJCodeJis},
      {"\x1b$@\x46\x7c\x1b(J", kJCodeOldJis},
      {"abc\x1b$", kJCodeUnknown},                    // ESC "$" at the very end decides nothing
      // EUC 日本語のテキストを
      {"\xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xa5\xc6\xa5\xad\xa5\xb9\xa5\xc8\xa4\xf2", kJCodeEuc},
      {"\xa4\xa2", kJCodeEucOrSjis},                  // EUC あ
      {"\xb4\xc1", kJCodeEucOrSjis},                  // EUC 漢
      {"\xb4\xc1\xbb\xfa", kJCodeEuc},                // EUC 漢字: trail byte 0xFA tells
      {"\xf0\xa1", kJCodeEuc},
      {"テスト", kJCodeSjis},
      {"漢字", kJCodeSjis},
      {"あ", kJCodeSjis},
      {"ｱｲｳ", kJCodeEucOrSjis},                       // half-width katakana only
      {"ｱa", kJCodeSjis},
      {"\xb1\xe0\x40\x82\xa0", kJCodeSjis},           // ｱ漾あ: decided by the run after ｱ漾
      {"\x8e\xb1\x8e\xb2", kJCodeEucOrSjis},          // EUC ｱｲ
  };
  for (const auto& c : cases) EXPECT_EQ(DetectJCode(c.bytes), c.code) << c.bytes;
}

struct Texts {
  std::string sjis, euc, jis;
};

// The same text in the three codes; every pairwise converter must agree.
const Texts kSamples[] = {
    {"", "", ""},
    {"abc\r\n", "abc\r\n", "abc\r\n"},
    {"aあb", "a\xa4\xa2" "b", "a\x1b$B\x24\x22\x1b(Jb"},
    {"日本語テキスト、ABC\r\n漢字かな",
     "\xc6\xfc\xcb\xdc\xb8\xec\xa5\xc6\xa5\xad\xa5\xb9\xa5\xc8\xa1\xa2" "ABC\r\n\xb4\xc1\xbb\xfa\xa4\xab\xa4\xca",
     "\x1b$B\x46\x7c\x4b\x5c\x38\x6c\x25\x46\x25\x2d\x25\x39\x25\x48\x21\x22\x1b(JABC\r\n"
     "\x1b$B\x34\x41\x3b\x7a\x24\x2b\x24\x4a\x1b(J"},
    // Trail byte 0x5C and a backslash of its own.
    {"表示\\end", "\xc9\xbd\xbc\xa8\\end", "\x1b$B\x49\x3d\x3c\x28\x1b(J\\end"},
    // Circled digits of the NEC row travel by the same arithmetic.
    {"①②", "\xad\xa1\xad\xa2", "\x1b$B\x2d\x21\x2d\x22\x1b(J"},
};

TEST(JCode, PairwiseConvertersAgree) {
  for (const auto& t : kSamples) {
    EXPECT_EQ(SjisToEuc(t.sjis), t.euc) << t.sjis;
    EXPECT_EQ(SjisToJis(t.sjis), t.jis) << t.sjis;
    EXPECT_EQ(EucToSjis(t.euc), t.sjis) << t.sjis;
    EXPECT_EQ(EucToJis(t.euc), t.jis) << t.sjis;
    EXPECT_EQ(JisToSjis(t.jis), t.sjis) << t.sjis;
    EXPECT_EQ(JisToEuc(t.jis), t.euc) << t.sjis;
  }
}

TEST(JCode, ConvertJCodeDetectsTheSource) {
  const Texts& t = kSamples[3];
  EXPECT_EQ(ConvertJCode(t.jis, kJCodeSjis), t.sjis);
  EXPECT_EQ(ConvertJCode(t.jis, kJCodeEuc), t.euc);
  EXPECT_EQ(ConvertJCode(t.sjis, kJCodeJis), t.jis);
  EXPECT_EQ(ConvertJCode(t.sjis, kJCodeEuc), t.euc);
  // Undecided (EUC あ is also valid Shift_JIS), same code, unknown target:
  // unchanged.
  EXPECT_EQ(ConvertJCode("\xa4\xa2", kJCodeSjis), "\xa4\xa2");
  EXPECT_EQ(ConvertJCode(t.sjis, kJCodeSjis), t.sjis);
  EXPECT_EQ(ConvertJCode(t.sjis, kJCodeOldJis), t.sjis);
  EXPECT_EQ(ConvertJCodeFrom("\xa4\xa2", kJCodeEuc, kJCodeSjis), "あ");
  EXPECT_EQ(ConvertJCodeFrom("\x1b$@\x24\x22\x1b(J", kJCodeOldJis, kJCodeSjis), "あ");
  EXPECT_EQ(ConvertJCodeFrom("\xa4\xa2", kJCodeEucOrSjis, kJCodeSjis), "\xa4\xa2");
}

// Half-width katakana are widened in JIS; a following voiced or semi-voiced
// mark joins the kana when it can (ｱﾞ cannot: ア then ゛).
TEST(JCode, HalfWidthKatakanaBecomeFullWidthInJis) {
  const std::string half = "ｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟｳﾞ｡｢｣､･ｰｱﾞﾞﾟ";
  const std::string halfEuc =
      "\x8e\xb6\x8e\xde\x8e\xb7\x8e\xde\x8e\xb8\x8e\xde\x8e\xb9\x8e\xde\x8e\xba\x8e\xde\x8e\xca\x8e\xdf"
      "\x8e\xcb\x8e\xdf\x8e\xcc\x8e\xdf\x8e\xcd\x8e\xdf\x8e\xce\x8e\xdf\x8e\xb3\x8e\xde\x8e\xa1\x8e\xa2"
      "\x8e\xa3\x8e\xa4\x8e\xa5\x8e\xb0\x8e\xb1\x8e\xde\x8e\xde\x8e\xdf";
  const std::string fullJis =
      "\x1b$B\x25\x2c\x25\x2e\x25\x30\x25\x32\x25\x34\x25\x51\x25\x54\x25\x57\x25\x5a\x25\x5d\x25\x74"
      "\x21\x23\x21\x56\x21\x57\x21\x22\x21\x26\x21\x3c\x25\x22\x21\x2b\x21\x2b\x21\x2c\x1b(J";
  EXPECT_EQ(SjisToEuc(half), halfEuc);
  EXPECT_EQ(EucToSjis(halfEuc), half);
  EXPECT_EQ(SjisToJis(half), fullJis);
  EXPECT_EQ(EucToJis(halfEuc), fullJis);
  EXPECT_EQ(JisToSjis(fullJis), "ガギグゲゴパピプペポヴ。「」、・ーア゛゛゜");
  EXPECT_EQ(SjisToJis("ｶﾞ"), "\x1b$B\x25\x2c\x1b(J");
  EXPECT_EQ(SjisToJis("aｱb"), "a\x1b$B\x25\x22\x1b(Jb");
}

TEST(JCode, JisReading) {
  struct Case {
    std::string jis, sjis, euc;
  } cases[] = {
      // ESC "(I" katakana set: bytes are half-width katakana.
      {"\x1b(I\x31\x32\x1b(Bx", "\xb1\xb2x", "\x8e\xb1\x8e\xb2x"},
      // Line break inside an unclosed double-byte run.
      {"\x1b$B\x24\x22\r\n\x24\x22\x1b(B", "あ\r\nあ", "\xa4\xa2\r\n\xa4\xa2"},
      // Escape sequences cut by the end add nothing.
      {"a\x1b", "a", "a"},
      {"a\x1b$", "a", "a"},
      {"a\x1b$B", "a", "a"},
      // A lone byte in double-byte mode stays.
      {"\x1b$B\x24", "\x24", "\x24"},
      // An ESC that starts no sequence is data.
      {"a\x1bK", "a\x1bK", "a\x1bK"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JisToSjis(c.jis), c.sjis) << c.jis;
    EXPECT_EQ(JisToEuc(c.jis), c.euc) << c.jis;
  }
}

// A pair cut short by the end of the text keeps its lone byte, and the JIS
// form of it comes back unchanged.
TEST(JCode, TruncatedPairsKeepTheirByte) {
  EXPECT_EQ(SjisToJis("a\x82"), "a\x1b$B\x82\x1b(J");
  EXPECT_EQ(JisToSjis(SjisToJis("a\x82")), "a\x82");
  EXPECT_EQ(SjisToEuc("a\x82"), "a\x82");
  EXPECT_EQ(EucToSjis("a\xa4"), "a\xa4");
  EXPECT_EQ(EucToSjis("a\x8e"), "a\x8e");
  EXPECT_EQ(EucToJis("a\xa4"), "a\x1b$B\xa4\x1b(J");
}

TEST(JCode, Base64) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"abcd", "YWJjZA=="},
      {"\0\xff\xfe\x80 ~?"s, "AP/+gCB+Pw=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    EXPECT_EQ(Base64Decode(c.text), c.bytes);
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (size_t n = 0; n <= all.size(); n += 37) EXPECT_EQ(Base64Decode(Base64Encode(all.substr(0, n))), all.substr(0, n));
}

TEST(JCode, Base64DecodeSkipsForeignCharacters) {
  struct Case {
    std::string text, bytes;
  } cases[] = {
      {"YW\r\nI=", "ab"},
      {" Y W\tJ j ", "abc"},
      {"YW*J!j", "abc"},
      {"YW\x82\xa0Jj", "abc"},
      {"Y=W=J=j", "abc"},
      {"YWJjZ", "abc"},  // a last group of one character gives no byte
      {"Y", ""},
      {"===", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

TEST(JCode, EncodeMimeHeader) {
  struct Case {
    std::string text, header;
  } cases[] = {
      {"", ""},
      {"plain subject", "plain subject"},
      {"Re: あ", "Re: =?ISO-2022-JP?B?GyRCJCIbKEo=?="},
      // Half-width katakana are encoded too, widened (件名ガ).
      {"件名ｶﾞ", "=?ISO-2022-JP?B?GyRCN29MPiUsGyhK?="},
      // Blanks between Japanese tokens stay inside one word...
      {"あ い", "=?ISO-2022-JP?B?GyRCJCIbKEogGyRCJCQbKEo=?="},
      // ...a token without Japanese separates words...
      {"あ - い", "=?ISO-2022-JP?B?GyRCJCIbKEo=?= - =?ISO-2022-JP?B?GyRCJCQbKEo=?="},
      // ...and a word takes its whole token, ASCII included.
      {"Re:(第2版)", "=?ISO-2022-JP?B?UmU6KBskQkJoGyhKMhskQkhHGyhKKQ==?="},
      {"[news] (第2版)\r\nx", "[news] =?ISO-2022-JP?B?KBskQkJoGyhKMhskQkhHGyhKKQ==?=\r\nx"},
      {"テスト　メール", "=?ISO-2022-JP?B?GyRCJUYlOSVIISElYSE8JWsbKEo=?="},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeMimeHeader(c.text), c.header) << c.text;
}

TEST(JCode, DecodeMimeHeader) {
  const std::string a = "\x1b$B\x24\x22\x1b(J\x1b(J";  // あ as decoded
  const std::string i = "\x1b$B\x24\x24\x1b(J\x1b(J";  // い as decoded
  struct Case {
    std::string header, decoded;
  } cases[] = {
      {"Re: =?ISO-2022-JP?B?GyRCJCIbKEo=?=", "Re: " + a},
      {"=?iso-2022-jp?b?GyRCJCIbKEo=?=", a},
      // Blanks and folding between adjacent words go; other text stays.
      {"=?ISO-2022-JP?B?GyRCJCIbKEo=?=\r\n =?ISO-2022-JP?B?GyRCJCQbKEo=?=", a + i},
      {"x =?ISO-2022-JP?B?GyRCJCIbKEo=?= - =?ISO-2022-JP?B?GyRCJCQbKEo=?= y", "x " + a + " - " + i + " y"},
      // A "?=" before the word does not end it.
      {"x?= =?ISO-2022-JP?B?GyRCJCIbKEo=?=", "x?= " + a},
      // A word without its end loses only its marker.
      {"a =?ISO-2022-JP?B?GyRC", "a GyRC"},
      {"no words", "no words"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeMimeHeader(c.header), c.decoded) << c.header;
}

// What the header commands do: encode; then decode, convert to Shift_JIS.
TEST(JCode, MimeHeaderRoundTrip) {
  std::string longText;
  for (int k = 0; k < 40; ++k) longText += "長い件名のテスト、";
  struct Case {
    std::string text, back;
  } cases[] = {
      {"Re: あ", "Re: あ"},
      {"お知らせ (第2版) です", "お知らせ (第2版) です"},
      {"ﾃｽﾄ ﾒｰﾙ: ﾊﾟｿｺﾝ", "テスト メール: パソコン"},
      {"表示\\end", "表示\\end"},
      {longText, longText},
  };
  for (const auto& c : cases) {
    std::string header = EncodeMimeHeader(c.text);
    for (unsigned char ch : header) ASSERT_LT(ch, 0x80) << c.text;  // 7-bit only
    EXPECT_EQ(ConvertJCode(DecodeMimeHeader(header), kJCodeSjis), c.back) << c.text;
  }
}

TEST(JCode, CutAtControlChar) {
  struct Case {
    std::string text, cut;
  } cases[] = {
      {"abc\x01" "def", "abc"},
      {"a\tb\r\nc ~", "a\tb\r\nc ~"},
      {"件名\x7f" "x", "件名"},
      {"表示", "表示"},      // trail byte 0x5C passes inside its character
      {"aｱb", "a"},          // a single byte outside ASCII
      {"a\x82", "a"},        // a lead byte at the end is a single byte
      {"a\0b"s, "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutAtControlChar(c.text), c.cut) << c.text;
}

TEST(JCode, ReadLineCRLF) {
  const std::string t = "a\rb\nc\r\n\r\nlast";
  size_t pos = 0;
  EXPECT_EQ(ReadLineCRLF(t, pos), "a\rb\nc");
  EXPECT_EQ(ReadLineCRLF(t, pos), "");
  EXPECT_EQ(ReadLineCRLF(t, pos), "last");
  EXPECT_EQ(pos, t.size());
  EXPECT_EQ(ReadLineCRLF(t, pos), "");
  EXPECT_EQ(pos, t.size());
}

TEST(JCode, ReadMbxMessage) {
  std::string box =
      "From: a@example.jp\r\nSubject: =?ISO-2022-JP?B?GyRCJCIbKEo=?=\r\n\r\nbody\rstill body\r\n..\r\n. \r\n.\r\n"
      "From: b@example.jp\r\n\r\nsecond\r\n.\r\n"
      "From: c@example.jp\r\n\r\nunfinished";
  EXPECT_EQ(ReadMbxMessage(box),
            "From: a@example.jp\r\nSubject: =?ISO-2022-JP?B?GyRCJCIbKEo=?=\r\n\r\nbody\rstill body\r\n..\r\n. \r\n.\r\n");
  EXPECT_EQ(ReadMbxMessage(box), "From: b@example.jp\r\n\r\nsecond\r\n.\r\n");
  EXPECT_EQ(ReadMbxMessage(box), "From: c@example.jp\r\n\r\nunfinished\r\n");
  EXPECT_EQ(box, "");
  EXPECT_EQ(ReadMbxMessage(box), "");

  std::string small = "a\r\n.\r\nb";
  EXPECT_EQ(ReadMbxMessage(small), "a\r\n.\r\n");
  EXPECT_EQ(small, "b");
}

// CP932's own characters, including those Shift_JIS proper has differently.
TEST(JCode, Utf8Conversion) {
  struct Case {
    std::string sjis, utf8;
  } cases[] = {
      {"\\", "\\"},
      {"~", "~"},
      {"\x81\x60", "\xef\xbd\x9e"},          // ～ U+FF5E
      {"\x87\x40", "\xe2\x91\xa0"},          // ①
      {"\x87\x54", "\xe2\x85\xa0"},          // Ⅰ (NEC row)
      {"\xfa\x40", "\xe2\x85\xb0"},          // ⅰ (IBM extension)
      {"\xfa\x5c", "\xe7\xba\x8a"},          // 纊 (IBM extension, trail 0x5C)
      {"\x95\x5c", "\xe8\xa1\xa8"},          // 表
      {"\xb1\xb2\xb3", "\xef\xbd\xb1\xef\xbd\xb2\xef\xbd\xb3"},  // ｱｲｳ
      {"a\x82\xa0" "b", "a\xe3\x81\x82" "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.sjis;
    EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis) << c.sjis;
  }
  // The NEC-selected copy of an IBM extension goes back to the IBM row.
  EXPECT_EQ(SjisToUtf8("\xed\x40"), "\xe7\xba\x8a");
  // WAVE DASH (U+301C) is the CP932 full-width tilde.
  EXPECT_EQ(Utf8ToSjis("\xe3\x80\x9c"), "\x81\x60");
  // No CP932 form, or not UTF-8: "?".
  EXPECT_EQ(Utf8ToSjis("a\xf0\x9f\x98\x80" "b"), "a?b");
  EXPECT_EQ(Utf8ToSjis("a\xff" "b"), "a?b");
}

TEST(JCode, Utf8ConversionKeepsEveryByte) {
  const std::string cases[] = {
      "\x80"s, "\xa0"s, "\xfd\xfe\xff"s, "a\x82"s, "\x81 x"s, "\0\x82\xa0\0"s, "\xee\xed\x41"s,
  };
  for (const auto& s : cases) EXPECT_EQ(Utf8ToSjis(SjisToUtf8(s)), s);
}

// Half-width katakana take one byte in Shift_JIS and three in UTF-8.
TEST(JCode, Utf8ConversionOfLongHalfWidthText) {
  const std::string half(100000, '\xb1');
  std::string utf8;
  for (int k = 0; k < 100000; ++k) utf8 += "\xef\xbd\xb1";
  EXPECT_EQ(SjisToUtf8(half), utf8);
  EXPECT_EQ(Utf8ToSjis(utf8), half);
}

}  // namespace
}  // namespace pino
