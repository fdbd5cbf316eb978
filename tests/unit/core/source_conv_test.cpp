#include "core/source_conv.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/pino_base.h"

namespace pino {
namespace {

std::string Convert(std::string text) {
  TPinoBase base;
  PreprocessSource(base, text);
  return text;
}

TEST(PreprocessSource, ConvertsCharactersCommentsAndLineMarks) {
  struct Case {
    const char* source;
    const char* converted;
  } cases[] = {
      {"「こんにちは」と言う。\r\n", "\"こんにちは\"と言う;\r\n1:"},
      // Full-width characters become ASCII outside literals only.
      {"「ＡＢ１」とＡＢ１＋２×３\r\n", "\"ＡＢ１\"とAB1+2*3\r\n1:"},
      {"『ＡＢ』、Ｘ≠Ｙ　＠\r\n", "`ＡＢ`,X<>Y @\r\n1:"},
      {"\xA2ｱ\xA3", "\"ｱ\""},  // half-width ｢ ｣
      // Line comments end at the line break; the break and its mark stay.
      {"A=1 'c\r\nB=2 ※d\r\nC=3 //e\r\nD ’f\r\n", "A=1 \r\n1:B=2 \r\n2:C=3 \r\n3:D \r\n4:"},
      {"「'※//」と言う", "\"'※//\"と言う"},
      {"'「\r\nA", "\r\n1:A"},  // a quote in a comment opens nothing
      // Brace and block comments over several lines keep every break and mark.
      {"A{x\r\n「y\r\nz}B\r\n", "A\r\n1:\r\n2:B\r\n3:"},
      {"Ａ｛ｘ｝Ｂ", "AB"},
      {"A/*x\r\n'y*/B\r\n", "A\r\n1:B\r\n2:"},
      {"A'x/*\r\ny*/B\r\n", "A\r\n1:B\r\n2:"},  // /* inside a line comment
      {"A/*it's*/B", "AB"},
      // Here-text: no conversion inside, ends at the terminator as written.
      {"@@|「a」'ｘ|と言う\r\n", "@@|「a」'ｘ|と言う\r\n1:"},
      {"@@／a／b", "@@／a／b"},
      {"@@|a\\|'b|c", "@@|a\\|'b|c"},  // an escaped terminator, as the literal reader sees it
      {"A@@\r\nB", "A@@\r\n1:B"},        // no terminator: plain text
      // A literal over several lines: its breaks get no mark, but count.
      {"「a\r\nb」と言う\r\nC\r\n", "\"a\r\nb\"と言う\r\n2:C\r\n3:"},
      {"『a\r\nb』\r\nC", "`a\r\nb`\r\n2:C"},
      // Trail byte 0x5C (表 0x955C, ソ 0x835C) right before a quote.
      {"「表」と「ソ」\r\n", "\"表\"と\"ソ\"\r\n1:"},
      {"\"表\"と言う", "\"表\"と言う"},
      // Escapes inside a string keep the string open.
      {"「a\\」b」", "\"a\\」b\""},
      {"「a￥\"b」", "\"a￥\"b\""},
      {"「a\\\r\nb」\r\nC", "\"a\\\r\nb\"\r\n2:C"},  // an escaped break still counts
      // Doubled backquotes.
      {"『』A", "``A"},
      {"『a``b』", "`a``b`"},
      {"A\0「", "A"},  // the text ends at a zero byte
      // A lone lead byte before a line break is a byte of its own: the break
      // still ends its line, outside and inside literals.
      {"X=\x8B\r\n99\r\n", "X=\x8B\r\n1:99\r\n2:"},
      {"「a\x8B\r\nb」\r\nC", "\"a\x8B\r\nb\"\r\n2:C"},
      {"'\x81\r\nA", "\r\n1:A"},
  };
  for (const auto& c : cases) {
    std::string source = c.source;
    if (std::string_view(c.source) == "A") source = std::string("A\0\x81\x75", 4);
    EXPECT_EQ(Convert(source), c.converted) << c.source;
  }
}

TEST(PreprocessSource, UnclosedConstructReportsWhereItBegan) {
  struct Case {
    const char* source;
    int line;
    const char* message;
  } cases[] = {
      {"A\r\nB{abc\r\nx", 2, "{ }が対応していません。『abc\r\nx』の近く"},
      {"A\r\n\r\n「abc\r\nd", 3, "「」または\"\"が対応していません。『abc\r\nd』の近く"},
      {"『abc", 1, "『』または''''が対応していません。『abc』の近く"},
      {"A\r\n@@|abc", 2, "@@|...|が対応していません。『abc』の近く"},
      // The excerpt stops before a double-byte character it would cut.
      {"「aaaaaaaaaaaaaaaaaaaあい", 1, "「」または\"\"が対応していません。『aaaaaaaaaaaaaaaaaaa』の近く"},
      // Tested in this order: brace comment before string.
      {"{「", 1, "{ }が対応していません。『「』の近く"},
  };
  for (const auto& c : cases) {
    ErrorLog().Clear();
    TPinoBase base;
    base.fileName = "C:\\work\\t.pnt";
    base.pc = ProgPos(MakeProgText("x\r\n9:"), 0);
    std::string text = c.source;
    try {
      PreprocessSource(base, text);
      ADD_FAILURE() << "no error for " << c.source;
    } catch (const EPino& e) {
      EXPECT_EQ(std::string(e.what()), "[エラー] t.pnt(" + std::to_string(c.line) + "行目): " + c.message);
    }
    EXPECT_TRUE(base.pc.IsNil());
    EXPECT_EQ(base.currentLine, c.line);
    EXPECT_EQ(text, c.source);  // the text is left as it was
  }
}

class Labels : public ::testing::Test {
 protected:
  ProgText Define(const std::string& source) {
    std::string text = source;
    PreprocessSource(base, text);
    ProgText converted = MakeProgText(text);
    DefineLabels(base, converted, "main.pnt");
    return converted;
  }
  std::string BodyOf(const std::string& name) {
    PHashNode node = base.words.Find(name, false);
    if (!node) return "<none>";
    return std::string(node->pos.Rest().substr(0, 4));
  }
  TPinoBase base;
};

TEST_F(Labels, LabelLinesDefineReservedLabelWords) {
  Define("*開始\r\nA\r\n　　＊メイン\r\nB\r\n*計算(AとBを)\r\nC\r\n  *字下げ\r\n");
  PHashNode main = base.words.Find("メイン", false);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->kind, kWordLabel);
  EXPECT_TRUE(main->reserved);
  EXPECT_EQ(main->typeTag, "main.pnt");
  EXPECT_EQ(main->pattern, "");
  EXPECT_EQ(BodyOf("開始"), "A\r\n2");
  EXPECT_EQ(BodyOf("メイン"), "B\r\n4");
  EXPECT_EQ(BodyOf("計算"), "C\r\n6");
  EXPECT_EQ(base.words.Find("計算", false)->pattern, "AとBを");
  EXPECT_EQ(BodyOf("字下げ"), "");  // last line: the body is the end of the text
  EXPECT_EQ(base.words.Global().Count(), 4);
}

// Indentation before the "*" of the very first line is allowed as on any
// other line.
TEST_F(Labels, IndentedLabelOnTheFirstLine) {
  Define("　＊頭\r\nA\r\n");
  EXPECT_EQ(BodyOf("頭"), "A\r\n2");
}

TEST_F(Labels, StarInsideLiteralOrMidLineIsNoLabel) {
  Define("A*B\r\n「*x」\r\n「a\r\n*y」\r\n『\r\n*z』\r\n@@|\r\n*w|\r\n3 * 4\r\n*\r\n*\r\n");
  EXPECT_EQ(base.words.Global().Count(), 0);
}

TEST_F(Labels, NameAlreadyUsedAsWord) {
  base.fileName = "dir\\main.pnt";
  base.words.Add(THashNode::Create("表示", true, ProgPos(), kWordCommand, 0, "", "", "?と"));
  try {
    Define("A\r\n*表示\r\nB\r\n");
    FAIL() << "no error";
  } catch (const EPino& e) {
    EXPECT_STREQ(e.what(),
                 "[エラー] main.pnt(2行目): ラベル\"表示\"の定義に失敗しました。既に単語として使われています。");
  }
  EXPECT_EQ(base.pc.Rest(), "B\r\n3:");
  EXPECT_EQ(base.words.Find("表示", false)->kind, kWordCommand);

  base.words.Clear();
  EXPECT_THROW(Define("*a\r\n*a\r\n"), EPino);
}

TEST(StartProgram, ConvertsDefinesAndDecidesOnTheWindow) {
  struct Case {
    const char* source;
    bool show;
  } cases[] = {
      {"'母艦浮上\r\n*L\r\nA\r\n", true},
      {"{母艦浮上}*L\r\n", true},
      {"「母艦浮上」を表示\r\n*L\r\n", false},
      {"母艦浮上\r\n*L\r\n", false},
  };
  for (const auto& c : cases) {
    TPinoBase base;
    base.fileName = "s.pnt";
    base.source = MakeProgText(c.source);
    base.pc = ProgPos(base.source, 1);
    base.words.Add(THashNode::CreateVariable("stale", false, 0, ""));
    ErrorLog().Append("old");
    int registered = 0;
    bool show = StartProgram(base, [&](TPinoBase& b) {
      ++registered;
      EXPECT_EQ(b.words.Global().Count(), 0);  // cleared before registration
    });
    EXPECT_EQ(show, c.show) << c.source;
    EXPECT_EQ(registered, 1);
    EXPECT_TRUE(ErrorLog().Empty());
    EXPECT_TRUE(base.pc.IsNil());
    EXPECT_EQ(base.cursorX, 10);
    EXPECT_EQ(base.slotCount, 1);
    EXPECT_EQ(base.source, base.sourceSlots[0]);
    ASSERT_NE(base.words.Find("L", false), nullptr) << c.source;
    EXPECT_EQ(base.words.Find("L", false)->pos.text, base.source);
  }
}

TEST(ConvTextToHalf, ConvertsEveryCharacter) {
  EXPECT_EQ(ConvTextToHalf(ConvToHalf(), "ＡＢ「ｃ」　１。≦\xA2ｱカナ表"), "AB\"c\" 1;<=\"ｱカナ表");
  EXPECT_EQ(ConvChar(ConvToHalf(), "～"), "~");
  EXPECT_EQ(ConvChar(ConvToHalf(), "\x81\x5f"), "\x81\x5f");  // ＼ is not in the table
}

TEST(Readers, WordsAndNumbers) {
  struct Case {
    const char* text;
    bool number;
    const char* result;
    const char* rest;
  } cases[] = {
      {"  abc+1", false, "abc", "+1"},
      {"表示する;", false, "表示する", ";"},
      {"ソフト=1", false, "ソフト", "=1"},  // ソ ends in 0x5C, which is no word end
      {"言う\tx", false, "言う", "\tx"},
      {"A\xA4" "B", false, "A", "\xA4" "B"},
      {"A!.@B C", false, "A!.@B", " C"},
      {" ,-12.5e3を", true, "-12.5e3", "を"},
      {"12e3", true, "12", "e3"},
      {"3.を", true, "3", ".を"},
      {"1.5E+2x", true, "1.5E+2", "x"},
      {"$FFを", true, "255", "を"},
      {"-$10", true, "-16", ""},
      {"+", true, "+", ""},
      {"$g", true, "", "g"},
      {"$FFFFFFFFFFFFFFFFFF", true, "18446744073709551615", ""},
  };
  for (const auto& c : cases) {
    std::string_view t = c.text;
    size_t pos = 0;
    EXPECT_EQ(c.number ? ReadNumberToken(t, pos) : ReadWord(t, pos), c.result) << c.text;
    EXPECT_EQ(t.substr(pos), c.rest) << c.text;
  }
}

TEST(Readers, LiteralsAndBrackets) {
  struct Case {
    const char* text;
    bool bracket;
    const char* result;
    const char* rest;
  } cases[] = {
      {" \"a\\\"b\"c", false, "\"a\\\"b\"", "c"},
      {"\"表\"と", false, "\"表\"", "と"},
      {"\"a￥\"b\"と", false, "\"a￥\"b\"", "と"},
      {"`a``b`c", false, "`a``b`", "c"},
      {"@@|a\\|b|c", false, "@@|a\\|b|", "c"},
      {"@@あxあy", false, "@@あxあ", "y"},
      {"xyz", false, "", "xyz"},
      {"(a(b)c)d", true, "a(b)c", "d"},
      {"(\")\"(`)`))x", true, "\")\"(`)`)", "x"},
      {"(表)", true, "表", ""},
      {"x", true, "", "x"},
  };
  for (const auto& c : cases) {
    std::string_view t = c.text;
    size_t pos = 0;
    EXPECT_EQ(c.bracket ? ReadBracketedText(t, pos) : ReadQuotedLiteral(t, pos), c.result) << c.text;
    EXPECT_EQ(t.substr(pos), c.rest) << c.text;
  }
}

TEST(Readers, UnclosedLiteralsAndBrackets) {
  struct Case {
    const char* text;
    bool bracket;
    const char* message;
  } cases[] = {
      {"\"abc", false, "対応するカッコ \" または 」 がありません。"},
      {"\"abc\\\"", false, "対応するカッコ \" または 」 がありません。"},
      {"`abc``", false, "対応するカッコ ` または 』 がありません。"},
      {"@@|abc", false, "対応するカッコ|がありません。"},
      {"(a(b)", true, "\")\"が対応していません。"},
      {"(\")\"", true, "\")\"が対応していません。"},
      {"(\"abc)", true, "対応するカッコ \" または 」 がありません。"},
  };
  for (const auto& c : cases) {
    std::string_view t = c.text;
    size_t pos = 0;
    try {
      c.bracket ? ReadBracketedText(t, pos) : ReadQuotedLiteral(t, pos);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
  // The guarded reader turns the failure into an error line.
  TPinoBase base;
  base.fileName = "g.pnt";
  base.currentLine = 4;
  size_t pos = 0;
  try {
    GuardedReadQuoted(base, "`abc", pos);
    FAIL() << "no error";
  } catch (const EPino& e) {
    EXPECT_STREQ(e.what(), "[エラー] g.pnt(4行目): 対応するカッコ ` または 』 がありません。");
  }
}

TEST(Readers, LinesAndDelimiters) {
  std::string_view t = "表示\r\n1:x";
  size_t pos = 0;
  SkipToLineEnd(t, pos);
  EXPECT_EQ(pos, 4u);
  SkipToLineEnd(t, pos);  // one step on, then to the end
  EXPECT_EQ(pos, t.size());

  std::string_view d = "表,ソ\\n,x";
  pos = 0;
  EXPECT_EQ(ReadUntilChar(d, pos, ","), "表");
  EXPECT_EQ(ReadUntilText(d, pos, "n", '\\'), "ソ\\n,x");  // escaped n; no delimiter left
  pos = 0;
  EXPECT_EQ(ReadUntilCharSet(d, pos, "\\;"), "表,ソ");
  EXPECT_EQ(d.substr(pos), "n,x");
  EXPECT_EQ(RightChars("abcdef", 2), "ef");
  EXPECT_EQ(RightChars("ab", 5), "ab");
  EXPECT_EQ(RightChars("ab", -1), "");
}

}  // namespace
}  // namespace pino
