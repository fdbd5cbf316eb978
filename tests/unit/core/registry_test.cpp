/*
 * Checks builtin word registration. RegistryTest points a TfrmPino at FixedPlatformValues with a
 * fixed command line and file name, then calls RegisterBuiltinWords. Each test then inspects the
 * word table, the held words, the handler table or the part list that registration filled. Other
 * tests drive the lower-level pieces directly: the stored-name index, handler registration areas,
 * management numbers, RegisterCommand, RegisterSystemVariable and a repeated StartProgram. The
 * platform and file name are set before registration so that registration reads the platform
 * values and the paths from them.
 */
#include "core/registry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "core/commands/dialog_commands.h"
#include "core/errors.h"
#include "core/source_conv.h"

using namespace pino;

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first entry is the runtime, whose folder becomes ランタイムのパス. The script path after the
    // option feeds the path words.
    values.commandLine = {"/opt/pinotaru/pinotaru", "-debug", "/home/user/prog/script.pnt", "arg1", "引数2"};
    pino.platform = &values;
    pino.base.fileName = "/home/user/prog/script.pnt";
    pino.RegisterBuiltinWords();
  }
  PHashNode Find(std::string_view name) { return pino.base.words.Find(name, true); }

  FixedPlatformValues values;
  TfrmPino pino;
};

TEST_F(RegistryTest, EveryCommandNameAndIdIsRegistered) {
  int names = 0;
  std::set<int> ids;
  // Only command words are counted, and every one must be reserved.
  pino.base.words.Global().ForEach([&](const PHashNode& node) {
    if (node->kind != kWordCommand) return;
    ++names;
    ids.insert(node->id);
    EXPECT_TRUE(node->reserved) << node->name;
  });
  // Aliases share ids; no two listed names land on one word.
  EXPECT_EQ(names, 563);
  // 563 names over 531 ids means 32 names reuse another name's id.
  EXPECT_EQ(ids.size(), 531u);
}

TEST_F(RegistryTest, NamesThatNormaliseAlikeAreAliases) {
  std::map<std::string, int> byNormalised;
  for (const BuiltinCommand& command : BuiltinCommands()) {
    // emplace keeps the first id seen for a normalised name, so every later name with that normal
    // form must carry the same id.
    auto [it, inserted] = byNormalised.emplace(NormalizeWordName(command.name), command.id);
    if (!inserted) {
      EXPECT_EQ(it->second, command.id) << command.name;
    }
  }
}

// The command index made by the compiler agrees with the word table's
// normalisation, and finds nothing else.
TEST(RegistryCommandIndexTest, StoredNamesAreTheNormalisedNames) {
  const auto commands = BuiltinCommands();
  for (size_t i = 0; i < commands.size(); ++i) {
    const std::string stored = NormalizeWordName(commands[i].name);
    EXPECT_EQ(BuiltinCommandStoredName(i), stored) << commands[i].name;
    // IsNormal is true exactly when normalising the stored name again leaves it unchanged. The
    // late-commands test relies on at least one entry where it does not.
    EXPECT_EQ(BuiltinCommandStoredNameIsNormal(i), NormalizeWordName(stored) == stored) << commands[i].name;
    EXPECT_EQ(FindBuiltinCommand(stored), static_cast<int>(i)) << commands[i].name;
  }
  // The index holds only stored normalised names, so a written form such as 言う, words that are no
  // command, and the empty string all give -1.
  for (const char* name : {"", "言う", "それ", "表\\", "ソ", "k", "特殊フォルダ取得する", "\x82"})
    EXPECT_EQ(FindBuiltinCommand(name), -1) << name;
  // One past the last index yields an empty string rather than failing.
  EXPECT_EQ(BuiltinCommandStoredName(commands.size()), "");
}

// Commands are made when first named; what a script sees does not depend
// on which were made: a variable copied over a command is listed where the
// command was registered, among the system words as before.
TEST_F(RegistryTest, CommandsMadeLateKeepTheirPlaces) {
  TfrmPino eager;
  eager.platform = &values;
  eager.base.fileName = pino.base.fileName;
  // A table that is not empty takes every command at once.
  eager.base.words.Add(THashNode::CreateVariable("先", false, 0, ""));
  eager.RegisterBuiltinWords();
  eager.base.words.Delete("先", false);
  for (TfrmPino* frm : {&pino, &eager}) {
    PHashNode word = frm->base.words.Find("表示", true);
    ASSERT_TRUE(word);
    // Overwrites the 表示 command node in place with the contents of the 改行 variable. Both frames
    // must then refuse 書 alike, whether or not its command had been made yet.
    word->Assign(*frm->base.words.Find("改行", false));
    EXPECT_THROW(frm->base.words.Add(THashNode::CreateVariable("書", false, 0, "")), EPino);
    // A stored name another name normalises to (文字コードをEUCに変換).
    size_t odd = 0;
    while (BuiltinCommandStoredNameIsNormal(odd)) ++odd;
    EXPECT_TRUE(frm->base.words.HasNormalizedName(NormalizeWordName(BuiltinCommandStoredName(odd))));
  }
  const auto names = [](TfrmPino& frm) {
    std::vector<std::string> out;
    // Listing every global word as name/value in iteration order compares both order and contents.
    // The overwritten word must therefore sit at the same place in both frames.
    frm.base.words.Global().ForEach([&](const PHashNode& node) { out.push_back(node->name + "/" + node->GetValue()); });
    return out;
  };
  EXPECT_EQ(names(pino), names(eager));
  EXPECT_EQ(pino.base.words.Global().Count(), eager.base.words.Global().Count());
}

TEST_F(RegistryTest, InflectedFormsFindTheCommand) {
  for (const char* name : {"言う", "言え", "言"}) {
    PHashNode node = Find(name);
    ASSERT_TRUE(node) << name;
    // Id 12 with pattern ?と is the command whose handler is CmdSay.
    EXPECT_EQ(node->id, 12);
    EXPECT_EQ(node->pattern, "?と");
    EXPECT_EQ(node->kind, kWordCommand);
  }
  // System words are stored as written.
  PHashNode tab = pino.base.words.Find("タブ文字の個数", false);
  ASSERT_TRUE(tab);
  // Found by exact name, this is a plain, non-reserved variable tagged e. StartProgram sets it
  // back to 8.
  EXPECT_EQ(tab->Text(), "8");
  EXPECT_EQ(tab->typeTag, "e");
  EXPECT_FALSE(tab->reserved);
}

TEST_F(RegistryTest, HeldAndBranchWordsAreTheTableNodes) {
  for (size_t i = 0; i < kHeldWordCount; ++i) EXPECT_TRUE(pino.base.heldWords[i]) << "held word " << i;
  EXPECT_EQ(pino.base.Held(HeldWord::Sore), Find("それ"));
  EXPECT_EQ(pino.base.Held(HeldWord::So)->id, -1);
  EXPECT_EQ(pino.base.Held(HeldWord::ErrorLine)->id, -1);
  EXPECT_TRUE(pino.base.Held(HeldWord::ErrorLine)->reserved);
  EXPECT_EQ(pino.base.ifWord, Find("もし"));
  EXPECT_EQ(pino.base.thenWord, Find("ならば"));
  EXPECT_EQ(pino.base.thenShortWord, Find("なら"));
  EXPECT_EQ(pino.base.elseWord, Find("違えば"));
  EXPECT_EQ(pino.base.elseAltWord, Find("でなければ"));
  EXPECT_EQ(pino.base.elseAltWord->id, 20);
}

TEST_F(RegistryTest, ValuesFromThePlatformAndTheCommandLine) {
  // 6956042 is 0x6A240A: red 10 in the low byte, 36 in the middle, 106 in the high byte.
  EXPECT_EQ(Find("選択色")->Text(), "6956042");  // RGB(10,36,106), blue in the high byte
  EXPECT_EQ(Find("赤色")->Text(), "#FF0000");
  EXPECT_EQ(Find("デスクトップの幅")->Text(), "1024");
  EXPECT_EQ(Find("マイドキュメントのパス")->Text(), "/home/user/Documents/");
  // The started file is the script, not the option before it.
  EXPECT_EQ(Find("コマンドライン引数")->Text(), "/home/user/prog/script.pnt\r\narg1\r\n引数2");
  // The script's folder, with its trailing separator, becomes both 母艦のパス and baseFolder.
  EXPECT_EQ(Find("母艦のパス")->Text(), "/home/user/prog/");
  EXPECT_EQ(pino.base.baseFolder, "/home/user/prog/");
  EXPECT_EQ(pino.base.programPath, "/home/user/prog/script.pnt");
  EXPECT_EQ(Find("ランタイムのパス")->Text(), "/opt/pinotaru/");
}

TEST_F(RegistryTest, MainWindowPartWord) {
  PHashNode word = Find("母艦");
  ASSERT_TRUE(word);
  EXPECT_EQ(word->kind, kWordPart);
  EXPECT_EQ(word->typeTag, "メインフォーム");
  ASSERT_TRUE(word->part);
  EXPECT_EQ(word->part->kind, 7);
  // The main-window part is the first item of the part list and the very object the word points
  // to.
  EXPECT_EQ(pino.base.parts.GetItem(0), word->part);
}

TEST_F(RegistryTest, HandlerSlots) {
  const HandlerTable& t = pino.handlers;
  // Handler slots are indexed by command id.
  EXPECT_EQ(t.Get(12), &CmdSay);
  // The empty handlers are there and do nothing.
  for (int id : kNopHandlerIds) {
    ASSERT_NE(t.Get(id), nullptr) << id;
    // Each empty handler must run on the frame without raising.
    t.Get(id)(pino);
  }
  // Ids with no handler read as nullptr.
  for (int id : {177, 289, 546, 600}) EXPECT_EQ(t.Get(id), nullptr) << id;
  // These pairs of ids share one handler function.
  EXPECT_EQ(t.Get(202), t.Get(37));
  EXPECT_EQ(t.Get(203), t.Get(38));
}

void TestHandler(TfrmPino&) {}
void RegisterTestArea(HandlerTable& table) { table.Set(0, TestHandler); }

TEST(RegistryAreasTest, AreasAboveTheCoreAddTheirHandlers) {
  // Adding the area twice is accepted. InitCommandHandlers applies the added areas alongside the
  // core handlers, so id 0 gets TestHandler while id 12 keeps CmdSay.
  AddHandlerRegistration(RegisterTestArea);
  AddHandlerRegistration(RegisterTestArea);
  HandlerTable table;
  InitCommandHandlers(table);
  EXPECT_EQ(table.Get(0), &TestHandler);
  EXPECT_EQ(table.Get(12), &CmdSay);
}

TEST(RegistryFailuresTest, ManagementNumbers) {
  TManagementNumbers numbers;
  // A number from 0 to 255 belongs to one name until Clear.
  numbers.Mark("甲", 5);
  numbers.Mark("乙", 255);
  try {
    numbers.Mark("丙", 5);
    FAIL() << "a second use of a number must fail";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "丙は既に使われている管理番号5が指定されてます。");
  }
  // 256 and -1 fall outside that range and raise std::out_of_range, not the runtime_error of a
  // reused number.
  EXPECT_THROW(numbers.Mark("丁", 256), std::out_of_range);
  EXPECT_THROW(numbers.Mark("丁", -1), std::out_of_range);
  numbers.Clear();
  EXPECT_NO_THROW(numbers.Mark("丙", 5));
}

TEST(RegistryFailuresTest, CommandsCannotBeReplaced) {
  THashPn words;
  RegisterCommand(words, "言う", "?と", 12);
  // 言え normalises like 言う, so registering it raises EPino and the first command keeps id 12. A
  // system variable under 言 is refused the same way.
  EXPECT_THROW(RegisterCommand(words, "言え", "", 99), EPino);
  TManagementNumbers numbers;
  EXPECT_THROW(RegisterSystemVariable(words, numbers, "言", "x", "s", 0), EPino);
  EXPECT_EQ(words.Find("言う", true)->id, 12);
}

TEST(RegistryRestartTest, EachStartRegistersAfresh) {
  TfrmPino pino;
  pino.base.source = MakeProgText("");
  // The argument is ignored; registration goes through the frame that owns this base.
  auto reg = [&](TPinoBase&) { pino.RegisterBuiltinWords(); };
  StartProgram(pino.base, reg);
  // Changes a registered value between starts. The second start clears and registers again, so the
  // value returns to 8 and only one main-window part exists.
  pino.base.Held(HeldWord::TabWidth)->SetValue("4");
  StartProgram(pino.base, reg);
  EXPECT_EQ(pino.base.Held(HeldWord::TabWidth)->Text(), "8");
  EXPECT_EQ(pino.base.parts.Count(), 1);
  EXPECT_EQ(pino.base.words.Find("母艦", false)->part, pino.base.parts.GetItem(0));
}

}  // namespace
