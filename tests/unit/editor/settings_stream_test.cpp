/*
 * Tests how settings are stored. A byte stream is split into hex lines kept under numbered keys of
 * an INI section, next to a count key. TStoreComponent objects are written to and read from a text
 * stream headed by "PinotaruSettings/1" and the class name, with one Name=Value line per property.
 * TSample has a property of each kind; the tests check round trips, key cleanup through
 * TMemoryIniStore's log, and that an unreadable stream leaves the object as it was.
 */
#include <gtest/gtest.h>

#include "editor/fountain.h"
#include "editor/settings_stream.h"
#include "memory_ini.h"

using namespace pino;

namespace {

std::string Bytes(size_t n) {
  std::string s;
  // Byte i holds i * 7 cut to eight bits. The first bytes are 0, 7, 14 and 21, which is why the
  // hex starts "00070E15".
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7);
  return s;
}

TEST(HexLinesTest, LineLengths) {
  auto one = StreamToHexLines(Bytes(32));
  ASSERT_EQ(one.size(), 1u);
  // Each line holds 32 bytes as 64 hex digits.
  EXPECT_EQ(one[0].size(), 64u);
  EXPECT_EQ(one[0].substr(0, 8), "00070E15");
  auto two = StreamToHexLines(Bytes(33));
  ASSERT_EQ(two.size(), 2u);
  // The 33rd byte, 32 * 7 = 224, starts a second line of its own as "E0".
  EXPECT_EQ(two[1], "E0");
  EXPECT_EQ(HexLinesToStream(two), Bytes(33));
  EXPECT_TRUE(StreamToHexLines("").empty());
}

TEST(HexLinesTest, Decoding) {
  // A final lone digit becomes a byte by itself: "0A1" gives 0x0A and then 0x01.
  EXPECT_EQ(HexLinesToStream({"0A1"}), std::string("\x0A\x01", 2));
  // Lowercase digits decode, a line of non-hex characters still gives one zero byte, and an empty
  // line adds nothing.
  EXPECT_EQ(HexLinesToStream({"ff", "zz", ""}), std::string("\xFF\0", 2));
}

TEST(HexLinesTest, IniKeys) {
  TMemoryIniStore ini;
  WriteStreamToIni(Bytes(32), ini, "Sec", "pino");
  std::string v;
  // The count lives under prefix + "_c" and the lines under prefix + "_d0" upward. Section and key
  // names compare without regard to case.
  ASSERT_TRUE(ini.Read("SEC", "PINO_C", v));
  EXPECT_EQ(v, "1");
  EXPECT_TRUE(ini.Has("sec", "pino_d0"));

  // Five lines, then three: the stale lines go, highest first.
  WriteStreamToIni(Bytes(150), ini, "Sec", "pino");
  // A key of another prefix in the same section must survive every rewrite below.
  ini.Write("sec", "other_c", "9");
  ini.log.clear();
  WriteStreamToIni(Bytes(90), ini, "Sec", "pino");
  EXPECT_EQ(ini.log, "D pino_d4\nD pino_d3\nW pino_c\nW pino_d0\nW pino_d1\nW pino_d2\n");
  EXPECT_EQ(ReadStreamFromIni(ini, "sec", "Pino"), Bytes(90));

  // An empty stream removes the prefix's keys and touches nothing else.
  WriteStreamToIni("", ini, "Sec", "pino");
  // Only other_c remains: the empty stream deleted the count and all pino lines.
  EXPECT_EQ(ini.Size(), 1u);
  EXPECT_TRUE(ini.Has("sec", "other_c"));
  ini.log.clear();
  WriteStreamToIni("", ini, "Sec", "pino");
  // With nothing of the prefix left, the second write neither writes nor deletes.
  EXPECT_EQ(ini.log, "");
}

TEST(HexLinesTest, CountThatIsNoNumber) {
  TMemoryIniStore ini;
  // A missing count reads as an empty stream, and so does a count that is not a number, even when
  // line keys exist.
  EXPECT_EQ(ReadStreamFromIni(ini, "s", "pino"), "");
  ini.Write("s", "pino_c", "abc");
  ini.Write("s", "pino_d0", "41");
  EXPECT_EQ(ReadStreamFromIni(ini, "s", "pino"), "");
  // A missing line adds nothing.
  ini.Write("s", "pino_c", "3");
  ini.Write("s", "pino_d2", "42");
  // With count 3, lines d0 and d2 are read and the missing d1 is skipped.
  EXPECT_EQ(ReadStreamFromIni(ini, "s", "pino"), "AB");
  // A count no settings section of ours can have is refused at once.
  ini.Write("s", "pino_c", "999999999");
  // An impossible count throws EEditorError instead of reading or allocating.
  EXPECT_THROW(ReadStreamFromIni(ini, "s", "pino"), EEditorError);
  // Writing over it removes no more lines than a stream can have, and
  // finishes at once.
  ini.Write("s", "pino_c", "999999999");
  ini.Write("s", "pino_d70000", "43");
  ini.log.clear();
  WriteStreamToIni(Bytes(32), ini, "s", "pino");
  EXPECT_EQ(ReadStreamFromIni(ini, "s", "pino"), Bytes(32));
  // The 32-byte stream needs only d0, so the stale d2 goes, while d70000 lies beyond what the
  // delete loop reaches and stays.
  EXPECT_FALSE(ini.Has("s", "pino_d2"));
  EXPECT_TRUE(ini.Has("s", "pino_d70000"));
}

// The number of lines is bounded by the keys the section holds, not by a
// fixed size: large settings read back, and a count beyond the keys is damage.
TEST(HexLinesTest, CountBoundedByTheSectionsKeys) {
  TMemoryIniStore ini;
  // 3 << 20 is 3,145,728 bytes, which at 32 bytes per line is 98,304 lines.
  const std::string big = Bytes(3u << 20);  // 98,304 lines
  WriteStreamToIni(big, ini, "s", "pino");
  // A key in another section must not raise the bound for section s.
  ini.Write("t", "other", "x");
  EXPECT_EQ(ReadStreamFromIni(ini, "s", "pino"), big);
  ini.Write("s", "pino_c", "98306");  // two more than the keys
  EXPECT_THROW(ReadStreamFromIni(ini, "s", "pino"), EEditorError);
}

// An object with a property of every kind.
class TSample : public TStoreComponent {
 public:
  TSample() : brackets(nullptr) {}
  const char* ClassName() const override { return "TSample"; }
  // The table is built once, as a function-local static, and pairs each stored name with a getter
  // and setter. Properties() hands it to the reading and writing code.
  static const TPropTable& StaticProperties() {
    using C = TSample;
    // The collection property caps Brackets at 14 items; a stream with Brackets.Count=15 is
    // refused below.
    static const TPropTable table{{
        BoolProp<C>("Flag", [](const C& o) { return o.flag; }, [](C& o, bool v) { o.flag = v; }),
        IntProp<C>("Count", [](const C& o) { return o.count; }, [](C& o, int v) { o.count = v; }),
        ColorProp<C>("Paint", [](const C& o) { return o.paint; }, [](C& o, TColor v) { o.paint = v; }),
        StrProp<C>("Text", [](const C& o) { return o.text; }, [](C& o, const std::string& v) { o.text = v; }),
        EnumProp<C>("Mode", {"mA", "mB", "mC"}, [](const C& o) { return o.mode; },
                    [](C& o, int v) { o.mode = v; }),
        SetProp<C>("Style", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"},
                   [](const C& o) { return o.style.Style(); }, [](C& o, int v) { o.style.SetStyle(v); }),
        ObjectProp<C, TFountainColor>("Colour", [](C& o) -> TFountainColor& { return o.style; }),
        CollectionProp<C, TFountainBracketItem>("Brackets", 14, [](C& o) -> TEditorBracketCollection& {
          return o.brackets;
        }),
        StringListProp<C>("Words", [](const C& o) { return o.words; },
                          [](C& o, const std::vector<std::string>& v) { o.words = v; }),
    }};
    return table;
  }
  const TPropTable& Properties() const override { return StaticProperties(); }

  bool flag = false;
  int count = 0;
  TColor paint = 0;
  std::string text;
  int mode = 0;
  TFountainColor style;
  TEditorBracketCollection brackets;
  std::vector<std::string> words;
};

void Fill(TSample& s) {
  s.flag = true;
  s.count = -42;
  // -16777201 must come back exactly as written, not turned into another colour value.
  s.paint = -16777201;  // a system colour stays as stored
  // The text holds "%", CR LF and "=" so that escaping can be checked.
  s.text = "a\x95\x5c%b\r\nc=d";  // 表, "%", CR LF
  // The NUL is appended separately, since a string literal would end at it.
  s.text += '\0';
  s.mode = 2;
  s.style.SetBkColor(clNone);
  s.style.SetColor(0x123456);
  s.style.SetStyle(fsBold | fsStrikeOut);
  auto& b = s.brackets.Add();
  b.SetLeftBracket("/*");
  b.SetRightBracket("*/");
  b.ItemColor().SetColor(0xFF);
  s.brackets.Add().SetLeftBracket("\x81\x75");  // 「
  // The empty word checks that an empty item survives the round trip.
  s.words = {"if", "", "\x83\x5c=%"};
}

TEST(SettingsStreamTest, EveryKindRoundTrips) {
  TSample a;
  Fill(a);
  TMemoryIniStore ini;
  a.WriteIni(ini, "Editor", "pino");
  TSample b;
  // Section and prefix are read in other cases than they were written.
  b.ReadIni(ini, "editor", "PINO");
  // Comparing the two streams compares every property at once, nested ones included.
  EXPECT_EQ(SaveSettings(b), SaveSettings(a));
  EXPECT_EQ(b.text, a.text);
  EXPECT_EQ(b.paint, -16777201);
  EXPECT_EQ(b.style.Style(), fsBold | fsStrikeOut);
  ASSERT_EQ(b.brackets.Count(), 2);
  EXPECT_EQ(b.brackets.Item(0).RightBracket(), "*/");
  EXPECT_EQ(b.brackets.Item(0).ItemColor().Color(), 0xFF);
  EXPECT_EQ(b.words, a.words);
  // The stream says what it holds in its own words.
  const std::string stream = SaveSettings(a);
  // Only "%", CR, LF and NUL appear escaped as %XX; the double-byte bytes and "=" are written as
  // they are.
  EXPECT_NE(stream.find("\r\nText=a\x95\x5c%25b%0D%0Ac=d%00\r\n"), std::string::npos);
  // Enums are written by name and sets as a bracketed, comma-separated list of names.
  EXPECT_NE(stream.find("\r\nMode=mC\r\nStyle=[fsBold,fsStrikeOut]\r\n"), std::string::npos);
  // A collection writes its count before its items, and nested names join with dots and a 0-based
  // index.
  EXPECT_NE(stream.find("\r\nBrackets.Count=2\r\nBrackets.0.ItemColor.BkColor=536870911\r\n"), std::string::npos);
}

TEST(SettingsStreamTest, UnknownNamesSkippedAbsentOnesKept) {
  TSample s;
  s.count = 7;
  s.text = "keep";
  const std::string stream =
      "PinotaruSettings/1 TSample\r\nNoSuch=1\r\nColour.Nope=3\r\nFlag=True\r\nWords.Count=1\r\nWords.0=x\r\n";
  ASSERT_TRUE(LoadSettings(s, stream));
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.count, 7);
  EXPECT_EQ(s.text, "keep");
  EXPECT_EQ(s.words, std::vector<std::string>{"x"});
}

TEST(SettingsStreamTest, UnreadableStreamsChangeNothing) {
  const char* streams[] = {
      "TPF0\x07TSample\x04pino",                            // a component stream of another program
      "PinotaruSettings/1 TOther\r\nFlag=True\r\n",          // another class
      "PinotaruSettings/1 TSample\r\nFlag=True\r\nCount=x\r\n",
      "PinotaruSettings/1 TSample\r\nFlag=True\r\nMode=mZ\r\n",
      "PinotaruSettings/1 TSample\r\nFlag=True\r\nStyle=[fsBold,]\r\n",
      "PinotaruSettings/1 TSample\r\nFlag=True\r\nText=50%\r\n",
      "PinotaruSettings/1 TSample\r\nFlag=True\r\nBrackets.0.LeftBracket=x\r\n",  // no count first
      "PinotaruSettings/1 TSample\r\nFlag=True\r\nBrackets.Count=15\r\n",         // more than it can hold
      "PinotaruSettings/1 TSample\r\nFlag=True\r\nWords.Count=1\r\nWords.1=x\r\n",
      // Counts beyond the items the stream holds: no room is made for them.
      "PinotaruSettings/1 TSample\r\nFlag=True\r\nWords.Count=999999999\r\nWords.0=x\r\n",
      "PinotaruSettings/1 TSample\r\nFlag=True\r\nWords.Count=3\r\nWords.0=x\r\nWords.0=y\r\nWords.2=z\r\n",
      "PinotaruSettings/1 TSample\r\nFlag=True\r\nBrackets.Count=2\r\nBrackets.0.LeftBracket=x\r\n",
      "PinotaruSettings/1 TSample\r\nFlag=True\r\nno equals sign\r\n",
      "PinotaruSettings/1 TSample\r\nFlag=True",            // not ended by CR LF
  };
  // Each stream carries Flag=True before its fault, so a flag still false after the throw shows
  // that reading applies nothing unless the whole stream reads.
  for (const char* stream : streams) {
    TSample s;
    Fill(s);
    const std::string before = SaveSettings(s);
    // The flag is cleared so that a partly applied stream would show by setting it again.
    s.flag = false;
    TMemoryIniStore ini;
    // The stream goes through the same hex-line storage as real settings.
    WriteStreamToIni(stream, ini, "Part1", "pino");
    try {
      s.ReadIni(ini, "Part1", "pino");
      ADD_FAILURE() << "read: " << stream;
    } catch (const EEditorError& e) {
      EXPECT_EQ(std::string(e.what()), "\"test.ini\"の[Part1]は、エディタの設定として読めません。");
    }
    EXPECT_FALSE(s.flag) << stream;
    // The flag is put back so the remaining properties can be compared with the stream taken
    // before.
    s.flag = true;
    EXPECT_EQ(SaveSettings(s), before) << stream;
  }
}

TEST(SettingsStreamTest, NothingStoredChangesNothing) {
  TSample s;
  Fill(s);
  const std::string before = SaveSettings(s);
  TMemoryIniStore ini;
  ini.Write("x", "pino_c", "abc");
  // The non-numeric count reads as an empty stream. An empty stream neither throws nor changes the
  // object.
  s.ReadIni(ini, "x", "pino");
  EXPECT_EQ(SaveSettings(s), before);
}

}  // namespace
