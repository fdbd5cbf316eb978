/*
 * Checks the tables of built-in commands, handler slots and system words through the registry
 * functions these tests include. The command tests compare counts, names, patterns and ids against
 * fixed expectations, and use a local copy of the okurigana rule to prove that no two names
 * collapse into one word-table entry. The handler tests rebuild the expected slot set from named
 * ids, empty handlers and shared handlers, then compare it with every slot that exists. The
 * system-word tests check numbering, type tags, held-word mapping, and both literal and computed
 * initial values, the latter computed from a FixedPlatformValues.
 */
#include "core/builtin_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

using namespace pino;

namespace {

// Linear search by exact byte comparison, so a name matches only in its listed form; normalised
// forms are not found here.
const BuiltinCommand* FindCommand(std::string_view name) {
  for (const auto& c : BuiltinCommands())
    if (c.name == name) return &c;
  return nullptr;
}

const SystemWordDef* FindSystemWord(std::string_view name) {
  for (const auto& w : SystemWords())
    if (w.name == name) return &w;
  return nullptr;
}

// Built fresh on every call; duplicate ids collapse, so its size counts distinct ids rather than
// entries.
std::set<int> NamedIds() {
  std::set<int> ids;
  for (const auto& c : BuiltinCommands()) ids.insert(c.id);
  return ids;
}

// The okurigana rule of word names (hiragana after a double-byte
// non-hiragana character is dropped), enough to check that no two listed
// names would land on one word-table entry.
std::string DropOkurigana(std::string_view name) {
  // Bytes 0x81–0x9F and 0xE0–0xFC lead a CP932 double-byte character; any other byte is one
  // character on its own.
  auto lead = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
  auto hira = [&](size_t i) {
    // Needs both bytes present, so a lead byte at the very end never counts as hiragana.
    if (i + 1 >= name.size() || !lead(name[i])) return false;
    unsigned code = static_cast<unsigned char>(name[i]) * 256u + static_cast<unsigned char>(name[i + 1]);
    return code >= 0x82A0 && code <= 0x833E;
  };
  std::string out;
  bool afterKanji = false;
  size_t i = 0;
  while (i < name.size()) {
    // Single bytes, and a lead byte with no second byte, are copied through one byte at a time and
    // do not change the flag.
    if (!lead(name[i]) || i + 1 >= name.size()) {
      out += name[i++];
    } else if (!hira(i)) {
      out.append(name.substr(i, 2));
      afterKanji = true;
      i += 2;
    } else if (!afterKanji) {
      out.append(name.substr(i, 2));
      i += 2;
    } else {
      while (hira(i)) i += 2;
      afterKanji = false;
    }
  }
  // Falls back to the original name when nothing is left.
  return out.empty() ? std::string(name) : out;
}

}  // namespace

TEST(BuiltinCommands, CountsNamesAndIds) {
  auto cmds = BuiltinCommands();
  // 563 entries carry only 531 distinct ids, so 32 entries are aliases sharing an id with another
  // name.
  EXPECT_EQ(cmds.size(), 563u);
  EXPECT_EQ(NamedIds().size(), 531u);

  std::set<std::string_view> names;
  std::set<std::string> stored;
  for (const auto& c : cmds) {
    EXPECT_FALSE(c.name.empty());
    EXPECT_TRUE(names.insert(c.name).second) << "duplicate name id " << c.id;
    // Compares the normalised forms, because two different spellings can still collide once
    // okurigana is dropped.
    EXPECT_TRUE(stored.insert(DropOkurigana(c.name)).second) << "two names normalise alike, id " << c.id;
    EXPECT_TRUE(c.id >= 0 && c.id <= kLastHandlerId) << c.id;
    // Every non-empty pattern must contain at least one '?' item; ids 275 and 276 are the only
    // exceptions (275 is the bare へ pattern checked below).
    EXPECT_TRUE(c.pattern.empty() || c.pattern.find('?') != std::string_view::npos || c.id == 275 || c.id == 276)
        << "pattern without an item, id " << c.id;
  }
  // A system word under the name of a command would be refused or replaced.
  for (const auto& w : SystemWords()) EXPECT_EQ(stored.count(std::string(w.name)), 0u) << w.number;

  // The registry's order is fixed; its final entry is pinned here.
  EXPECT_EQ(cmds.back().name, "特殊フォルダ取得");
  EXPECT_EQ(cmds.back().pattern, "?の");
  EXPECT_EQ(cmds.back().id, 532);
}

TEST(BuiltinCommands, NamesPatternsAndAliases) {
  struct Case { std::string_view name, pattern; int id; } cases[] = {
      {"表示", "?と", 0},
      {"言う", "?と", 12},
      {"おわり", "", 2}, {"終わり", "", 2}, {"おわる", "", 2},
      {"ならば", "", 19}, {"違えば", "", 20}, {"でなければ", "", 20}, {"なら", "", 200},
      {"待つ", "?秒", 21},
      {"整数", "?", 31},
      {"読む", "?に,?を", 37}, {"開く", "?に,?を", 37},
      {"書く", "?を,?へ", 38}, {"保存", "?を,?へ", 38},
      {"何文字目", "?の中で,?が", 47}, {"POS", "?,?", 47},
      {"作業フォルダ", "?へ", 89}, {"作業ディレクトリ", "", 89},
      {"乗せ換える", "?を,?の上へ", 401}, {"乗せる", "?を,?へ", 401},
      {"ファイル合成", "?を, ?へ", 206},
      {"フォームの位置記録", "へ", 275},
      {"DLLを利用", "?の,?を,?の,?として", 390},
      {"CRC32取得", "?の", 545},
  };
  for (const auto& c : cases) {
    const BuiltinCommand* cmd = FindCommand(c.name);
    ASSERT_NE(cmd, nullptr) << c.id;
    EXPECT_EQ(cmd->pattern, c.pattern) << c.id;
    EXPECT_EQ(cmd->id, c.id);
  }
  // The literal holds CP932 bytes; the other forms of 言う reach id 12 only
  // through normalisation.
  EXPECT_EQ(FindCommand("\x8c\xbe\x82\xa4")->id, 12);
  // Conjugated and stem forms are not entries themselves; they reach the command only after
  // DropOkurigana makes them equal.
  EXPECT_EQ(FindCommand("言え"), nullptr);
  EXPECT_EQ(FindCommand("言"), nullptr);
  EXPECT_EQ(DropOkurigana("言う"), DropOkurigana("言え"));
}

TEST(HandlerTable, SlotsAgreeWithTheRegistry) {
  EXPECT_EQ(kHandlerSlotCount, 601);
  int slots = 0;
  // Probes from -1 up to kHandlerSlotCount inclusive, so the out-of-range ids -1 and 601 are
  // tested too; each true result adds 1.
  for (int id = -1; id <= kHandlerSlotCount; ++id) slots += HasHandlerSlot(id);
  EXPECT_EQ(slots, 541);
  EXPECT_EQ(kHandlerCount, 541);

  // Every handler slot is reached by a name, is an empty handler, or shares
  // a handler; nothing else.
  std::set<int> expected = NamedIds();
  for (int id : kNopHandlerIds) expected.insert(id);
  // A shared handler id must not have a name of its own, and the id it copies must be a named one.
  for (auto s : kSharedHandlerIds) {
    EXPECT_EQ(NamedIds().count(s.id), 0u);
    EXPECT_EQ(NamedIds().count(s.sameAs), 1u);
    expected.insert(s.id);
  }
  std::set<int> actual;
  // Only ids inside the table are gathered, so the equality below rules out any slot outside the
  // three sources.
  for (int id = 0; id < kHandlerSlotCount; ++id)
    if (HasHandlerSlot(id)) actual.insert(id);
  EXPECT_EQ(actual, expected);

  std::set<int> namedNops;
  for (int id : kNopHandlerIds)
    if (NamedIds().count(id)) namedNops.insert(id);
  // Only these three named ids are also empty handlers.
  EXPECT_EQ(namedNops, (std::set<int>{19, 20, 200}));
  EXPECT_TRUE(IsNopHandlerId(480));
  EXPECT_FALSE(IsNopHandlerId(12));

  // Ids with no slot, including both ends just outside the table.
  for (int id : {-1, 177, 289, 386, 387, 388, 546, 600, 601}) EXPECT_FALSE(HasHandlerSlot(id)) << id;
}

TEST(SystemWords, CountsNumbersAndHeldNodes) {
  auto words = SystemWords();
  ASSERT_EQ(words.size(), 137u);
  // 100 variables and 37 constants, except that 終了不可能 is assignable.
  auto constants = std::count_if(words.begin(), words.end(), [](const auto& w) { return w.constant; });
  // 37 constants less 終了不可能, which is assignable.
  EXPECT_EQ(constants, 36);
  EXPECT_FALSE(FindSystemWord("終了不可能")->constant);

  std::set<int> numbers;
  std::set<std::string_view> names;
  std::map<HeldWord, std::string_view> held;
  for (const auto& w : words) {
    EXPECT_TRUE(w.number >= 0 && w.number < kManagementNumberLimit) << w.number;
    EXPECT_TRUE(numbers.insert(w.number).second) << w.number;
    EXPECT_TRUE(names.insert(w.name).second) << w.number;
    EXPECT_TRUE(w.typeTag.empty() || w.typeTag == "s" || w.typeTag == "e") << w.number;
    if (w.held != HeldWord::None) {
      // Each held word belongs to exactly one system word.
      EXPECT_TRUE(held.emplace(w.held, w.name).second) << w.number;
    }
    if (w.computed != ComputedValue::None) {
      // A computed word gets its value at start-up, so it carries no literal value of its own.
      EXPECT_TRUE(w.initialValue.empty()) << w.number;
    }
    // systemColor is set (0 or more) exactly when the value is computed from a system colour.
    EXPECT_EQ(w.computed == ComputedValue::SystemColor, w.systemColor >= 0) << w.number;
  }
  EXPECT_EQ(*numbers.rbegin(), 136);
  EXPECT_EQ(kHeldWordCount, 43u);
  EXPECT_EQ(held.size(), kHeldWordCount);
  EXPECT_EQ(held[HeldWord::Sore], "それ");
  EXPECT_EQ(held[HeldWord::So], "そ");
  EXPECT_EQ(held[HeldWord::AndThen], "そして");
  EXPECT_EQ(held[HeldWord::PreventClose], "終了不可能");
  EXPECT_EQ(held[HeldWord::DdeText], "DDE文字列");
}

TEST(SystemWords, LiteralInitialValues) {
  struct Case { std::string_view name, value, tag; bool constant; } cases[] = {
      {"それ", "", "", false},
      {"そ", "", "", false},
      {"回数", "0", "e", true},
      {"エラーメッセージ", "", "s", true},
      {"エラー行", "", "e", true},
      {"タブ文字の個数", "8", "e", false},
      {"改行", "\r\n", "s", false},
      {"赤色", "#FF0000", "s", false},
      {"文字書体", "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", "s", false},  // ＭＳ ゴシック
      {"HKEY_USERS", "3", "e", true},
      {"ぴのたるバージョン", kPinotaruVersion, "s", false},
  };
  for (const auto& c : cases) {
    const SystemWordDef* w = FindSystemWord(c.name);
    ASSERT_NE(w, nullptr) << c.value;
    EXPECT_EQ(w->initialValue, c.value) << c.value;
    EXPECT_EQ(w->typeTag, c.tag) << c.value;
    EXPECT_EQ(w->constant, c.constant) << c.value;
  }
  // Full-width marks and half-width katakana (single bytes) survive the
  // compile to CP932: 56 bytes, ending in ｡｣､･ｰﾞﾟ.
  std::string_view kinsoku = FindSystemWord("禁則処理の行頭禁止文字")->initialValue;
  EXPECT_EQ(kinsoku.size(), 56u);
  EXPECT_EQ(kinsoku.substr(48), "\x7d\xa1\xa3\xa4\xa5\xb0\xde\xdf");
}

TEST(SystemWords, ComputedInitialValues) {
  FixedPlatformValues platform;
  // A folder without a trailing separator gets one appended: "/fonts" becomes "/fonts/".
  platform.folders[static_cast<size_t>(SpecialFolder::Fonts)] = "/fonts";  // no trailing separator
  // An empty folder still ends in a separator and comes out as "/".
  platform.folders[static_cast<size_t>(SpecialFolder::Recent)] = "";       // unknown to the system
  platform.runtimeFolder = "/opt/p";

  struct Case { std::string_view name, value; } cases[] = {
      {"選択色", "6956042"},           // RGB(10,36,106), red in the low byte
      {"ウィンドウ色", "13160660"},    // RGB(212,208,200)
      {"デスクトップの幅", "1024"},
      {"デスクトップの高さ", "768"},
      {"OS", "Linux"},
      {"ランタイムのパス", "/opt/p/"},
      {"デスクトップのパス", "/home/user/Desktop/"},
      {"マイドキュメント", "/home/user/Documents/"},
      {"フォントパス", "/fonts/"},
      {"最近使ったファイルのパス", "/"},
      {"コマンドライン引数", "a.pnt\r\n-x"},
      {"母艦のパス", "/work/"},
      {"赤色", "#FF0000"},
  };
  for (const auto& c : cases) {
    const SystemWordDef* w = FindSystemWord(c.name);
    ASSERT_NE(w, nullptr) << c.value;
    // The last two arguments come back unchanged as the values of コマンドライン引数 and 母艦のパス.
    EXPECT_EQ(SystemWordInitialValue(*w, platform, "a.pnt\r\n-x", "/work/"), c.value) << c.value;
  }
  // Indices outside the colour table, below and above it, give 0.
  EXPECT_EQ(platform.SystemColor(-1), 0u);
  EXPECT_EQ(platform.SystemColor(31), 0u);
}
