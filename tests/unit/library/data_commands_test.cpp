// The table, array, arithmetic and date commands run in-process, so that the
// sanitizer builds see them: a few results, and every command called with
// odd arguments (empty, negative, out of range, Shift_JIS text whose second
// bytes are "\" or "`", CSV quotes) fails cleanly or works, never crashes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/builtin_words.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "library/commands.h"

namespace pino {
namespace {

class DataCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      AddHandlerRegistration(RegisterTableCommands);
      AddHandlerRegistration(RegisterArrayCommands);
      AddHandlerRegistration(RegisterMathCommands);
      AddHandlerRegistration(RegisterDateCommands);
      registered = true;
    }
    frm.platform = &values;
    frm.dialogs = &dialogs;
    frm.RegisterBuiltinWords();
    frm.base.fileName = "t.pnt";
    frm.base.errorMode = 0;  // errors are ignored: the run goes on
  }

  // Runs one statement; それ afterwards (X for an assignment to X).
  std::string Run(const std::string& statement) {
    std::string source = statement + "\r\n";
    PreprocessSource(frm.base, source);
    frm.base.pc = ProgPos(MakeProgText(source), 0);
    frm.RunProgram();
    if (statement.starts_with("X=")) return frm.base.words.Global().GetValue("X", false);
    return frm.Sore().GetValue();
  }

  std::string ErrorMessage() { return frm.base.words.Global().GetValue("エラーメッセージ", false); }

  FixedPlatformValues values;
  ScriptedDialogHost dialogs;
  TfrmPino frm;
};

TEST_F(DataCommands, Results) {
  struct Case {
    const char* statement;
    const char* sore;
  } cases[] = {
      {"X=MOD(-2147483647,-1)", "0"},
      {"X=SHL(-1,31)", "-2147483648"},
      {"X=HEX(-2147483648)", "80000000"},
      {"X=INT(-2E18)", "-2000000000000000000"},
      {"「表,ソ{改行}ソ,表」の0列目から「ソ」を表検索", "1"},
      {"「a{改行}b」の2行目へ「c」を行挿入", "a\r\nb\r\nc\r\n"},
      {"『\"x,y\",1』&改行&「z,2」を逆にする", "z,2\r\n\"x,y\",1\r\n"},
      {"「表{改行}ソ{改行}表」の配列合計値", "0"},
      {"「1989/01/07」を和暦に変換", "昭和64年1月7日"},
  };
  for (const auto& c : cases) {
    frm.Sore().SetValue("");
    EXPECT_EQ(Run(c.statement), c.sore) << c.statement;
  }
  Run("X=MOD(-2147483647-1,-1)");
  EXPECT_NE(ErrorMessage().find("整数オーバーフロー"), std::string::npos);
}

// The call of a command with its pattern's particles, one argument per item.
std::string CallText(const BuiltinCommand& command, const std::vector<std::string>& args) {
  std::vector<std::string> items;
  std::string_view pattern = command.pattern;
  while (!pattern.empty()) {
    const size_t comma = pattern.find(',');
    items.emplace_back(pattern.substr(0, comma));
    pattern = comma == std::string_view::npos ? std::string_view() : pattern.substr(comma + 1);
  }
  if (items.empty()) return std::string(command.name);
  std::string out;
  bool bare = false;
  for (const std::string& item : items) bare = bare || item == "?";
  if (bare) {
    out = std::string(command.name) + "(";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + args[i % args.size()];
    return out + ")";
  }
  for (size_t i = 0; i < items.size(); ++i) out += args[i % args.size()] + items[i].substr(1);
  return out + std::string(command.name);
}

TEST_F(DataCommands, OddArgumentsNeverCrash) {
  const std::set<int> ids = {
      11,  17,  31,  32,  33,  34,  35,  52,  53,  54,  77,  78,  79,  82,  83,  84,  85,  86,  93,  94,
      95,  96,  97,  98,  105, 106, 107, 108, 142, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156,
      157, 158, 159, 179, 180, 196, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229,
      237, 238, 239, 240, 280, 281, 282, 283, 298, 302, 303, 304, 305, 311, 317, 330, 340, 341, 342, 343,
      344, 345, 346, 349, 350, 351, 376, 377, 389, 391, 392, 394, 395, 397, 500, 501, 502, 514, 522};
  const std::vector<std::string> odd = {
      "「」",         "-1",           "0",          "3",          "「1E300」",  "「-1E300」",      "「1.5」",
      "「.」",        "「表ソ\\\\」",   "「チ`形」",  "『\"a,\"\"b\"』", "「*?[」", "「a{改行}{改行}b,」", "「9999/12/31 23:59:59」",
      "「0001/01/01」", "「-2147483648」", "「+1:2:3」", "「-99999/0/0」",
  };
  int worked = 0, failed = 0;
  for (const BuiltinCommand& command : BuiltinCommands()) {
    if (!ids.count(command.id)) continue;
    for (size_t start = 0; start < odd.size(); ++start) {
      std::vector<std::string> args;
      for (size_t k = 0; k < 4; ++k) args.push_back(odd[(start + k * 5) % odd.size()]);
      Run("X=" + CallText(command, args));
      frm.base.Held(HeldWord::ErrorMessage)->SetValue("");
      Run(CallText(command, args));
      ErrorMessage().empty() ? ++worked : ++failed;
    }
  }
  EXPECT_FALSE(frm.stoppedByError);
  // The sweep reached the commands: some calls work, some fail cleanly.
  EXPECT_GT(worked, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace pino
