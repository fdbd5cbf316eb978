#include "core/word_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "core/errors.h"
#include "core/pino.h"
#include "textdata/number_text.h"

namespace pino {
namespace {

// A minimal table: rows of comma-separated cells, no quoting. Counts live
// instances so that tests can see every table freed exactly once (ASan
// catches a double free).
class FakeTable : public TWordTable {
 public:
  static inline int live = 0;
  std::vector<std::vector<std::string>> rows;

  FakeTable() { ++live; }
  FakeTable(const FakeTable& o) : TWordTable(), rows(o.rows) { ++live; }
  ~FakeTable() override { --live; }

  std::unique_ptr<TWordObject> Clone() const override { return std::make_unique<FakeTable>(*this); }
  std::string GetCsvText() const override {
    std::string out;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) out += GetRowText(r) + "\r\n";
    return out;
  }
  void SetCsvText(std::string_view text) override {
    rows.clear();
    size_t i = 0;
    while (i < text.size()) {
      size_t e = text.find("\r\n", i);
      if (e == std::string_view::npos) e = text.size();
      SetRowText(static_cast<int>(rows.size()), text.substr(i, e - i));
      i = e + 2;
    }
  }
  std::string GetRowText(int row) const override {
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    std::string out;
    for (size_t c = 0; c < rows[row].size(); ++c) out += (c ? "," : "") + rows[row][c];
    return out;
  }
  void SetRowText(int row, std::string_view line) override {
    if (row < 0) return;
    if (row >= static_cast<int>(rows.size())) rows.resize(row + 1);
    rows[row].clear();
    size_t i = 0;
    while (i <= line.size()) {
      size_t e = line.find(',', i);
      if (e == std::string_view::npos) e = line.size();
      rows[row].emplace_back(line.substr(i, e - i));
      i = e + 1;
    }
  }
  std::string GetCell(int col, int row) const override {
    if (row < 0 || row >= static_cast<int>(rows.size()) || col < 0 || col >= static_cast<int>(rows[row].size()))
      return {};
    return rows[row][col];
  }
  void SetCell(int col, int row, std::string_view text) override {
    if (row < 0 || col < 0) return;
    if (row >= static_cast<int>(rows.size())) rows.resize(row + 1);
    if (col >= static_cast<int>(rows[row].size())) rows[row].resize(col + 1);
    rows[row][col] = std::string(text);
  }
};

std::unique_ptr<TWordTable> MakeFakeTable() { return std::make_unique<FakeTable>(); }

class WordTable : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWordTableFactory(&MakeFakeTable);
    ErrorLog().Clear();
  }
  void TearDown() override { SetWordTableFactory(nullptr); }
};

TEST(NormalizeWordName, DropsOkuriganaAfterKanjiAndKatakana) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"言う", "言"},
      {"書き込む", "書込"},
      {"ファイルを開く", "ファイル開"},
      {"表示2する", "表示2"},  // the single byte 2 does not clear the flag
      {"もし", "もし"},
      {"それ", "それ"},
      {"ぴのたるする", "ぴのたるする"},
      {"終わり", "終"},
      {"アいう", "ア"},
      {"書きaき", "書aき"},  // a single byte ends the dropped run and the flag
      // The small ぁ (0x829F) is no hiragana for this rule: after a kanji it
      // is kept, and it makes the hiragana after it okurigana.
      {"言ぁ", "言ぁ"},
      {"ぁあい", "ぁ"},
      {"言\x82", "言\x82"},  // a lead byte at the end is a single byte
      {"", ""},
      {"書き込み用ファイルを開く", "書込用ファイル開"},
      {"漢あaい", "漢aい"},  // its own normalised form is 漢a
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeWordName(c.name), c.expected) << c.name;
}

TEST_F(WordTable, AddReplacesInPlaceSoHoldersSeeTheNewWord) {
  THash hash;
  PHashNode held = THashNode::CreateVariable("それ", false, -1, "old");
  hash.Add(held);
  hash.Add(THashNode::CreateVariable("x", false, 0, "1"));

  PHashNode replacement = THashNode::CreateVariable("それ", false, 7, "new");
  replacement->table = std::make_unique<FakeTable>();
  EXPECT_EQ(hash.Add(replacement), 2);

  EXPECT_EQ(replacement, held);  // the caller's pointer now is the stored node
  EXPECT_EQ(hash.Find("それ", false), held);
  EXPECT_EQ(held->Text(), "new");
  EXPECT_EQ(held->id, 7);
  EXPECT_NE(held->table, nullptr);
  EXPECT_EQ(FakeTable::live, 1);
  EXPECT_EQ(hash.Add(held), 2);  // adding the stored node again changes nothing
}

TEST_F(WordTable, ReservedWordIsNotReplaced) {
  THash hash;
  hash.Add(THashNode::Create("言", true, ProgPos(), kWordCommand, 12, "", "", "?と"));
  try {
    hash.Add(THashNode::CreateVariable("言", false, 0, "v"));
    FAIL() << "no exception";
  } catch (const EPino& e) {
    EXPECT_STREQ(e.what(), "\"言\"は予約語なので、登録できません。");
  }
  EXPECT_EQ(ErrorLog().Text(), "\"言\"は予約語なので、登録できません。\r\n");
  PHashNode kept = hash.Find("言", false);
  EXPECT_EQ(kept->kind, kWordCommand);
  EXPECT_EQ(kept->pattern, "?と");
  EXPECT_EQ(hash.Count(), 1);
}

TEST_F(WordTable, NormalisedFindAndDelete) {
  THash hash;
  hash.Add(THashNode::Create("言", true, ProgPos(), kWordCommand, 12, "", "", "?と"));
  hash.Add(THashNode::CreateVariable("書き込む", false, 0, "w"));

  EXPECT_EQ(hash.Find("言う", true)->name, "言");
  EXPECT_EQ(hash.Find("言う", false), nullptr);
  EXPECT_EQ(hash.Find("書き込む", true)->name, "書き込む");  // no 書込: the name itself
  EXPECT_EQ(hash.Find("", true), nullptr);
  EXPECT_EQ(hash.GetValue("書き込む", true), "w");
  EXPECT_EQ(hash.GetValue("無い", true), "");

  hash.Add(THashNode::CreateVariable("表示", false, 0, "a"));
  hash.Add(THashNode::CreateVariable("表示する", false, 0, "b"));
  EXPECT_EQ(hash.Find("表示する", true)->Text(), "a");  // the normalised name wins
  EXPECT_EQ(hash.Delete("表示する", true), 2);
  EXPECT_EQ(hash.Find("表示", false), nullptr);
  EXPECT_EQ(hash.Find("表示する", false), nullptr);
  EXPECT_EQ(hash.Delete("表示する", true), -1);
  EXPECT_EQ(hash.Delete("言う", false), -1);
}

// Bucket = byte sum mod 256; within a bucket, insertion order.
TEST_F(WordTable, EnumerationOrderIsBucketThenInsertion) {
  THash hash;
  for (const char* name : {"ba", "b", "ab", "a", "\x01" "a", "あ", "\xff\x01"})
    hash.Add(THashNode::CreateVariable(name, false, 0, "1"));
  // Sums: ba 195, b 98, ab 195, a 97, \x01a 98, あ 0x82+0xA0=290→34, \xff\x01 256→0.
  EXPECT_EQ(hash.GetNames(), "\xff\x01\r\nあ\r\na\r\nb\r\n\x01" "a\r\nba\r\nab");
  std::vector<std::string> names;
  for (const auto& node : hash.ToArray()) names.push_back(node->name);
  EXPECT_EQ(names, (std::vector<std::string>{"\xff\x01", "あ", "a", "b", "\x01" "a", "ba", "ab"}));
  // Replacing keeps the place.
  hash.Add(THashNode::CreateVariable("b", false, 0, "2"));
  EXPECT_EQ(hash.GetAsText(), "\xff\x01=1\r\nあ=1\r\na=1\r\nb=2\r\n\x01" "a=1\r\nba=1\r\nab=1");
}

// Pending words (made at first use) behave as if they had all been added
// when the table took them: found, counted, refused as reserved, removed for
// good, and listed in the places adding them first would have given them,
// whatever order the lookups made them in.
class FakePendingWords : public TPendingWords {
 public:
  // "k00".."k39": names of equal digit sums share a bucket; k39 has okurigana.
  FakePendingWords() {
    for (int i = 0; i < 40; ++i) names.push_back((i < 10 ? "k0" : "k") + std::to_string(i));
    names.back() = "書";
  }
  size_t Count() const override { return names.size(); }
  int Find(std::string_view name) const override {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  }
  std::string_view Name(size_t number) const override { return names[number]; }
  PHashNode Make(size_t number) const override {
    ++made;
    return THashNode::Create(names[number], true, ProgPos(), kWordCommand, static_cast<int32_t>(number), "", "",
                             "?を");
  }
  std::vector<std::string> names;
  mutable int made = 0;
};

TEST_F(WordTable, PendingWordsActAsAddedWhenTaken) {
  const FakePendingWords source;
  THash eager;
  for (size_t i = 0; i < source.Count(); ++i) eager.Add(source.Make(i));
  THash lazy;
  lazy.AddPending(source);
  source.made = 0;
  EXPECT_EQ(lazy.Count(), 40);
  // The same changes to both tables; the lazy one makes what they reach.
  for (THash* hash : {&eager, &lazy}) {
    hash->Add(THashNode::CreateVariable("k90", false, 0, "u"));  // bucket of k09, k18 …
    ASSERT_TRUE(hash->Find("k27", false));
    ASSERT_TRUE(hash->Find("書く", true));
    EXPECT_THROW(hash->Add(THashNode::CreateVariable("k36", false, 0, "x")), EPino);
    EXPECT_TRUE(hash->HasNormalizedName("k18"));
    EXPECT_EQ(hash->Delete("k09", false), 40);
    hash->Add(THashNode::CreateVariable("k09", false, 0, "again"));
    EXPECT_FALSE(hash->Find("k19", false) == nullptr);
    EXPECT_EQ(hash->Find("k99", false), nullptr);
  }
  EXPECT_EQ(source.made, 6);  // k27, 書, k36, k18, k09, k19
  EXPECT_EQ(lazy.Find("k09", false)->Text(), "again");
  EXPECT_EQ(lazy.Find("k36", false)->kind, kWordCommand);
  EXPECT_EQ(lazy.Count(), eager.Count());
  EXPECT_EQ(lazy.GetNames(), eager.GetNames());
  // The listing made the rest, each once: k09, removed, was not made again.
  EXPECT_EQ(source.made, 40);
  // A copy of a table with pending words holds them all.
  THash other;
  other.AddPending(source);
  other.Find("k05", false);
  EXPECT_EQ(other.CloneHash()->GetNames(), [&] {
    THash all;
    for (size_t i = 0; i < source.Count(); ++i) all.Add(source.Make(i));
    return all.GetNames();
  }());
  other.Clear();
  EXPECT_EQ(other.Count(), 0);
  EXPECT_EQ(other.Find("k05", false), nullptr);
}

// A name's bucket is the sum of its bytes up to a NUL, modulo 256, for names
// of every length (read eight bytes at a time).
TEST(WordTableBuckets, SumOfBytesUpToANul) {
  const auto sum = [](std::string_view name) {
    unsigned total = 0;
    for (char c : name) {
      if (c == '\0') break;
      total += static_cast<unsigned char>(c);
    }
    return static_cast<uint8_t>(total);
  };
  std::vector<std::string> names = {"", "a", "ab", "表示", "ファイル名抽出", "特殊フォルダ取得する",
                                    std::string("abcdefg\0hij", 11), std::string("abc\0defghijklmnop", 17),
                                    std::string(3000, '\xff'), std::string(1025, '\x81') + "x"};
  for (size_t n = 0; n < 40; ++n) names.push_back(std::string(n, '\xfe'));
  for (const auto& name : names) EXPECT_EQ(THash::BucketOf(name), sum(name)) << name.size();
}

// Past the short list: many words, most of them removed again and others
// added after (the table packs its room), keep the enumeration order of
// bucket then insertion, in the table and in its copy.
TEST_F(WordTable, ManyWordsKeepTheirOrderThroughRemovals) {
  THash hash;
  std::vector<std::string> live;
  for (int i = 0; i < 600; ++i) {
    const std::string name = "語" + std::to_string(i);
    hash.Add(THashNode::CreateVariable(name, false, 0, std::to_string(i)));
    live.push_back(name);
  }
  for (int i = 0; i < 600; ++i) {
    if (i % 5 != 0) {
      ASSERT_GE(hash.Delete("語" + std::to_string(i), false), 0);
    }
  }
  std::erase_if(live, [](const std::string& n) { return std::stoi(n.substr(2)) % 5 != 0; });
  for (int i = 600; i < 700; ++i) {
    const std::string name = "語" + std::to_string(i);
    hash.Add(THashNode::CreateVariable(name, false, 0, std::to_string(i)));
    live.push_back(name);
  }
  hash.Add(THashNode::CreateVariable("語5", false, 0, "again"));  // replaced in place
  std::stable_sort(live.begin(), live.end(),
                   [](const std::string& a, const std::string& b) { return THash::BucketOf(a) < THash::BucketOf(b); });
  std::string expected;
  for (const auto& name : live) expected += (expected.empty() ? "" : "\r\n") + name;
  EXPECT_EQ(hash.Count(), static_cast<int>(live.size()));
  EXPECT_EQ(hash.GetNames(), expected);
  EXPECT_EQ(hash.CloneHash()->GetNames(), expected);
  EXPECT_EQ(hash.Find("語5", false)->Text(), "again");
  EXPECT_EQ(hash.Find("語6", false), nullptr);
  EXPECT_EQ(hash.Find("語650", false)->Text(), "650");
}

// A large table finds every word it holds and none it dropped, through
// removals that empty runs of its index and through packing, and lists
// them bucket by bucket in the order they were added.
TEST_F(WordTable, LargeTableFindsEveryWordThroughRemovals) {
  THash hash;
  std::vector<std::string> live;
  for (int i = 0; i < 30000; ++i) {
    const std::string name = "w" + std::to_string(i * 7919 % 30000);
    hash.Add(THashNode::CreateVariable(name, false, 0, name));
    live.push_back(name);
  }
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < live.size(); ++i) {
      if (i % 3 == static_cast<size_t>(round)) {
        ASSERT_GE(hash.Delete(live[i], false), 0) << live[i];
      } else {
        kept.push_back(live[i]);
      }
    }
    for (int i = 0; i < 2000; ++i) {
      const std::string name = "r" + std::to_string(round) + "_" + std::to_string(i);
      hash.Add(THashNode::CreateVariable(name, false, 0, name));
      kept.push_back(name);
    }
    live.swap(kept);
    ASSERT_EQ(hash.Count(), static_cast<int>(live.size()));
    for (const auto& name : live) {
      const PHashNode found = hash.Find(name, false);
      ASSERT_TRUE(found) << name;
      ASSERT_EQ(found->Text(), name);
    }
  }
  for (int i = 0; i < 30000; ++i) {
    const std::string name = "w" + std::to_string(i);
    const bool held = std::find(live.begin(), live.end(), name) != live.end();
    ASSERT_EQ(hash.Find(name, false) != nullptr, held) << name;
  }
  std::stable_sort(live.begin(), live.end(),
                   [](const std::string& a, const std::string& b) { return THash::BucketOf(a) < THash::BucketOf(b); });
  std::string expected;
  for (const auto& name : live) expected += (expected.empty() ? "" : "\r\n") + name;
  EXPECT_EQ(hash.GetNames(), expected);
  EXPECT_EQ(hash.CloneHash()->GetNames(), expected);
  EXPECT_EQ(hash.CloneHash()->Find(live.back(), false)->Text(), live.back());
}

// Whether a word's name normalises to a name, in a table past the short
// list: names with okurigana, names that are their own normalised form,
// and a name whose normalised form normalises further (漢あaい gives 漢aい,
// which gives 漢a).
TEST_F(WordTable, NormalisedNamesOfALargeTable) {
  THash hash;
  for (int i = 0; i < 20; ++i) hash.Add(THashNode::CreateVariable("変数" + std::to_string(i), false, 0, ""));
  for (const char* name : {"書き込む", "タブ文字の個数", "漢あaい", "字aい", "もし"})
    hash.Add(THashNode::CreateVariable(name, false, 0, ""));
  struct Case {
    const char* normalized;
    bool has;
  } cases[] = {
      {"変数7", true},   {"書込", true},      {"書き込む", false}, {"タブ文字個数", true},
      {"漢aい", true},   {"漢あaい", false},  {"字aい", false},    {"字a", true},
      {"もし", true},    {"変数", false},     {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(hash.HasNormalizedName(c.normalized), c.has) << c.normalized;
  hash.Delete("書き込む", false);
  hash.Delete("変数7", false);
  hash.Add(THashNode::CreateVariable("書込", false, 0, ""));
  EXPECT_TRUE(hash.HasNormalizedName("書込"));
  hash.Delete("書込", false);
  EXPECT_FALSE(hash.HasNormalizedName("書込"));
  EXPECT_FALSE(hash.HasNormalizedName("変数7"));
}

// Words made while a batch is open share its room; they outlive the batch
// and each other in any order, also past the room and with a batch opened
// inside another.
TEST_F(WordTable, BatchedWordsLiveOnTheirOwn) {
  THash hash;
  PHashNode kept;
  {
    const TWordBatch batch(2);
    for (int i = 0; i < 5; ++i)  // past the room of two
      hash.Add(THashNode::CreateVariable("語" + std::to_string(i), false, 0, std::string(40, 'a' + i)));
    {
      const TWordBatch inner(1);
      kept = THashNode::NewCommand("言う", "?と", 12);
      hash.Add(THashNode::Create("母艦", true, ProgPos(), kWordPart, 0, "", "", ""));
    }
    hash.Add(THashNode::NewCommand("表示する", "?と", 0));
  }
  EXPECT_EQ(kept->name, "言");
  EXPECT_EQ(kept->pattern, "?と");
  EXPECT_EQ(hash.Find("表示", false)->kind, kWordCommand);
  hash.Delete("語3", false);
  hash.Delete("母艦", false);
  EXPECT_EQ(hash.Find("語4", false)->Text(), std::string(40, 'e'));
  hash.Clear();
  EXPECT_EQ(kept->id, 12);
  kept.reset();
}

TEST_F(WordTable, LoadFromTextMakesVariables) {
  THash hash;
  hash.LoadFromText(" 名前 =太郎=花子\r\n年齢=20\nno equals\r\n=x\r\n\r\n");
  EXPECT_EQ(hash.Count(), 2);
  EXPECT_EQ(hash.GetValue("名前", false), "太郎=花子");
  EXPECT_EQ(hash.Find("年齢", false)->kind, kWordVariable);
  EXPECT_EQ(hash.GetAsText(), "名前=太郎=花子\r\n年齢=20");  // buckets 50, 103
}

TEST_F(WordTable, ScopesSearchInnermostFirst) {
  THashPn words;
  words.Add(THashNode::CreateVariable("X", false, 0, "global"));
  words.PopScope();  // no scope: nothing happens
  EXPECT_EQ(words.Find("X", false)->Text(), "global");

  words.PushScope();
  words.AddLocal(THashNode::CreateVariable("X", false, 0, "outer"));
  words.PushScope();
  words.AddLocal(THashNode::CreateVariable("Y", false, 0, "inner"));
  EXPECT_EQ(words.Find("X", false)->Text(), "outer");
  EXPECT_EQ(words.Find("Y", false)->Text(), "inner");
  words.Add(THashNode::CreateVariable("言", false, 0, "g"));
  EXPECT_EQ(words.Find("言う", true)->Text(), "g");

  words.PopScope();
  EXPECT_EQ(words.Find("Y", false), nullptr);
  words.PopScope();
  EXPECT_EQ(words.Find("X", false)->Text(), "global");

  words.AddLocal(THashNode::CreateVariable("Z", false, 0, "z"));  // no scope: global
  EXPECT_EQ(words.Global().Find("Z", false)->Text(), "z");
}

// Every change a lookup could see starts a new generation; changes it cannot
// see (a value, a word replaced by one of the same kind, an empty scope) do
// not, so caches survive ordinary assignments and calls.
TEST_F(WordTable, GenerationCountsChangesALookupCanSee) {
  THashPn words;
  uint64_t seen = words.Generation();
  auto changed = [&] {
    const bool c = words.Generation() != seen;
    seen = words.Generation();
    return c;
  };
  PHashNode x = THashNode::CreateVariable("X", false, 0, "1");
  words.Add(x);
  EXPECT_TRUE(changed());
  x->SetValue("2");
  words.Add(THashNode::CreateVariable("X", false, 0, "3"));  // same kind, same node
  EXPECT_FALSE(changed());
  words.Add(THashNode::Create("X", false, ProgPos(), kWordLabel, 0, "", "", ""));
  EXPECT_TRUE(changed());  // replaced in place by another kind

  words.PushScope();
  words.PopScope();
  EXPECT_FALSE(changed());  // a scope without words hides nothing
  words.PushScope();
  words.AddLocal(THashNode::CreateVariable("Y", false, 0, "l"));
  EXPECT_TRUE(changed());
  words.ScopeAt(0)->Add(THashNode::CreateVariable("Z", false, 0, "l"));
  EXPECT_TRUE(changed());  // a scope reached directly is watched too
  words.PopScope();
  EXPECT_TRUE(changed());

  words.Global().Add(THashNode::CreateVariable("W", false, 0, ""));
  EXPECT_TRUE(changed());
  EXPECT_EQ(words.Delete("nothing", false), -1);
  EXPECT_FALSE(changed());
  words.Delete("W", false);
  EXPECT_TRUE(changed());
  words.Clear();
  EXPECT_TRUE(changed());

  // A dictionary of a word is not the word table.
  THash dict;
  dict.Add(THashNode::CreateVariable("k", false, 0, "v"));
  EXPECT_FALSE(changed());
}

// A call that declares the same local names as the last one, and the return
// from it, come back to the generations seen then; the local words are each
// call's own (LocalStamp moves, IsLocal tells them from global words).
TEST_F(WordTable, GenerationComesBackWithTheSameLocalNames) {
  THashPn words;
  PHashNode global = THashNode::CreateVariable("X", false, 0, "g");
  words.Add(global);
  const uint64_t outside = words.Generation();
  uint64_t inside = 0;
  PHashNode previous;
  for (int call = 0; call < 3; ++call) {
    words.PushScope();
    EXPECT_EQ(words.Generation(), outside);
    const uint64_t stamp = words.LocalStamp();
    PHashNode local = THashNode::CreateVariable("X", false, 0, "l");
    words.AddLocal(local);
    EXPECT_NE(words.LocalStamp(), stamp);
    if (call == 0) inside = words.Generation();
    EXPECT_NE(inside, outside);
    EXPECT_EQ(words.Generation(), inside);
    EXPECT_EQ(words.Find("X", false), local);
    EXPECT_NE(local, previous);
    EXPECT_TRUE(words.IsLocal(local.get()));
    EXPECT_FALSE(words.IsLocal(global.get()));
    previous = local;
    words.PopScope();
    EXPECT_EQ(words.Generation(), outside);
    EXPECT_EQ(words.Find("X", false), global);
  }
  // Another set of local names is another generation; so is a global change.
  words.PushScope();
  words.AddLocal(THashNode::CreateVariable("Y", false, 0, ""));
  EXPECT_NE(words.Generation(), inside);
  EXPECT_NE(words.Generation(), outside);
  words.PopScope();
  words.Add(THashNode::CreateVariable("Z", false, 0, ""));
  EXPECT_NE(words.Generation(), outside);
}

// Lookups are kept for a generation: the same name asked again finds what
// the table holds now, misses included, and a dropped word is not kept.
TEST_F(WordTable, RepeatedLookupsFollowChanges) {
  THashPn words;
  EXPECT_EQ(words.Find("言う", true), nullptr);
  PHashNode say = THashNode::Create("言", true, ProgPos(), kWordCommand, 1, "", "", "");
  words.Add(say);
  EXPECT_EQ(words.Find("言う", true), say);  // a miss before, a hit now
  EXPECT_EQ(words.Find("言う", false), nullptr);

  PHashNode x = THashNode::CreateVariable("X", false, 0, "1");
  words.Add(x);
  EXPECT_EQ(words.Find("X", false), x);
  words.PushScope();
  PHashNode local = THashNode::CreateVariable("X", false, 0, "2");
  words.AddLocal(local);
  EXPECT_EQ(words.Find("X", false), local);
  words.PopScope();
  EXPECT_EQ(words.Find("X", false), x);

  std::weak_ptr<THashNode> dropped = x;
  words.Delete("X", false);
  x.reset();
  EXPECT_EQ(words.Find("X", false), nullptr);
  EXPECT_TRUE(dropped.expired());
  PHashNode again = THashNode::CreateVariable("X", false, 0, "3");
  words.Add(again);
  EXPECT_EQ(words.Find("X", false), again);
}

// A local word is found by its name or its normalised name: the innermost
// scope holding either wins, and in one scope the normalised name comes
// first. The same answers come while the scopes are followed by name and
// after a scope was handed out (every scope searched).
TEST_F(WordTable, LocalsShadowByNormalisedNameAsTheScopesGo) {
  struct Case {
    const char* outer;  // null: no word
    const char* inner;
    const char* also;   // a second word of the inner scope
    const char* found;  // value found for 言う (normalised lookup)
  };
  const Case cases[] = {
      {nullptr, "言", nullptr, "inner 言"},
      {nullptr, "言う", nullptr, "inner 言う"},
      {nullptr, "言う", "言", "also 言"},  // same scope: 言 first
      {"言", "言う", nullptr, "inner 言う"},
      {"言う", "言", nullptr, "inner 言"},
      {"言う", nullptr, nullptr, "outer 言う"},
      {nullptr, nullptr, nullptr, "global 言"},
  };
  for (bool handedOut : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.found) + (handedOut ? " (scope handed out)" : ""));
      THashPn words;
      words.Add(THashNode::Create("言", true, ProgPos(), kWordCommand, 1, "", "global 言", ""));
      words.PushScope();
      if (c.outer) words.AddLocal(THashNode::CreateVariable(c.outer, false, 0, std::string("outer ") + c.outer));
      words.PushScope();
      if (c.inner) words.AddLocal(THashNode::CreateVariable(c.inner, false, 0, std::string("inner ") + c.inner));
      if (c.also) words.AddLocal(THashNode::CreateVariable(c.also, false, 0, std::string("also ") + c.also));
      if (handedOut) words.ScopeAt(0);
      EXPECT_EQ(words.Find("言う", true)->Text(), c.found);
      EXPECT_EQ(words.HasNormalizedName("言"), true);
      words.PopScope();
      words.PopScope();
      EXPECT_EQ(words.Find("言う", true)->Text(), "global 言");
      EXPECT_EQ(words.Find("言う", false), nullptr);
    }
  }
}

// Deep recursion: every level declares the same name; each finds its own
// word, dropping a level uncovers the caller's, and the generation is that
// of the one name at every depth.
TEST_F(WordTable, RecursionFindsEachLevelsOwnWord) {
  THashPn words;
  words.Add(THashNode::CreateVariable("N", false, 0, "global"));
  const uint64_t outside = words.Generation();
  constexpr int kDepth = 1000;
  uint64_t inside = 0;
  for (int depth = 1; depth <= kDepth; ++depth) {
    words.PushScope();
    if (depth % 3 == 0) words.PushScope();  // a call that declares nothing
    words.AddLocal(THashNode::CreateVariable("N", false, depth, std::to_string(depth)));
    if (depth == 1) inside = words.Generation();
    ASSERT_EQ(words.Generation(), inside);
    ASSERT_EQ(words.Find("N", true)->Text(), std::to_string(depth));
  }
  EXPECT_EQ(words.Find("M", false), nullptr);
  for (int depth = kDepth; depth >= 1; --depth) {
    ASSERT_EQ(words.Find("N", false)->Text(), std::to_string(depth));
    words.PopScope();
    if (depth % 3 == 0) words.PopScope();
    ASSERT_EQ(words.Generation(), depth > 1 ? inside : outside);
  }
  EXPECT_EQ(words.Find("N", false)->Text(), "global");
}

// A call left by an error drops its scopes all at once; the next call
// starts clean: no word of the dropped scopes is found or kept alive, and
// the same names give the same generation again.
TEST_F(WordTable, ScopesDroppedAfterAnErrorLeaveNothingBehind) {
  THashPn words;
  const uint64_t outside = words.Generation();
  words.PushScope();
  PHashNode x = THashNode::CreateVariable("X", false, 0, "first");
  words.AddLocal(x);
  const uint64_t withX = words.Generation();
  words.PushScope();
  words.AddLocal(THashNode::CreateVariable("Y", false, 0, "inner"));
  std::weak_ptr<THashNode> dropped = x;
  x.reset();
  while (words.ScopeCount() > 0) words.PopScope();  // the error's unwinding
  EXPECT_TRUE(dropped.expired());
  EXPECT_EQ(words.Generation(), outside);
  EXPECT_EQ(words.Find("X", false), nullptr);
  EXPECT_EQ(words.Find("Y", false), nullptr);

  words.PushScope();
  const uint64_t stamp = words.LocalStamp();
  words.AddLocal(THashNode::CreateVariable("X", false, 0, "second"));
  EXPECT_NE(words.LocalStamp(), stamp);
  EXPECT_EQ(words.Generation(), withX);
  EXPECT_EQ(words.Find("X", false)->Text(), "second");
  EXPECT_EQ(words.Find("Y", false), nullptr);
  EXPECT_TRUE(dropped.expired());
  words.PopScope();
}

// A scope handed out may change behind the table's back; from then on the
// scopes are searched, and once they are all dropped the table follows the
// names again, also for a scope pushed before and filled after.
TEST_F(WordTable, HandedOutScopesAreSearchedUntilDropped) {
  THashPn words;
  words.Add(THashNode::CreateVariable("X", false, 0, "global"));
  words.PushScope();  // declares nothing until the end
  words.PushScope();
  words.AddLocal(THashNode::CreateVariable("X", false, 0, "local"));
  THash* scope = words.ScopeAt(1);
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(words.ScopeAt(0), nullptr);
  scope->Add(THashNode::CreateVariable("Z", false, 0, "z"));
  EXPECT_EQ(words.Find("Z", false)->Text(), "z");
  scope->Delete("X", false);
  EXPECT_EQ(words.Find("X", false)->Text(), "global");
  words.PopScope();
  EXPECT_EQ(words.Find("Z", false), nullptr);

  const uint64_t noLocals = words.Generation();
  words.AddLocal(THashNode::CreateVariable("Y", false, 0, "y"));
  EXPECT_EQ(words.Find("Y", false)->Text(), "y");
  EXPECT_NE(words.Generation(), noLocals);
  words.PopScope();
  EXPECT_EQ(words.Generation(), noLocals);
  EXPECT_EQ(words.Find("Y", false), nullptr);

  // Followed by name again: the same names come back to the same generation.
  words.PushScope();
  words.AddLocal(THashNode::CreateVariable("Y", false, 0, "y2"));
  const uint64_t withY = words.Generation();
  words.PopScope();
  words.PushScope();
  words.AddLocal(THashNode::CreateVariable("Y", false, 0, "y3"));
  EXPECT_EQ(words.Generation(), withY);
  EXPECT_EQ(words.Find("Y", false)->Text(), "y3");
  words.PopScope();
}

// A scope with many words (past the short list), one replaced in place.
TEST_F(WordTable, ScopeWithManyWords) {
  THashPn words;
  words.PushScope();
  for (int i = 0; i < 20; ++i)
    words.AddLocal(THashNode::CreateVariable("変数" + std::to_string(i), false, 0, std::to_string(i)));
  PHashNode again = THashNode::CreateVariable("変数3", false, 0, "replaced");
  const PHashNode before = words.Find("変数3", false);
  words.AddLocal(again);
  EXPECT_EQ(again, before);  // the word kept, its value replaced
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(words.Find("変数" + std::to_string(i), true)->Text(), i == 3 ? "replaced" : std::to_string(i));
  EXPECT_TRUE(words.IsLocal(before.get()));
  EXPECT_EQ(words.ScopeView(0)->Count(), 20);
  EXPECT_TRUE(words.HasNormalizedName("変数7"));
  words.PopScope();
  EXPECT_EQ(words.Find("変数3", false), nullptr);
  EXPECT_FALSE(words.IsLocal(before.get()));
}

// Declaring a local word: a new empty variable in the innermost scope, the
// same word emptied when the scope holds the name already, a global word
// replaced in place without scopes. A slot finds the innermost local word
// of a name as Find does, from call to call and when the names are
// numbered afresh; a viewed scope stays in step with later declarations.
TEST_F(WordTable, DeclaredLocalsAndTheirSlots) {
  struct Step {
    const char* what;
    int depth;         // scopes pushed before the declaration (from none)
    const char* name;  // declared
    const char* slotName;
    const char* found;  // what the slot and Find(slotName, false) give; null: no local word
  };
  const Step steps[] = {
      {"a declaration hides the global word", 1, "X", "X", ""},
      {"a call declares its own", 2, "X", "X", ""},
      {"an outer word shows through", 2, "Y", "X", "outer"},
      {"the normalised form is not the name", 1, "言", "言う", nullptr},
      {"a name never declared", 1, "Z", "W", nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    THashPn words;
    PHashNode global = THashNode::CreateVariable("X", false, 0, "global");
    words.Add(global);
    TLocalSlot slot;
    for (int i = 0; i < step.depth; ++i) {
      words.PushScope();
      if (i + 1 < step.depth) {
        words.DeclareLocal("X", i);
        words.Find("X", false)->SetValue("outer");
      }
    }
    EXPECT_EQ(words.DeclareLocal(step.name, 7), 1);
    const PHashNode* hit = words.InnermostLocal(step.slotName, slot);
    const PHashNode found = words.Find(step.slotName, false);
    if (!step.found) {
      EXPECT_EQ(hit, nullptr);
    } else {
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(*hit, found);
      EXPECT_EQ((*hit)->Text(), step.found);
      EXPECT_TRUE(words.IsLocal(hit->get()));
    }
    const PHashNode declared = words.Find(step.name, false);
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->id, 7);
    EXPECT_EQ(declared->kind, kWordVariable);
    while (words.ScopeCount() > 0) words.PopScope();
    EXPECT_EQ(words.InnermostLocal(step.slotName, slot), nullptr);
    EXPECT_EQ(words.Find("X", false), global);
  }

  THashPn words;
  TLocalSlot slot;
  words.PushScope();
  words.DeclareLocal("N", 0);
  const PHashNode first = *words.InnermostLocal("N", slot);
  first->SetValue("1");
  EXPECT_EQ(words.ScopeView(0)->Count(), 1);  // the scope's table made here
  EXPECT_EQ(words.DeclareLocal("N", 0), 1);   // again: the same word, emptied
  EXPECT_EQ(*words.InnermostLocal("N", slot), first);
  EXPECT_EQ(first->Text(), "");
  EXPECT_EQ(words.DeclareLocal("M", 0), 2);
  EXPECT_EQ(words.ScopeView(0)->Count(), 2);  // the table follows
  words.PushScope();
  words.DeclareLocal("N", 1);
  const PHashNode inner = *words.InnermostLocal("N", slot);
  EXPECT_NE(inner, first);
  EXPECT_TRUE(words.IsLocal(first.get()));  // hidden, still a local word
  words.PopScope();
  EXPECT_EQ(*words.InnermostLocal("N", slot), first);
  EXPECT_FALSE(words.IsLocal(inner.get()));
  words.ScopeAt(0);  // handed out: the slot gives way to Find
  EXPECT_EQ(words.InnermostLocal("N", slot), nullptr);
  EXPECT_EQ(words.Find("N", false), first);
  words.PopScope();

  // Without scopes a declaration is a global word, replaced in place.
  PHashNode held = THashNode::CreateVariable("G", false, 0, "old");
  words.Add(held);
  words.DeclareLocal("G", -1);
  EXPECT_EQ(words.Find("G", false), held);
  EXPECT_EQ(held->Text(), "");
  // A reserved word is not replaced by a declaration.
  words.Add(THashNode::Create("R", true, ProgPos(), kWordCommand, 1, "", "", ""));
  EXPECT_THROW(words.DeclareLocal("R", -1), EPino);
}

// A call's declared words are the records the last call at the same depth
// declared, emptied; a call that declares what the last one declared, with
// the same local words in sight, comes back to its LocalStamp (what was
// found then holds), and any other way of coming there gets a stamp never
// seen before.
TEST_F(WordTable, DeclaredWordsAreKeptPerDepth) {
  THashPn words;
  words.Add(THashNode::CreateVariable("X", false, 0, "global"));
  words.PushScope();
  const uint64_t empty = words.LocalStamp();
  words.DeclareLocal("X", 1);
  words.DeclareLocal("Y", 1);
  const PHashNode x = words.Find("X", false), y = words.Find("Y", false);
  const uint64_t both = words.LocalStamp();
  EXPECT_NE(both, empty);
  x->SetValue(std::string(1000, 'a'));
  x->typeTag = "s";
  y->SetTableCell(0, 0, "cell");
  x->kind = kWordLabel;  // a word changed behind the table's back
  x->reserved = true;
  words.PopScope();
  EXPECT_EQ(words.LocalStamp(), empty);
  EXPECT_EQ(words.Find("X", false)->Text(), "global");

  words.PushScope();
  words.DeclareLocal("X", 2);
  words.DeclareLocal("Y", 2);
  EXPECT_EQ(words.LocalStamp(), both);
  EXPECT_EQ(words.Find("X", false), x);
  EXPECT_EQ(words.Find("Y", false), y);
  for (const PHashNode& word : {x, y}) {
    EXPECT_EQ(word->GetValue(), "");
    EXPECT_EQ(word->typeTag, "");
    EXPECT_EQ(word->kind, kWordVariable);
    EXPECT_FALSE(word->reserved);
    EXPECT_EQ(word->table, nullptr);
    EXPECT_EQ(word->id, 2);
  }
  // Recursion: the next depth has words of its own, and its stamps.
  words.PushScope();
  words.DeclareLocal("X", 3);
  const PHashNode inner = words.Find("X", false);
  EXPECT_NE(inner, x);
  const uint64_t deeper = words.LocalStamp();
  EXPECT_NE(deeper, both);
  words.PopScope();
  EXPECT_EQ(words.LocalStamp(), both);
  EXPECT_EQ(words.Find("X", false), x);
  words.PopScope();

  // Another order, or other words in sight, is a new stamp.
  words.PushScope();
  words.DeclareLocal("Y", 4);
  words.DeclareLocal("X", 4);
  EXPECT_NE(words.LocalStamp(), both);
  EXPECT_EQ(words.Find("X", false), x);
  words.PushScope();
  words.DeclareLocal("X", 5);
  EXPECT_NE(words.LocalStamp(), deeper);
  EXPECT_EQ(words.Find("X", false), inner);
  words.PopScope();
  words.PopScope();

  // A word added otherwise is not kept; a kept one renamed through a scope
  // handed out is left to its holders, and the name gets a word of its own.
  words.PushScope();
  words.AddLocal(THashNode::CreateVariable("Z", false, 0, "z"));
  const uint64_t added = words.LocalStamp();
  words.PopScope();
  words.PushScope();
  words.AddLocal(THashNode::CreateVariable("Z", false, 0, "z"));
  EXPECT_NE(words.LocalStamp(), added);
  words.PopScope();
  words.PushScope();
  words.DeclareLocal("X", 6);
  PHashNode renamed = words.Find("X", false);
  THash* scope = words.ScopeAt(0);
  scope->Delete("X", false);
  renamed->name = "W";
  scope->Add(renamed);
  words.PopScope();
  words.PushScope();
  words.DeclareLocal("X", 7);
  EXPECT_NE(words.Find("X", false), renamed);
  EXPECT_EQ(words.Find("X", false)->name, "X");
  EXPECT_EQ(words.Find("W", false), nullptr);
  EXPECT_EQ(renamed->name, "W");
  words.PopScope();
}

TEST_F(WordTable, CopyDeepCopiesTableAndDictionary) {
  {
    PHashNode source = THashNode::CreateVariable("A", false, 3, "a,b\r\nc,d\r\n");
    source->SetTableCell(1, 0, "B");  // attaches a table parsed from the value
    source->kind = kWordDictionary;
    source->dict = std::make_unique<TDictionary>();
    source->dict->LoadFromText("k=v\r\nj=w");
    source->dict->Set("k", "a,B", "s");
    EXPECT_EQ(FakeTable::live, 1);

    PHashNode copy = THashNode::CreateVariable("C", false, 0, "");
    copy->Assign(*source);
    EXPECT_EQ(copy->name, "C");
    EXPECT_EQ(copy->kind, kWordDictionary);
    EXPECT_EQ(FakeTable::live, 2);
    ASSERT_NE(copy->table, nullptr);
    EXPECT_NE(copy->table.get(), source->table.get());
    ASSERT_NE(copy->dict, nullptr);
    EXPECT_NE(copy->dict->Find("k"), source->dict->Find("k"));
    EXPECT_EQ(copy->dict->Find("k")->Tag(), "s");
    EXPECT_EQ(copy->dict->Find("j")->Tag(), "");

    copy->SetTableCell(0, 1, "X");
    copy->dict->Set("k", "changed", "e");
    EXPECT_EQ(source->GetValue(), "a,B\r\nc,d\r\n");
    EXPECT_EQ(copy->GetValue(), "a,B\r\nX,d\r\n");
    EXPECT_EQ(source->dict->GetAsText(), "j=w\r\nk=a,B");
    EXPECT_EQ(copy->dict->GetAsText(), "j=w\r\nk=changed");
    EXPECT_EQ(FakeTable::live, 2);
  }
  EXPECT_EQ(FakeTable::live, 0);
}

TEST_F(WordTable, RenameMovesTableAndDictionary) {
  THash hash;
  {
    PHashNode old = THashNode::CreateVariable("表示", false, 0, "1,2");
    old->SetTableRow(1, "3,4");
    old->dict = std::make_unique<TDictionary>();
    old->dict->LoadFromText("k=v");
    hash.Add(old);
    TWordTable* table = old->table.get();
    TDictionary* dict = old->dict.get();

    PHashNode renamed = std::make_shared<THashNode>();
    renamed->TakeAttributes(*old);
    renamed->name = "見せる";
    hash.Delete("表示", false);
    hash.Add(renamed);

    EXPECT_EQ(renamed->table.get(), table);
    EXPECT_EQ(renamed->dict.get(), dict);
    EXPECT_EQ(old->table, nullptr);
    EXPECT_EQ(old->dict, nullptr);
    EXPECT_EQ(hash.Find("見せる", false)->GetTableRow(1), "3,4");
    EXPECT_EQ(FakeTable::live, 1);
  }
  hash.Clear();
  EXPECT_EQ(FakeTable::live, 0);
}

TEST_F(WordTable, ValueAndTypeTag) {
  struct Case {
    const char* value;
    const char* tag;
  } cases[] = {{"12", "e"}, {"$FF", "e"}, {"-3", "s"}, {"", ""}, {"abc", "s"}};
  for (const auto& c : cases) {
    PHashNode n = THashNode::CreateVariable("v", false, 0, c.value);
    n->UpdateTypeTag();
    EXPECT_EQ(n->typeTag, c.tag) << c.value;
  }
  PHashNode n = THashNode::CreateVariable("v", false, 0, "");
  EXPECT_EQ(n->GetTableCell(0, 0), "");
  n->UpdateTypeTag();
  EXPECT_EQ(n->typeTag, "s");  // a table is attached
  n->SetValue("5");
  EXPECT_EQ(n->table, nullptr);
  EXPECT_EQ(n->GetValue(), "5");
}

// A computed number is kept as the number its 15-digit text reads back
// as, worked out without the text: it must be that number exactly, to the
// bit, and written again give the same text, for every value: ties at the
// 16th digit, the edges of the fixed notation (1E-5, 1E15) and of the quick
// reckoning (1E-8, 1E28), extended numbers between two doubles, integers
// about 2^53, signed zeros, NaN, the infinities, and beyond a double's range.
bool SameNumber(long double a, long double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

std::vector<long double> NumbersToRoundTrip() {
  std::vector<long double> v = {
      0.0L, -0.0L, 0.5L, -0.5L, 0.1L, 1.0L / 3, 2.0L / 3, -2.0L / 3, 1e15L, -1e15L,
      999999999999999.0L, 999999999999999.5L, 999999999999999.4L, 999999999999999.6L,
      99999999999999.95L, 99999999999999.949L, 9.999999999999995e14L, 9.9999999999999949e14L,
      1e14L, 100000000000000.5L, 1e-5L, 9.999999999999995e-6L, 9.9999999999999951e-6L,
      0.0000100000000000005L, 1e-8L, 9.9999999999999995e-9L, 1.00000000000000005e-8L, 1e28L,
      9.9999999999999995e27L, 1.00000000000000005e28L, 1e-300L, 1e300L, DBL_MAX, -DBL_MAX, DBL_MIN,
      DBL_MIN / 4, DBL_TRUE_MIN, 1e-320L, 1e400L, -1e400L, 1e-400L, LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN,
      std::ldexp(1.0L, 53) - 1, std::ldexp(1.0L, 53), std::ldexp(1.0L, 53) + 1, std::ldexp(1.0L, 53) + 3,
      std::ldexp(1.0L, 63), std::ldexp(1.0L, 64), 1234567890123455.0L, 12345678901234550.0L,
      123456789012345.5L, 123456789012346.5L, 12345678901234.25L, 12345678901234.75L,
      123456789012.3125L, 123456789012.4375L, 1.5e-7L, 2.5e21L, 0.1L + 0.2L,
      std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity(),
      std::numeric_limits<long double>::quiet_NaN()};
  std::mt19937_64 random(20261214);
  auto uniform = [&](uint64_t n) { return random() % n; };
  // Ties at the 16th significant digit: exact binary fractions that end in 5.
  for (int i = 0; i < 20000; ++i) {
    const long double a = static_cast<long double>(uniform(900000000000000ULL) + 100000000000000ULL);
    const long double b = static_cast<long double>(uniform(90000000000000ULL) + 10000000000000ULL);
    const long double c = static_cast<long double>(uniform(900000000000ULL) + 100000000000ULL);
    const long double sixteenths = static_cast<long double>(2 * uniform(8) + 1) / 16;
    for (long double x : {a + 0.5L, b + 0.25L, b + 0.75L, c + sixteenths, (a * 10 + 5),
                          std::ldexp(a + 0.5L, -20), std::ldexp(a + 0.5L, 30)})
      for (long double y : {x, -x, std::nextafter(x, 0.0L), std::nextafter(x, 1e400L)}) v.push_back(y);
  }
  // Near each power of ten, doubles and extended numbers on both sides.
  for (int e = -320; e <= 320; ++e) {
    const long double p = std::pow(10.0L, e);
    long double below = p, above = p;
    for (int i = 0; i < 4; ++i) {
      below = std::nextafter(below, 0.0L);
      above = std::nextafter(above, 1e4000L);
      v.insert(v.end(), {below, above, -below, -above, static_cast<long double>(static_cast<double>(below)),
                         std::nextafter(static_cast<double>(above), 1e308)});
    }
    v.push_back(p);
  }
  // Every double exponent, random bits; extended numbers between doubles.
  for (int i = 0; i < 300000; ++i) {
    const double d = std::bit_cast<double>(random());
    if (std::isnan(d)) continue;
    v.push_back(d);
    const long double scale = std::pow(10.0L, static_cast<int>(uniform(40)) - 12);
    const long double x = static_cast<long double>(static_cast<int64_t>(random() >> 1)) /
                          static_cast<long double>(static_cast<int64_t>(random() >> 20) + 1) * scale;
    v.push_back(x);
    v.push_back(-x / 7);
    // What a calculation leaves: a sum or quotient of short decimals.
    v.push_back(static_cast<long double>(uniform(2000000)) / 1000 - static_cast<long double>(uniform(100000)) / 7);
    v.push_back(std::sqrt(static_cast<long double>(uniform(1000000))) * std::exp(-static_cast<long double>(uniform(40))));
  }
  return v;
}

TEST(ComputedNumbers, KeptAsTheirTextReadsBack) {
  const std::vector<long double> numbers = NumbersToRoundTrip();
  size_t quick = 0;
  PHashNode textFirst = THashNode::CreateVariable("t", false, 0, "");
  PHashNode numberFirst = THashNode::CreateVariable("n", false, 0, "");
  for (const long double x : numbers) {
    const std::string text = FormatExtended(x);
    const long double readBack = TfrmPino::TextToExtended(text);
    // A whole number below 10^15 is left as it is (its text is its digits).
    int64_t whole;
    const long double expected = THashNode::WholeOfNumber(x, whole) ? x : readBack;
    ASSERT_TRUE(SameNumber(NumberAsWritten(x), expected)) << text << " " << static_cast<double>(x);
    if (WrittenNumber w; ReadBackWithoutText(x, w)) {
      ++quick;
      ASSERT_TRUE(SameNumber(w.number, readBack)) << text;
      ASSERT_EQ(FormatExtended(w.number), text);
      const bool isWhole = THashNode::WholeOfNumber(readBack, whole);
      ASSERT_EQ(w.isWhole, isWhole) << text;
      if (isWhole) ASSERT_EQ(w.whole, whole) << text;
    }
    // A word given the number: its text, then its number, or the other way.
    textFirst->SetNumber(x);
    ASSERT_EQ(textFirst->Text(), text);
    ASSERT_TRUE(SameNumber(textFirst->Number(), readBack)) << text;
    numberFirst->SetNumber(x);
    ASSERT_TRUE(SameNumber(numberFirst->Number(), readBack)) << text;
    ASSERT_EQ(numberFirst->Text(), text);
    int64_t a = 0, b = 0;
    ASSERT_EQ(numberFirst->Whole(a), THashNode::WholeOfNumber(readBack, b)) << text;
    ASSERT_EQ(a, b);
  }
  // Most of them are worked out without a text.
  EXPECT_GT(quick, numbers.size() / 2);
}

TEST(WordTableFactory, MissingEngineFailsInsteadOfCrashing) {
  SetWordTableFactory(nullptr);
  PHashNode n = THashNode::CreateVariable("v", false, 0, "a,b");
  EXPECT_THROW(n->GetTableRow(0), std::logic_error);
}

}  // namespace
}  // namespace pino
