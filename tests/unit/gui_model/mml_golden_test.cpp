// The converter's files byte for byte, written out from the file layout:
//   header  "MThd" 00000006, format 0001, track count, 01E0 (480 ticks a
//           quarter note);
//   tracks  "MTrk", the body's length (4 bytes), the body: events, each a
//           delta time (variable-length quantity) and its bytes.
// Deltas used below: 00 = 0, 01 = 1, 81 70 = 240, 83 60 = 480, 85 50 = 720,
// 87 40 = 960, 87 41 = 961, 89 30 = 1200, 8B 20 = 1440, 8F 00 = 1920.
// Tempo 120 is FF 51 03 07 A1 20 (500,000 microseconds a quarter note).
// Every golden is also read back by midicsv and compared with its listing.
#include <gtest/gtest.h>

#include <vector>

#include "gui/model/mml_to_midi.h"
#include "mml_support.h"

using mmltest::Hex;

namespace {

struct Golden {
  const char* mml;
  std::string smf;
  const char* csv;
};

std::string EmptyText() {
  return Hex({
      "4D546864 00000006 0001 0001 01E0",  // header: format 1, 1 track
      "4D54726B 0000000B",                 // conductor, 11 bytes
      "00 FF5103 07A120",                  // tick 0: tempo 120
      "00 FF2F00",                         // tick 0: end of track
  });
}

std::vector<Golden> Goldens() {
  std::vector<Golden> g;
  g.push_back({"", EmptyText(),
               "0, 0, Header, 1, 1, 480\n"
               "1, 0, Start_track\n"
               "1, 0, Tempo, 500000\n"
               "1, 0, End_track\n"
               "0, 0, End_of_file\n"});

  g.push_back({"c",
               Hex({
                   "4D546864 00000006 0001 0002 01E0",  // 2 tracks
                   "4D54726B 0000000C",                 // conductor, 12 bytes
                   "00 FF5103 07A120",                  // 0: tempo 120
                   "8360 FF2F00",                       // 480: end
                   "4D54726B 0000000D",                 // part 1, 13 bytes
                   "00 903C64",                         // 0: note-on 60, velocity 100
                   "8360 803C40",                       // 480: note-off 60
                   "00 FF2F00",                         // 480: end
               }),
               "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n"
               "1, 0, Tempo, 500000\n"
               "1, 480, End_track\n"
               "2, 0, Start_track\n"
               "2, 0, Note_on_c, 0, 60, 100\n"
               "2, 480, Note_off_c, 0, 60, 64\n"
               "2, 480, End_track\n"
               "0, 0, End_of_file\n"});

  g.push_back({"l8 cdefgab>c",
               Hex({
                   "4D546864 00000006 0001 0002 01E0",
                   "4D54726B 0000000C",
                   "00 FF5103 07A120",
                   "8F00 FF2F00",        // 1920: end
                   "4D54726B 0000004C",  // 8 notes of 9 bytes and the end: 76
                   "00 903C64  8170 803C40",  // c  60
                   "00 903E64  8170 803E40",  // d  62
                   "00 904064  8170 804040",  // e  64
                   "00 904164  8170 804140",  // f  65
                   "00 904364  8170 804340",  // g  67
                   "00 904564  8170 804540",  // a  69
                   "00 904764  8170 804740",  // b  71
                   "00 904864  8170 804840",  // >c 72
                   "00 FF2F00",
               }),
               "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n"
               "1, 0, Tempo, 500000\n"
               "1, 1920, End_track\n"
               "2, 0, Start_track\n"
               "2, 0, Note_on_c, 0, 60, 100\n"
               "2, 240, Note_off_c, 0, 60, 64\n"
               "2, 240, Note_on_c, 0, 62, 100\n"
               "2, 480, Note_off_c, 0, 62, 64\n"
               "2, 480, Note_on_c, 0, 64, 100\n"
               "2, 720, Note_off_c, 0, 64, 64\n"
               "2, 720, Note_on_c, 0, 65, 100\n"
               "2, 960, Note_off_c, 0, 65, 64\n"
               "2, 960, Note_on_c, 0, 67, 100\n"
               "2, 1200, Note_off_c, 0, 67, 64\n"
               "2, 1200, Note_on_c, 0, 69, 100\n"
               "2, 1440, Note_off_c, 0, 69, 64\n"
               "2, 1440, Note_on_c, 0, 71, 100\n"
               "2, 1680, Note_off_c, 0, 71, 64\n"
               "2, 1680, Note_on_c, 0, 72, 100\n"
               "2, 1920, Note_off_c, 0, 72, 64\n"
               "2, 1920, End_track\n"
               "0, 0, End_of_file\n"});

  // A dotted quarter, a quarter lengthened by an eighth and a quarter joined
  // to an eighth are one note of 720 ticks.
  const std::string dotted = Hex({
      "4D546864 00000006 0001 0002 01E0",
      "4D54726B 0000000C",
      "00 FF5103 07A120",
      "8550 FF2F00",  // 720: end
      "4D54726B 0000000D",
      "00 903C64",
      "8550 803C40",  // 720: note-off
      "00 FF2F00",
  });
  const char* dottedCsv =
      "0, 0, Header, 1, 2, 480\n"
      "1, 0, Start_track\n"
      "1, 0, Tempo, 500000\n"
      "1, 720, End_track\n"
      "2, 0, Start_track\n"
      "2, 0, Note_on_c, 0, 60, 100\n"
      "2, 720, Note_off_c, 0, 60, 64\n"
      "2, 720, End_track\n"
      "0, 0, End_of_file\n";
  g.push_back({"c4.", dotted, dottedCsv});
  g.push_back({"c4^8", dotted, dottedCsv});
  g.push_back({"c4&c8", dotted, dottedCsv});

  // Rests before and after a note; the trailing ones still count.
  g.push_back({"r c8 r8 r2",
               Hex({
                   "4D546864 00000006 0001 0002 01E0",
                   "4D54726B 0000000C",
                   "00 FF5103 07A120",
                   "8F00 FF2F00",        // 1920: end
                   "4D54726B 0000000F",  // 15 bytes
                   "8360 903C64",        // 480: note-on
                   "8170 803C40",        // 720: note-off
                   "8930 FF2F00",        // 1920: end, after 1200 of rests
               }),
               "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n"
               "1, 0, Tempo, 500000\n"
               "1, 1920, End_track\n"
               "2, 0, Start_track\n"
               "2, 480, Note_on_c, 0, 60, 100\n"
               "2, 720, Note_off_c, 0, 60, 64\n"
               "2, 1920, End_track\n"
               "0, 0, End_of_file\n"});

  // The lowest and the highest notes: o0 then one octave down is note 0.
  g.push_back({"o0<c>c o9g",
               Hex({
                   "4D546864 00000006 0001 0002 01E0",
                   "4D54726B 0000000C",
                   "00 FF5103 07A120",
                   "8B20 FF2F00",        // 1440: end
                   "4D54726B 0000001F",  // 31 bytes
                   "00 900064  8360 800040",  // note 0
                   "00 900C64  8360 800C40",  // note 12
                   "00 907F64  8360 807F40",  // note 127
                   "00 FF2F00",
               }),
               "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n"
               "1, 0, Tempo, 500000\n"
               "1, 1440, End_track\n"
               "2, 0, Start_track\n"
               "2, 0, Note_on_c, 0, 0, 100\n"
               "2, 480, Note_off_c, 0, 0, 64\n"
               "2, 480, Note_on_c, 0, 12, 100\n"
               "2, 960, Note_off_c, 0, 12, 64\n"
               "2, 960, Note_on_c, 0, 127, 100\n"
               "2, 1440, Note_off_c, 0, 127, 64\n"
               "2, 1440, End_track\n"
               "0, 0, End_of_file\n"});

  // A tempo in the middle of a part goes to the conductor at its tick.
  g.push_back({"c t60 c",
               Hex({
                   "4D546864 00000006 0001 0002 01E0",
                   "4D54726B 00000014",  // 20 bytes
                   "00 FF5103 07A120",   // 0: tempo 120 (the default)
                   "8360 FF5103 0F4240", // 480: tempo 60 (1,000,000)
                   "8360 FF2F00",        // 960: end
                   "4D54726B 00000016",  // 22 bytes
                   "00 903C64  8360 803C40",
                   "00 903C64  8360 803C40",
                   "00 FF2F00",
               }),
               "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n"
               "1, 0, Tempo, 500000\n"
               "1, 480, Tempo, 1000000\n"
               "1, 960, End_track\n"
               "2, 0, Start_track\n"
               "2, 0, Note_on_c, 0, 60, 100\n"
               "2, 480, Note_off_c, 0, 60, 64\n"
               "2, 480, Note_on_c, 0, 60, 100\n"
               "2, 960, Note_off_c, 0, 60, 64\n"
               "2, 960, End_track\n"
               "0, 0, End_of_file\n"});

  // Program, velocity and gate. At tick 480 the note-off comes first, then
  // the program change, then the note-on; q4 sounds half the length, q1 of
  // a one-tick note still one tick.
  g.push_back({"@5 v80 c @7 q4 d q1 e1920",
               Hex({
                   "4D546864 00000006 0001 0002 01E0",
                   "4D54726B 0000000C",
                   "00 FF5103 07A120",
                   "8741 FF2F00",        // 961: end
                   "4D54726B 00000025",  // 37 bytes
                   "00 C005",            // 0: program 5
                   "00 903C50",          // 0: note-on 60, velocity 80
                   "8360 803C40",        // 480: note-off 60
                   "00 C007",            // 480: program 7
                   "00 903E50",          // 480: note-on 62
                   "8170 803E40",        // 720: note-off 62 (q4 of 480)
                   "8170 904050",        // 960: note-on 64
                   "01 804040",          // 961: note-off 64
                   "00 FF2F00",          // 961: end
               }),
               "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n"
               "1, 0, Tempo, 500000\n"
               "1, 961, End_track\n"
               "2, 0, Start_track\n"
               "2, 0, Program_c, 0, 5\n"
               "2, 0, Note_on_c, 0, 60, 80\n"
               "2, 480, Note_off_c, 0, 60, 64\n"
               "2, 480, Program_c, 0, 7\n"
               "2, 480, Note_on_c, 0, 62, 80\n"
               "2, 720, Note_off_c, 0, 62, 64\n"
               "2, 960, Note_on_c, 0, 64, 80\n"
               "2, 961, Note_off_c, 0, 64, 64\n"
               "2, 961, End_track\n"
               "0, 0, End_of_file\n"});

  // The last pass of a loop ends at ":": c d c d c.
  g.push_back({"l8[c:d]3",
               Hex({
                   "4D546864 00000006 0001 0002 01E0",
                   "4D54726B 0000000C",
                   "00 FF5103 07A120",
                   "8930 FF2F00",        // 1200: end
                   "4D54726B 00000031",  // 5 notes of 9 bytes and the end: 49
                   "00 903C64  8170 803C40",
                   "00 903E64  8170 803E40",
                   "00 903C64  8170 803C40",
                   "00 903E64  8170 803E40",
                   "00 903C64  8170 803C40",
                   "00 FF2F00",
               }),
               "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n"
               "1, 0, Tempo, 500000\n"
               "1, 1200, End_track\n"
               "2, 0, Start_track\n"
               "2, 0, Note_on_c, 0, 60, 100\n"
               "2, 240, Note_off_c, 0, 60, 64\n"
               "2, 240, Note_on_c, 0, 62, 100\n"
               "2, 480, Note_off_c, 0, 62, 64\n"
               "2, 480, Note_on_c, 0, 60, 100\n"
               "2, 720, Note_off_c, 0, 60, 64\n"
               "2, 720, Note_on_c, 0, 62, 100\n"
               "2, 960, Note_off_c, 0, 62, 64\n"
               "2, 960, Note_on_c, 0, 60, 100\n"
               "2, 1200, Note_off_c, 0, 60, 64\n"
               "2, 1200, End_track\n"
               "0, 0, End_of_file\n"});

  // Nested loops, twice each by default: e e f e e f.
  g.push_back({"l8[[e]f]",
               Hex({
                   "4D546864 00000006 0001 0002 01E0",
                   "4D54726B 0000000C",
                   "00 FF5103 07A120",
                   "8B20 FF2F00",        // 1440: end
                   "4D54726B 0000003A",  // 6 notes of 9 bytes and the end: 58
                   "00 904064  8170 804040",
                   "00 904064  8170 804040",
                   "00 904164  8170 804140",
                   "00 904064  8170 804040",
                   "00 904064  8170 804040",
                   "00 904164  8170 804140",
                   "00 FF2F00",
               }),
               "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n"
               "1, 0, Tempo, 500000\n"
               "1, 1440, End_track\n"
               "2, 0, Start_track\n"
               "2, 0, Note_on_c, 0, 64, 100\n"
               "2, 240, Note_off_c, 0, 64, 64\n"
               "2, 240, Note_on_c, 0, 64, 100\n"
               "2, 480, Note_off_c, 0, 64, 64\n"
               "2, 480, Note_on_c, 0, 65, 100\n"
               "2, 720, Note_off_c, 0, 65, 64\n"
               "2, 720, Note_on_c, 0, 64, 100\n"
               "2, 960, Note_off_c, 0, 64, 64\n"
               "2, 960, Note_on_c, 0, 64, 100\n"
               "2, 1200, Note_off_c, 0, 64, 64\n"
               "2, 1200, Note_on_c, 0, 65, 100\n"
               "2, 1440, Note_off_c, 0, 65, 64\n"
               "2, 1440, End_track\n"
               "0, 0, End_of_file\n"});

  // Two parts on channels 1 and 2. Both set a tempo at tick 0, so there is
  // no default one, and the two stand in part order.
  g.push_back({"t150 c d;t200 e r",
               Hex({
                   "4D546864 00000006 0001 0003 01E0",  // 3 tracks
                   "4D54726B 00000013",                 // 19 bytes
                   "00 FF5103 061A80",                  // 0: tempo 150 (400,000)
                   "00 FF5103 0493E0",                  // 0: tempo 200 (300,000)
                   "8740 FF2F00",                       // 960: end
                   "4D54726B 00000016",                 // part 1, channel 1: 22 bytes
                   "00 903C64  8360 803C40",
                   "00 903E64  8360 803E40",
                   "00 FF2F00",
                   "4D54726B 0000000E",                 // part 2, channel 2: 14 bytes
                   "00 914064  8360 814040",
                   "8360 FF2F00",                       // 960: end after the rest
               }),
               "0, 0, Header, 1, 3, 480\n"
               "1, 0, Start_track\n"
               "1, 0, Tempo, 400000\n"
               "1, 0, Tempo, 300000\n"
               "1, 960, End_track\n"
               "2, 0, Start_track\n"
               "2, 0, Note_on_c, 0, 60, 100\n"
               "2, 480, Note_off_c, 0, 60, 64\n"
               "2, 480, Note_on_c, 0, 62, 100\n"
               "2, 960, Note_off_c, 0, 62, 64\n"
               "2, 960, End_track\n"
               "3, 0, Start_track\n"
               "3, 0, Note_on_c, 1, 64, 100\n"
               "3, 480, Note_off_c, 1, 64, 64\n"
               "3, 960, End_track\n"
               "0, 0, End_of_file\n"});

  // The tenth part plays on channel 10 (status nibble 9); the nine empty
  // parts before it are tracks with only their end.
  std::string tenth = Hex({
      "4D546864 00000006 0001 000B 01E0",  // 11 tracks
      "4D54726B 0000000C",
      "00 FF5103 07A120",
      "8360 FF2F00",
  });
  std::string csv =
      "0, 0, Header, 1, 11, 480\n"
      "1, 0, Start_track\n"
      "1, 0, Tempo, 500000\n"
      "1, 480, End_track\n";
  for (int k = 0; k < 9; ++k) {
    tenth += Hex({"4D54726B 00000004  00 FF2F00"});
    csv += std::to_string(k + 2) + ", 0, Start_track\n" + std::to_string(k + 2) + ", 0, End_track\n";
  }
  tenth += Hex({
      "4D54726B 0000000D",
      "00 993C64",    // note-on, channel 10
      "8360 893C40",  // note-off, channel 10
      "00 FF2F00",
  });
  csv +=
      "11, 0, Start_track\n"
      "11, 0, Note_on_c, 9, 60, 100\n"
      "11, 480, Note_off_c, 9, 60, 64\n"
      "11, 480, End_track\n"
      "0, 0, End_of_file\n";
  static std::string tenthCsv;
  tenthCsv = csv;
  g.push_back({";;;;;;;;;c", tenth, tenthCsv.c_str()});
  return g;
}

TEST(MmlGoldenTest, BytesAndMidiCsv) {
  for (const Golden& golden : Goldens()) {
    SCOPED_TRACE(golden.mml);
    std::string smf, error;
    ASSERT_TRUE(pino::MmlToMidi(golden.mml, smf, error)) << error;
    EXPECT_EQ(smf, golden.smf);
    EXPECT_EQ(mmltest::MidiCsv(smf), golden.csv);
  }
}

// Spellings that must give the same file as their plain form.
TEST(MmlGoldenTest, EquivalentSpellings) {
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"ドレミファソラシン", "cdefgabr"},
      {"ｃ４　Ｏ５ｄ８", "c4o5d8"},      // full-width letters, digits and blank
      {"C4 O5 D8 L16 E R", "c4o5d8l16er"},
      {"c | d\t// e f\r\ng\n\rr", "cdgr"},  // blanks, bars, comments, line breaks
      {"c+ d- c#", "c#c#c#"},
      {"l4. c", "c4."},
      {"l4. c.", "c4.^8."},            // a dot adds half of the default length
      {"c4..", "c4^8^16"},
      {"c3.", "c2"},                   // 640 + 320 ticks
      {"c7..", "c7^14^28"},            // 274 + 137 + 68: each half rounded down
      {"c^", "c2"},                    // "^" alone adds the default length
      {"[c]", "cc"},
      {"[c:d]", "cdc"},
      {"t120c", "c"},                  // a tempo 120 at tick 0 stands for the default
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string a, b, error;
    ASSERT_TRUE(pino::MmlToMidi(c.text, a, error)) << error;
    ASSERT_TRUE(pino::MmlToMidi(c.plain, b, error)) << error;
    EXPECT_EQ(a, b);
  }
}

}  // namespace
