/*
 * Tests the dialog commands by running short scripts through a TfrmPino connected to a
 * ScriptedDialogHost and a MemoryClipboard, then reading the request each dialog received and the
 * value and type tag that the answer leaves in それ. Each Run builds a fresh host, queues the
 * prepared answers, loads the script, starts it with the built-in words registered, runs it, and
 * fails on any error dialog or error stop. Other tests cover SayText's cutting and tab expansion,
 * the helpers other commands call, with and without a host, and the console host, which reads
 * answers from a temporary file and writes its prompts to another.
 */
#include "core/commands/dialog_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/clipboard.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "core/startup.h"
#include "platform/text.h"

using namespace pino;

namespace {

using Lines = std::vector<std::string>;

// SayText keeps at most 4095 bytes and appends "..." when it cuts; its second argument is the tab
// width.
TEST(SayTextTest, LongTextsAreCutOnACharacterBoundary) {
  // Exactly 4095 bytes is not cut and gets no dots.
  EXPECT_EQ(SayText(std::string(4095, 'a'), 8), std::string(4095, 'a'));
  EXPECT_EQ(SayText(std::string(5000, 'a'), 8), std::string(4095, 'a') + "...");
  // 2048 double-byte characters are 4096 bytes: the one that would straddle
  // byte 4095 is left out whole.
  std::string wide;
  // 2048 double-byte characters make 4096 bytes.
  for (int i = 0; i < 2048; ++i) wide += "\x82\xA0";
  const std::string shown = SayText(wide, 8);
  // 2047 whole characters are 4094 bytes; the 2048th would end at byte 4096, so it is dropped and
  // the three dots follow.
  EXPECT_EQ(shown.size(), 4094u + 3u);
  EXPECT_EQ(shown.substr(4092), "\x82\xA0...");
  // "a" then 2048 of them: the cut lands exactly on a boundary.
  EXPECT_EQ(SayText("a" + wide, 8).size(), 4095u + 3u);
}

TEST(SayTextTest, TabsAndLineBreaks) {
  // With width 4, the tab after "a" (column 1) pads to column 4 with three spaces, and a lone \n
  // becomes \r\n.
  EXPECT_EQ(SayText("a\tb\nc", 4), "a   b\r\nc");
  EXPECT_EQ(SayText("a\n\nb", 4), "a\r\n\r\nb");
}

// A confirmed answer; index -1 means no list item was picked.
DialogAnswer Ok(std::string text, int index = -1) {
  DialogAnswer a;
  a.cancelled = false;
  a.button = DialogButton::Ok;
  a.text = std::move(text);
  a.index = index;
  return a;
}

DialogAnswer Button(DialogButton button) {
  DialogAnswer a;
  a.cancelled = false;
  a.button = button;
  return a;
}

// Default-constructed answer, queued wherever a test wants the dialog closed without a choice.
const DialogAnswer kCancel{};

// Runs script text with the scripted dialog host and an in-memory
// clipboard; each run starts a fresh program.
class DialogScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pino.dialogs = &host;
    pino.clipboard = &clipboard;
  }

  // Runs the script; the requests it made are in host.Log().
  void Run(const std::string& script) {
    // A new host each run, so Log() holds only this run's requests; answers is cleared so they are
    // not queued again next run.
    host = ScriptedDialogHost();
    for (const DialogAnswer& a : answers) host.QueueAnswer(a);
    answers.clear();
    // Reset so an error stop from an earlier run cannot carry over into this one.
    pino.stoppedByError = false;
    pino.base.source = MakeProgText(ScriptTextFromBytes(script));
    // The built-in words are registered inside StartProgram's callback, before pc is placed at the
    // start of the source.
    StartProgram(pino.base, [this](TPinoBase&) { pino.RegisterBuiltinWords(); });
    pino.base.pc = ProgPos(pino.base.source, 0);
    pino.RunProgram();
    for (const DialogRequest& r : host.Log())
      ASSERT_NE(r.kind, DialogKind::Error) << platform::Cp932ToUtf8(r.message);
    ASSERT_FALSE(pino.stoppedByError);
  }
  // Runs the script answering its one dialog with `answer`; the request.
  DialogRequest RunAnswering(const std::string& script, const DialogAnswer& answer) {
    answers = {answer};
    Run(script);
    EXPECT_EQ(host.Log().size(), 1u);
    return host.Log().empty() ? DialogRequest{} : host.Log().back();
  }
  std::string Value(const std::string& name) {
    PHashNode node = pino.base.words.Find(name, false);
    return node ? node->GetValue() : "<none>";
  }
  std::string Tag(const std::string& name) {
    PHashNode node = pino.base.words.Find(name, false);
    return node ? node->typeTag : "<none>";
  }
  std::string Sore() { return pino.Sore().GetValue(); }
  std::string SoreTag() { return pino.Sore().typeTag; }

  TfrmPino pino;
  ScriptedDialogHost host;
  MemoryClipboard clipboard;
  std::vector<DialogAnswer> answers;
};

TEST_F(DialogScriptTest, AskTagsTheAnswerByItsFirstCharacter) {
  struct Case {
    std::string answer, tag;
  } cases[] = {{"123", "e"}, {"abc", "s"}, {"$1F", "e"}, {"-5", "s"}, {"　全角", "s"}};
  for (const Case& c : cases) {
    // The initial value and IME state 2 are passed on in the request as initialText and Hiragana.
    const DialogRequest r = RunAnswering("ダイアログ初期値は「初め」\nダイアログIMEの状態は2\n「名前は？」と尋ねる。\n", Ok(c.answer));
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(r.kind, DialogKind::Input);
    EXPECT_EQ(r.message, "名前は？");
    EXPECT_EQ(r.caption, pino.appTitle);
    EXPECT_EQ(r.initialText, "初め");
    EXPECT_EQ(r.ime, ImeMode::Hiragana);
    EXPECT_EQ(Sore(), c.answer);
    EXPECT_EQ(SoreTag(), c.tag);
  }
  // An empty answer keeps the tag それ had.
  RunAnswering("それは5\n「？」と尋ねる。\n", Ok(""));
  EXPECT_EQ(Sore(), "");
  EXPECT_EQ(SoreTag(), "e");
}

TEST_F(DialogScriptTest, AskWithoutArgumentAndCancelled) {
  // "x" is not an integer, so the IME state falls back to Closed.
  const DialogRequest r = RunAnswering("ダイアログIMEの状態は「x」\n尋ねる。\n", kCancel);
  EXPECT_EQ(r.message, "入力してください。");
  EXPECT_EQ(r.ime, ImeMode::Closed);  // no integer: closed
  EXPECT_EQ(Sore(), "");               // the default cancel value

  // The cancel value is a copy of the word: value and tag.
  for (const char* value : {"「キャンセル」", "-1", "7"}) {
    // After the last case the cancel value 7 has been copied with its "e" tag.
    RunAnswering(std::string("ダイアログキャンセルの値は") + value + "\n尋ねる。\n", kCancel);
    SCOPED_TRACE(value);
    EXPECT_EQ(Sore(), Value("ダイアログキャンセルの値"));
    EXPECT_EQ(SoreTag(), Tag("ダイアログキャンセルの値"));
  }
  EXPECT_EQ(Sore(), "7");
  EXPECT_EQ(SoreTag(), "e");
}

TEST_F(DialogScriptTest, TwoAndThreeWayQuestions) {
  struct Case {
    const char* command;
    DialogKind kind;
    DialogAnswer answer;
    std::string result;
  } cases[] = {
      {"二択", DialogKind::YesNo, Button(DialogButton::Yes), "1"},
      {"二択", DialogKind::YesNo, Button(DialogButton::No), "0"},
      {"二択", DialogKind::YesNo, kCancel, "0"},
      {"三択", DialogKind::YesNoCancel, Button(DialogButton::Yes), "1"},
      {"三択", DialogKind::YesNoCancel, Button(DialogButton::No), "0"},
      {"三択", DialogKind::YesNoCancel, kCancel, "2"},
  };
  // A closed two-way question gives 0, like No; a closed three-way question gives 2.
  for (const Case& c : cases) {
    const DialogRequest r = RunAnswering(std::string("「続けますか」と") + c.command + "。\n", c.answer);
    SCOPED_TRACE(std::string(c.command) + " -> " + c.result);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.message, "続けますか");
    EXPECT_EQ(Sore(), c.result);
    EXPECT_EQ(SoreTag(), "e");
  }
}

TEST_F(DialogScriptTest, ListDialogs) {
  DialogRequest r = RunAnswering(
      "ダイアログ初期値は「白」\nダイアログIMEの状態は3\n「好きな色は？」が「赤｜青|緑」の、どれか尋ねる。\n", Ok("紫"));
  EXPECT_EQ(r.kind, DialogKind::ListEditable);
  EXPECT_EQ(r.message, "好きな色は？");
  EXPECT_EQ(r.items, (Lines{"赤", "青", "緑"}));
  EXPECT_EQ(r.initialText, "白");
  EXPECT_EQ(r.ime, ImeMode::Katakana);
  EXPECT_EQ(Sore(), "紫");

  // Only the value is written; the answer field follows the chosen item.
  r = RunAnswering("「色」を「赤|青」のリストから選択。\n", Ok("青", 1));
  EXPECT_EQ(r.kind, DialogKind::ListSelect);
  EXPECT_EQ(r.items, (Lines{"赤", "青"}));
  EXPECT_EQ(Sore(), "青");

  RunAnswering("ダイアログキャンセルの値は「なし」\n「色」を「赤|青」のリストから選択。\n", kCancel);
  EXPECT_EQ(Sore(), "なし");
}

TEST_F(DialogScriptTest, ButtonChoices) {
  // Button choices are one per line, and a trailing line break adds no empty button.
  DialogRequest r = RunAnswering("「どれ？」を「はい」&改行&「いいえ」&改行&「やめる」&改行のボタンで選択。\n",
                                 Ok("いいえ", 1));
  EXPECT_EQ(r.kind, DialogKind::Buttons);
  EXPECT_EQ(r.message, "どれ？");
  EXPECT_EQ(r.items, (Lines{"はい", "いいえ", "やめる"}));
  EXPECT_EQ(Sore(), "いいえ");
  EXPECT_EQ(SoreTag(), "s");

  // Cancelled: the cancel value's text, tagged as text.
  RunAnswering("ダイアログキャンセルの値は0\n「どれ？」を「A」&改行&「B」のボタンで選択。\n", kCancel);
  EXPECT_EQ(Sore(), "0");
  EXPECT_EQ(SoreTag(), "s");

  // Sixty choices give fifty buttons.
  RunAnswering("選択肢は「」\n60回、選択肢は選択肢&回数&改行\n「多い」を選択肢のボタンで選択。\n", Ok("50", 49));
  ASSERT_EQ(host.Log().back().items.size(), kMaxSelectButtons);
  EXPECT_EQ(host.Log().back().items.front(), "1");
  EXPECT_EQ(host.Log().back().items.back(), "50");
}

TEST_F(DialogScriptTest, ButtonsWithoutChoicesShowTheMessageOnce) {
  // The message is evaluated once: 「1+2」 stays the text 1+2.
  const DialogRequest r = RunAnswering("それは「前」\n「1+2」を「」のボタンで選択。\n", Ok(""));
  EXPECT_EQ(r.kind, DialogKind::Message);
  EXPECT_EQ(r.message, "1+2");
  EXPECT_EQ(Sore(), "");
  EXPECT_EQ(SoreTag(), "s");
  // A choice that is only a blank also counts as none, and the tab is shown as two spaces, as 言う
  // expands it.
  RunAnswering("「ただの\tお知らせ」を「 」&改行のボタンで選択。\n", Ok(""));
  EXPECT_EQ(host.Log().back().kind, DialogKind::Message);
  EXPECT_EQ(host.Log().back().message, "ただの  お知らせ");  // as 言う shows it
}

TEST_F(DialogScriptTest, MemoAndKeyValueList) {
  DialogRequest r = RunAnswering("ダイアログIMEの状態は1\n「初め」のメモ記入。\n", Ok("一行目\r\n二行目"));
  EXPECT_EQ(r.kind, DialogKind::Memo);
  EXPECT_EQ(r.initialText, "初め");
  EXPECT_EQ(r.ime, ImeMode::Open);
  EXPECT_EQ(Sore(), "一行目\r\n二行目");
  EXPECT_EQ(SoreTag(), "s");
  // A cancelled memo returns the cancel value as text, so 1 is tagged "s" here.
  RunAnswering("ダイアログキャンセルの値は1\n「12」のメモ記入。\n", kCancel);
  EXPECT_EQ(Sore(), "1");
  EXPECT_EQ(SoreTag(), "s");

  // "色=?(赤|青)青" describes a row with a pick list of 赤 and 青 and the default value 青.
  r = RunAnswering("「色=?(赤|青)青」&改行&「名前=太郎」を項目記入。\n", Ok("色=赤\r\n名前=花子"));
  EXPECT_EQ(r.kind, DialogKind::KeyValueList);
  const std::vector<InputListRow> rows = ParseInputListItems(r.initialText);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].pickList, (Lines{"赤", "青"}));
  EXPECT_EQ(rows[0].value, "青");
  EXPECT_EQ(Sore(), "色=赤\r\n名前=花子");
  EXPECT_EQ(SoreTag(), "s");
  RunAnswering("ダイアログキャンセルの値は「取消」\n「a=1」を項目記入。\n", kCancel);
  EXPECT_EQ(Sore(), "取消");
}

TEST_F(DialogScriptTest, ColourAndFontChoosers) {
  struct Case {
    const char* script;
    DialogKind kind;
    DialogAnswer answer;
    std::string result, tag;
  } cases[] = {
      {"色選択。\n", DialogKind::Color, Ok("16711680"), "16711680", "e"},
      {"色選択。\n", DialogKind::Color, Ok("#FF8000"), "33023", "e"},  // a typed colour text
      {"色選択。\n", DialogKind::Color, kCancel, "x", "s"},
      {"色選択。\n", DialogKind::Color, Ok(""), "x", "s"},  // nothing chosen
      {"フォント選択。\n", DialogKind::Font, Ok("ＭＳ 明朝||12"), "ＭＳ 明朝||12", "s"},
      {"フォント選択。\n", DialogKind::Font, kCancel, "x", "s"},
  };
  for (const Case& c : cases) {
    const DialogRequest r = RunAnswering(std::string("ダイアログキャンセルの値は「x」\n") + c.script, c.answer);
    SCOPED_TRACE(platform::Cp932ToUtf8(c.script) + " " + c.result);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(Sore(), c.result);
    EXPECT_EQ(SoreTag(), c.tag);
  }
}

TEST_F(DialogScriptTest, FileChoosers) {
  const std::string cwd = platform::Utf8ToCp932(std::filesystem::current_path().string());
  // ".txt" expands to a named filter plus an all-files entry, and the start directory is the
  // current directory in CP932.
  DialogRequest r = RunAnswering("ダイアログ初期値は「a.txt」\n「.txt」の読込ファイル選択。\n",
                                 Ok(" /d/a.txt\r\n/d/b.txt\r\n"));
  EXPECT_EQ(r.kind, DialogKind::OpenFile);
  EXPECT_EQ(r.filter, "txt 形式(*.txt)|*.txt|全て(*.*)|*.*");
  EXPECT_EQ(r.directory, cwd);
  EXPECT_EQ(r.initialText, "a.txt");
  // The leading blank and the trailing line break of the answer are trimmed; the inner line break
  // between files stays.
  EXPECT_EQ(Sore(), "/d/a.txt\r\n/d/b.txt");
  EXPECT_EQ(SoreTag(), "s");

  r = RunAnswering("「画像|*.bmp」の書込ファイル選択。\n", Ok("/d/絵.bmp"));
  EXPECT_EQ(r.kind, DialogKind::SaveFile);
  EXPECT_EQ(r.filter, "画像|*.bmp");
  // The default extension is taken from the filter's pattern.
  EXPECT_EQ(DefaultExtOfFilter(r.filter), "bmp");
  EXPECT_EQ(r.initialText, "");
  EXPECT_EQ(Sore(), "/d/絵.bmp");

  RunAnswering("ダイアログキャンセルの値は「無」\n「txt」の書込ファイル選択。\n", kCancel);
  EXPECT_EQ(Sore(), "無");
}

TEST_F(DialogScriptTest, FolderChoosersEndWithASeparator) {
  const std::string cwd = platform::Utf8ToCp932(std::filesystem::current_path().string());
  struct Case {
    std::string answer, result;
  } cases[] = {{"/home/u", "/home/u/"}, {"/home/u/", "/home/u/"}, {"C:\\作業\\", "C:\\作業\\"},
               {"/ソ", "/ソ/"}};  // ソ ends in the byte of "\"
  for (const Case& c : cases) {
    const DialogRequest r = RunAnswering("フォルダ選択。\n", Ok(c.answer));
    EXPECT_EQ(r.kind, DialogKind::Folder);
    EXPECT_EQ(r.directory, cwd);
    EXPECT_EQ(Sore(), c.result);
    EXPECT_EQ(SoreTag(), "s");
  }
  // The argument becomes the start directory; the message is the application title.
  DialogRequest r = RunAnswering("「/tmp」のフォルダ拡張選択。\n", Ok("/tmp/x"));
  EXPECT_EQ(r.kind, DialogKind::Folder);
  EXPECT_EQ(r.message, pino.appTitle);
  EXPECT_EQ(r.directory, "/tmp");
  EXPECT_EQ(Sore(), "/tmp/x/");
  RunAnswering("ダイアログキャンセルの値は「無」\n「」のフォルダ拡張選択。\n", kCancel);
  // An empty argument gives an empty directory.
  EXPECT_EQ(host.Log().back().directory, "");  // the desktop
  EXPECT_EQ(Sore(), "無");
}

TEST_F(DialogScriptTest, ClipboardRoundTrip) {
  // 結果 is taken before クリップボード取得, so it records what コピー left in それ.
  Run("それは「前」\n「日本語の\r\nテキスト」をコピー。\n結果は、それ\nクリップボード取得。\n");
  EXPECT_EQ(clipboard.GetText(), "日本語の\r\nテキスト");
  EXPECT_EQ(Value("結果"), "前");  // コピー leaves それ
  EXPECT_EQ(Sore(), "日本語の\r\nテキスト");
  EXPECT_EQ(SoreTag(), "s");
  clipboard.SetText("123");
  Run("クリップボード取得。\n");
  EXPECT_EQ(Sore(), "123");
  EXPECT_EQ(SoreTag(), "s");
}

TEST_F(DialogScriptTest, DialogsTakeTheDrawingFont) {
  Run("「a」と言う。\n");
  DialogFont f = host.Log().back().font;
  // With no font words set, dialogs get this default face, size 12, colour 0, no styles.
  EXPECT_EQ(f.face, "ＭＳ ゴシック");
  EXPECT_EQ(f.size, 12);
  EXPECT_EQ(f.color, 0);
  EXPECT_FALSE(f.bold || f.italic || f.underline);

  Run("文字書体は「ＭＳ 明朝|太字斜体|20」\n文字色は「#FF0000」\n「a」と言う。\n");
  f = host.Log().back().font;
  EXPECT_EQ(f.face, "ＭＳ 明朝");
  EXPECT_EQ(f.size, 20);
  // "#FF0000" becomes 255, red in the low byte.
  EXPECT_EQ(f.color, 255);
  EXPECT_TRUE(f.bold && f.italic);
  EXPECT_FALSE(f.underline);

  // No size in the description: 文字サイズ.
  Run("文字書体は「ＭＳ 明朝」\n文字サイズは9\n「a」を「b」のボタンで選択。\n");
  // A description without a size takes 文字サイズ, here 9.
  EXPECT_EQ(host.Log().back().font.size, 9);
}

// ---- The helpers other parts call ----------------------------------------

TEST_F(DialogScriptTest, ButtonHelperNeverReusesAnAnswer) {
  // Runs an empty script so the host and the words are in place for direct calls.
  Run("");
  host.QueueAnswer(Ok("全てはい", 2));
  EXPECT_EQ(ChooseByButtons(pino, "上書きしますか", "はい\r\nいいえ\r\n全てはい\r\n全ていいえ"), "全てはい");
  EXPECT_EQ(host.Log().back().items.size(), 4u);
  // The next prompt is closed without a choice: nothing, not the last answer.
  EXPECT_EQ(ChooseByButtons(pino, "上書きしますか", "はい\r\nいいえ"), std::nullopt);
  EXPECT_EQ(ChooseByButtons(pino, "上書きしますか", " \r\n"), std::nullopt);
  // The blank-only choice list opened no dialog, so the log still holds the two shown before it.
  EXPECT_EQ(host.Log().size(), 2u);  // no dialog without choices

  host.QueueAnswer(Button(DialogButton::Yes));
  EXPECT_TRUE(MsgYesNo(pino, "よろしいですか"));
  EXPECT_EQ(host.Log().back().kind, DialogKind::YesNo);
  // No answer is queued, so the closed dialog counts as No.
  EXPECT_FALSE(MsgYesNo(pino, "よろしいですか"));  // closed: No

  std::string path = "前";
  // A closed folder dialog returns false and leaves path as it was.
  EXPECT_FALSE(SelectFolderDialog(pino, "選んで", "/", path));
  EXPECT_EQ(path, "前");
  host.QueueAnswer(Ok("/usr"));
  EXPECT_TRUE(SelectFolderDialog(pino, "選んで", "/", path));
  EXPECT_EQ(path, "/usr");
  EXPECT_EQ(host.Log().back().message, "選んで");
  EXPECT_EQ(host.Log().back().directory, "/");
}

TEST(DialogWithoutHostTest, QuestionsCountAsCancelled) {
  // No dialog host is attached, so each question counts as cancelled.
  TfrmPino pino;
  EXPECT_FALSE(MsgYesNo(pino, "?"));
  EXPECT_EQ(ChooseByButtons(pino, "?", "a"), std::nullopt);
  std::string path;
  EXPECT_FALSE(SelectFolderDialog(pino, "?", "", path));
}

// ---- The console host ------------------------------------------------------

// Runs one request on a console host fed with `input` (UTF-8); the answer
// and what it wrote (UTF-8).
struct ConsoleRun {
  DialogAnswer answer;
  std::string output;
};
ConsoleRun OnConsole(const DialogRequest& request, const std::string& input) {
  // The input is written to a temporary file and rewound so the host reads it from the start; one
  // file takes both output streams.
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::fputs(input.c_str(), in);
  std::rewind(in);
  ConsoleDialogHost host(in, out, out);
  ConsoleRun run;
  run.answer = host.Show(request);
  // Rewound so everything the host wrote can be read back.
  std::rewind(out);
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) run.output.append(buf, n);
  std::fclose(in);
  std::fclose(out);
  return run;
}

TEST(ConsoleHostTest, AnswersFromStandardInput) {
  DialogRequest list;
  list.kind = DialogKind::ListSelect;
  list.message = "色";
  list.items = {"赤", "青"};
  struct Case {
    DialogKind kind;
    std::string input;
    bool cancelled;
    std::string text;
  } cases[] = {
      {DialogKind::ListSelect, "2\n", false, "青"},
      {DialogKind::ListSelect, "赤\n", false, "赤"},
      {DialogKind::ListSelect, "紫\n", true, ""},
      {DialogKind::ListEditable, "紫\r\n", false, "紫"},
      {DialogKind::Buttons, "1\n", false, "赤"},
      {DialogKind::Buttons, "", true, ""},
  };
  for (const Case& c : cases) {
    list.kind = c.kind;
    // The host reads UTF-8, so the CP932 case text is converted first.
    const ConsoleRun run = OnConsole(list, platform::Cp932ToUtf8(c.input));
    SCOPED_TRACE(c.input);
    // Each kind prints the message, then the items numbered from 1.
    EXPECT_EQ(run.output, "\xE8\x89\xB2\n1: \xE8\xB5\xA4\n2: \xE9\x9D\x92\n");  // 色, 1: 赤, 2: 青
    EXPECT_EQ(run.answer.cancelled, c.cancelled);
    EXPECT_EQ(run.answer.text, c.text);
  }

  DialogRequest memo;
  memo.kind = DialogKind::Memo;
  memo.initialText = "a";
  // Memo lines are read up to the "." line and joined with \r\n; the "z" after it is not read.
  ConsoleRun run = OnConsole(memo, "x\ny\n.\nz\n");
  EXPECT_EQ(run.answer.text, "x\r\ny");
  EXPECT_TRUE(OnConsole(memo, "").answer.cancelled);

  // A chooser without a message says what it asks.
  DialogRequest color;
  color.kind = DialogKind::Color;
  run = OnConsole(color, "255\n");
  // Without a message the colour chooser prints its own prompt, converted to UTF-8.
  EXPECT_EQ(run.output, platform::Cp932ToUtf8("色の設定") + "\n");
  EXPECT_EQ(run.answer.text, "255");
}

}  // namespace
