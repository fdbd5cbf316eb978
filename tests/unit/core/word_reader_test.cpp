#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"

using namespace pino;

namespace {

// Reads a whole converted line word by word the way the executor does at the
// start of each item: literals and numbers are skipped over, words are read
// with ReadScriptWord, a number's particle with ReadCounterWord.
class WordReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pino.platform = &values;
    pino.RegisterBuiltinWords();
    // Words a script would have made: a variable H and a label.
    pino.base.words.Add(THashNode::CreateVariable("H", false, -1, "名前=太郎"));
  }

  std::vector<std::string> Words(std::string line) {
    PreprocessSource(pino.base, line);
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < line.size() && line[pos] != '\r') {
      const char c = line[pos];
      if (IsBlank(c) || c == ';') {
        ++pos;
      } else if (c == '"' || c == '`') {
        out.push_back(ReadQuotedLiteral(line, pos));
      } else if (c >= '0' && c <= '9') {
        std::string number = ReadNumberToken(line, pos);
        out.push_back(number + "|" + pino.ReadCounterWord(line, pos));
      } else {
        std::string word = pino.ReadScriptWord(line, pos);
        if (word.empty()) {
          out.push_back(std::string(1, c));
          ++pos;
        } else {
          out.push_back(word);
        }
      }
    }
    return out;
  }

  FixedPlatformValues values;
  TfrmPino pino;
};

TEST_F(WordReaderTest, SplitsAndKeepsWholeAsTheLanguageNeeds) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      // Particle boundaries.
      {"「こんにちは」と言う", {"\"こんにちは\"", "と", "言う"}},
      {"こんにちはと言う", {"こんにちはと", "言う"}},
      {"Aを表示", {"Aを", "表示"}},
      {"Aは5", {"Aは", "5|"}},
      {"Hの名前", {"Hの", "名前"}},
      {"ボタン1のテキストは「OK」", {"ボタン1の", "テキストは", "\"OK\""}},
      // Counter words after a number.
      {"3秒待つ", {"3|秒", "待つ"}},
      {"Sから3文字右端削除", {"Sから", "3|文字", "右端削除"}},
      {"3回", {"3|回"}},
      {"Iを1から3まで繰り返す", {"Iを", "1|から", "3|まで", "繰り返す"}},
      // Known words are read whole.
      {"タブ文字の個数", {"タブ文字の個数"}},
      {"タブ文字の個数は4", {"タブ文字の個数は", "4|"}},
      {"母艦のパス", {"母艦のパス"}},
      {"エラーを無視", {"エラーを無視"}},
      {"数値として扱う", {"数値として扱う"}},
      {"起動して終了まで待機", {"起動して終了まで待機"}},
      {"表示して", {"表示して"}},
      // Case lines of 条件分岐.
      {"その他の時", {"その他の時"}},
      {"3の時", {"3|の時"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Words(c.line), c.words) << c.line;
}

TEST_F(WordReaderTest, NewWordsChangeHowTextSplits) {
  EXPECT_EQ(Words("計算して"), (std::vector<std::string>{"計算して"}));
  EXPECT_EQ(Words("足しと引き"), (std::vector<std::string>{"足しと", "引き"}));
  pino.base.words.Add(THashNode::CreateVariable("足しと引き", false, -1, ""));
  EXPECT_EQ(Words("足しと引き"), (std::vector<std::string>{"足しと引き"}));
}

}  // namespace
