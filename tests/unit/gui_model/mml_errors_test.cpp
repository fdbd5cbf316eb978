// Faults in MML texts: each reason with its message and position, the limit
// on the tune's size, the file writer, and random texts that must either
// convert to a file midicsv reads or fail with a message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "gui/model/mml_to_midi.h"
#include "mml_support.h"

namespace {

TEST(MmlErrorTest, ReasonsAndPositions) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      // Characters outside the grammar, and grammar characters out of place.
      {"c x", "1行目3文字目: \"x\"は、MMLで使えない文字です。"},
      {"ドレミファ表", "1行目6文字目: \"表\"は、MMLで使えない文字です。"},  // ファ is two characters
      {"ｃ４Ｘ", "1行目3文字目: \"Ｘ\"は、MMLで使えない文字です。"},
      {"フ", "1行目1文字目: \"フ\"は、MMLで使えない文字です。"},
      // Trail bytes that look like ASCII: ア ends in "A", ー in "[".
      {"cア", "1行目2文字目: \"ア\"は、MMLで使えない文字です。"},
      {"ドー]", "1行目2文字目: \"ー\"は、MMLで使えない文字です。"},
      {"c/d", "1行目2文字目: \"/\"は、MMLで使えない文字です。"},
      {"c\r\n\r\n  ソ!", "3行目4文字目: \"!\"は、MMLで使えない文字です。"},
      {"// ソ表\nc ]", "2行目3文字目: \"]\"に対応する\"[\"がありません。"},
      {std::string("c\x81", 2), "1行目2文字目: \"\x81\"は、MMLで使えない文字です。"},
      {"v100.", "1行目5文字目: \".\"は、ここでは使えません。"},
      {"o4+", "1行目3文字目: \"+\"は、ここでは使えません。"},
      // Numbers out of range, or missing where one is needed.
      {"c0", "1行目1文字目: 音の長さは、1から1920までです。"},
      {"r1921", "1行目1文字目: 音の長さは、1から1920までです。"},
      {"c99999999999", "1行目1文字目: 音の長さは、1から1920までです。"},
      {"c4^0", "1行目3文字目: 音の長さは、1から1920までです。"},
      {"c&c0", "1行目3文字目: 音の長さは、1から1920までです。"},
      {"o10", "1行目1文字目: \"o\"の数は、0から9までです。"},
      {"O", "1行目1文字目: \"O\"の数は、0から9までです。"},
      {"l0", "1行目1文字目: \"l\"の数は、1から1920までです。"},
      {"l.", "1行目1文字目: \"l\"の数は、1から1920までです。"},
      {"t3", "1行目1文字目: \"t\"の数は、4から999までです。"},
      {"t1000", "1行目1文字目: \"t\"の数は、4から999までです。"},
      {"v128", "1行目1文字目: \"v\"の数は、0から127までです。"},
      {"q0", "1行目1文字目: \"q\"の数は、1から8までです。"},
      {"q9", "1行目1文字目: \"q\"の数は、1から8までです。"},
      {"@", "1行目1文字目: \"@\"の数は、0から127までです。"},
      {"ｖ１２８", "1行目1文字目: \"ｖ\"の数は、0から127までです。"},
      {"[c]0", "1行目3文字目: \"]\"の数は、1から999までです。"},
      {"[c]1000", "1行目3文字目: \"]\"の数は、1から999までです。"},
      // Notes outside 0-127, found as the part plays.
      {"o9g+", "1行目3文字目: 音の高さ128は、0から127の外です。"},
      {"o9>c", "1行目4文字目: 音の高さ132は、0から127の外です。"},
      {"o0<c-", "1行目4文字目: 音の高さ-1は、0から127の外です。"},
      {"o1[<c]3", "1行目5文字目: 音の高さ-12は、0から127の外です。"},
      // Loops.
      {"]", "1行目1文字目: \"]\"に対応する\"[\"がありません。"},
      {"c[c", "1行目2文字目: \"[\"に対応する\"]\"がありません。"},
      {"[[c]", "1行目1文字目: \"[\"に対応する\"]\"がありません。"},
      {"[c;d]", "1行目1文字目: \"[\"に対応する\"]\"がありません。"},
      {"[[[[[[[[[c]]]]]]]]]", "1行目9文字目: ループの入れ子は8重までです。"},
      {"c:d", "1行目2文字目: \":\"がループの外にあります。"},
      {"[c]:", "1行目4文字目: \":\"がループの外にあります。"},
      // Joins and lengthenings.
      {"c&d", "1行目2文字目: \"&\"の後ろに同じ高さの音がありません。"},
      {"c&", "1行目2文字目: \"&\"の後ろに同じ高さの音がありません。"},
      {"c&>c", "1行目2文字目: \"&\"の後ろに同じ高さの音がありません。"},
      {"b+&c", "1行目3文字目: \"&\"の後ろに同じ高さの音がありません。"},
      {"r&r", "1行目2文字目: \"&\"の前に音がありません。"},
      {"&c", "1行目1文字目: \"&\"の前に音がありません。"},
      {"^8", "1行目1文字目: \"^\"の前に音も休符もありません。"},
      {"c o5^8", "1行目5文字目: \"^\"の前に音も休符もありません。"},
      {"[c]^8", "1行目4文字目: \"^\"の前に音も休符もありません。"},
      // Parts.
      {"c" + std::string(16, ';') + "d", "1行目17文字目: パートは16までです。"},
      // Too long: past 16 MiB, past the ticks a part may span, past the
      // elements a tune may play (loops that write nothing).
      {"[[[[c]99]99]99]99", "1行目5文字目: 曲が長すぎます。"},
      {"\n[[[r1]99]99]99", "2行目4文字目: 曲が長すぎます。"},
      {"[[[[[[[[]999]999]999]999]999]999]999]999", "1行目9文字目: 曲が長すぎます。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string smf = "left over", error;
    EXPECT_FALSE(pino::MmlToMidi(c.text, smf, error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(smf.empty());
  }
}

TEST(MmlErrorTest, SizeLimitIsExact) {
  // Sixteenths (120 ticks: one-byte deltas) of 8 bytes each: note-on
  // 00 90 3C 64, note-off 78 80 3C 40. The header (14), the conductor (8 +
  // tempo 7 + end 7, its delta taking four bytes), the part's chunk header
  // (8) and end (4) make 48; 2,097,146 notes fill 16 MiB exactly.
  const std::string notes = "l16 [[[c]999]999]2 [[c]999]101 [c]245";
  std::string smf, error;
  ASSERT_TRUE(pino::MmlToMidi(notes, smf, error)) << error;
  EXPECT_EQ(smf.size(), pino::kMmlMaxMidiBytes);
  EXPECT_FALSE(pino::MmlToMidi(notes + "c", smf, error));
  EXPECT_EQ(error, "1行目" + std::to_string(notes.size() + 1) + "文字目: 曲が長すぎます。");
}

class MmlFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pino_mml_file_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  size_t Entries() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }
  std::string dir_;
};

TEST_F(MmlFileTest, WritesReplacesAndKeepsOnFailure) {
  const std::string path = dir_ + "/tune.mid";
  std::string error, expected;
  ASSERT_TRUE(pino::WriteMmlMidiFile("cde", path, error)) << error;
  ASSERT_TRUE(pino::MmlToMidi("cde", expected, error));
  EXPECT_EQ(Read(path), expected);

  ASSERT_TRUE(pino::WriteMmlMidiFile("c", path, error)) << error;
  ASSERT_TRUE(pino::MmlToMidi("c", expected, error));
  EXPECT_EQ(Read(path), expected);

  // A faulty text leaves the file as it was and no temporary file behind.
  EXPECT_FALSE(pino::WriteMmlMidiFile("c x", path, error));
  EXPECT_EQ(error, "1行目3文字目: \"x\"は、MMLで使えない文字です。");
  EXPECT_EQ(Read(path), expected);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(MmlFileTest, UnwritableFolder) {
  const std::string path = dir_ + "/no such folder/tune.mid";
  std::string error;
  EXPECT_FALSE(pino::WriteMmlMidiFile("c", path, error));
  EXPECT_EQ(error, "ファイル\"" + path + "\"に書き込めません。");
  EXPECT_EQ(Entries(), 0u);
}

// Checks a midicsv listing against the structure every converted file must
// have; returns what is wrong, or "".
std::string CheckListing(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream ls(line);
    for (std::string f; std::getline(ls, f, ',');) {
      if (!f.empty() && f[0] == ' ') f.erase(0, 1);
      fields.push_back(f);
    }
    if (fields.size() < 3) return "short line: " + line;
    rows.push_back(fields);
  }
  if (rows.empty() || rows[0][2] != "Header" || rows[0].size() != 6 || rows[0][3] != "1" || rows[0][5] != "480") {
    return "bad header";
  }
  const int tracks = std::stoi(rows[0][4]);
  size_t r = 1;
  for (int t = 1; t <= tracks; ++t) {
    const std::string id = std::to_string(t);
    if (r >= rows.size() || rows[r][0] != id || rows[r][2] != "Start_track") return "no start of track " + id;
    ++r;
    long last = 0;
    std::map<int, int> sounding;
    for (;; ++r) {
      if (r >= rows.size() || rows[r][0] != id) return "no end of track " + id;
      const long time = std::stol(rows[r][1]);
      if (time < last) return "time goes back in track " + id;
      last = time;
      const std::string& type = rows[r][2];
      if (type == "End_track") break;
      if (t == 1) {
        if (type != "Tempo") return "conductor holds " + type;
        continue;
      }
      if (rows[r].size() < 5 || std::stoi(rows[r][3]) != t - 2) return "wrong channel in track " + id;
      const int key = std::stoi(rows[r][4]);
      if (type == "Note_on_c") {
        if (sounding[key]++ != 0) return "note on twice in track " + id;
      } else if (type == "Note_off_c") {
        if (sounding[key]-- != 1) return "note off without note on in track " + id;
      } else if (type != "Program_c") {
        return "track holds " + type;
      }
    }
    for (const auto& [key, n] : sounding) {
      if (n != 0) return "note left sounding in track " + id;
    }
    ++r;
  }
  if (r + 1 != rows.size() || rows[r][2] != "End_of_file") return "trailing rows";
  return "";
}

// Random texts over the grammar's characters (with some that are not in
// it): no crash, and either an error "N行目M文字目: …" or a file midicsv
// reads with the structure above. Runs under the sanitizers too.
TEST(MmlRandomTest, ErrorOrReadableFile) {
  static const char* const kPieces[] = {
      "c", "d", "e", "f", "g", "a", "b", "r", "C", "ド", "ファ", "ン", "ｃ", "４", "+", "#", "-", ".", ".",
      "1", "2", "4", "8", "16", "0", "3", "o", "o", "<", ">", "l", "t", "v", "q", "@", "^", "&", "[", "[",
      "]", "]", ":", ";", " ", "|", "\r\n", "//", "x", "表", "\x81",
  };
  std::mt19937 rng(20261212);
  int converted = 0, failed = 0;
  for (int n = 0; n < 600; ++n) {
    std::string text;
    const int pieces = static_cast<int>(rng() % 40);
    for (int k = 0; k < pieces; ++k) text += kPieces[rng() % std::size(kPieces)];
    std::string smf, error;
    if (pino::MmlToMidi(text, smf, error)) {
      ++converted;
      EXPECT_TRUE(error.empty());
      const std::string problem = CheckListing(mmltest::MidiCsv(smf));
      EXPECT_EQ(problem, "") << "text: " << text;
    } else {
      ++failed;
      EXPECT_TRUE(smf.empty());
      const size_t gyou = error.find("行目");
      const size_t moji = error.find("文字目: ");
      EXPECT_TRUE(gyou != std::string::npos && gyou > 0 && moji != std::string::npos && moji > gyou &&
                  moji + 10 < error.size())
          << "text: " << text << " error: " << error;
    }
  }
  // Both outcomes occur, so the check above saw files as well as errors.
  EXPECT_GT(converted, 50);
  EXPECT_GT(failed, 50);
}

}  // namespace
