// The edit operations on the text parts through the clipboard the clipboard
// commands use, replacing the selection from a script, the rich edit's
// selection format and its RTF file (read back by a small reader here).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fake_event_loop.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_layer.h"
#include "gui/rtf_writer.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_text.h"
#include "textdata/paths.h"
#include "../support/run_script.h"

namespace pino {
namespace {

// Converts the program's byte strings to QString, for comparing them with widget text.
QString S(const std::string& sjis) { return platform::ToQString(sjis); }

// Runs scripts against an interpreter wired to a shown main window, a fake event loop and a real
// Qt clipboard, with the part and edit commands registered.
class EditCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static initializer adds the registrations only once per process, however many tests run
    // SetUp.
    static const bool registered = [] {
      AddHandlerRegistration(RegisterPartCommands);
      AddHandlerRegistration(RegisterEditCommands);
      return true;
    }();
    (void)registered;
    frm.RegisterBuiltinWords();
    frm.windows = &window;
    frm.loop = &loop;
    // The clipboard commands go through this object, so a test can read what a script copied with
    // clipboard.GetText.
    frm.clipboard = &clipboard;
    window.AttachInterpreter(&frm);
    window.resize(400, 300);
    window.show();
    frm.base.fileName = "t.pnt";
  }
  // Members are destroyed in reverse order, so frm outlives clipboard, and its pointer is cleared
  // here first.
  void TearDown() override { frm.clipboard = nullptr; }

  // Runs the script; the error log's text when it stopped on an error, else "".
  std::string Run(const std::string& source) {
    return test::RunForError(frm, source);
  }

  std::string Var(const std::string& name) {
    return test::WordValue(frm, name);
  }

  template <class W>
  W* Part(const std::string& name) {
    // Looks up the part by name and then its widget. qobject_cast gives nullptr when the widget is
    // not a W.
    return qobject_cast<W*>(window.Parts().WidgetOf(frm.base.parts.FindByName(name)));
  }

  TfrmPino frm;
  FakeEventLoop loop;
  QtClipboard clipboard;
  TMainWindow window{[] { return true; }};
};

TEST_F(EditCommandsTest, EditCopiesCutsAndUndoesByBytePositions) {
  // Selection positions and counts are in bytes, and each of あいう takes two, so position 2 with
  // count 2 selects い. The copy sends い to the clipboard, which クリップボード取得 reads into それ. The cut
  // removes い and undo brings it back.
  ASSERT_EQ(Run("「E」をエディタとして作成。\r\n"
                "Eは「あいう」\r\n"
                "Eの選択位置は2\r\n"
                "Eの選択文字数は2\r\n"
                "Eの選択文字列コピー。\r\n"
                "クリップボード取得。\r\n"
                "写しは、それ\r\n"
                "Eの選択文字列切り取り。\r\n"
                "切後は「{E}」\r\n"
                "Eの元に戻す実行。\r\n"
                "戻後は「{E}」\r\n"),
            "");
  EXPECT_EQ(Var("写し"), "い");
  EXPECT_EQ(Var("切後"), "あう");
  EXPECT_EQ(Var("戻後"), "あいう");
  EXPECT_EQ(clipboard.GetText(), "い");
}

// Each kind of text part: paste at the caret, select all, cut and undo, and
// a selection replaced from the script that undo does not bring back.
TEST_F(EditCommandsTest, MemoRichAndEditPasteSelectAllAndReplace) {
  const struct {
    std::string kind, name;
  } parts[] = {{"メモ", "PM"}, {"リッチエディタ", "PR"}, {"エディタ", "PE"}};
  for (const auto& [kind, p] : parts) {
    SCOPED_TRACE(kind);
    // The same script runs on each kind of text part. Position 4 lies after the four bytes of 表示,
    // so the paste lands before ソフト. Later, position 2 with count 2 covers 示, which is replaced by
    // ソ.
    const std::string run = Run(
        "「" + p + "」を" + kind + "として作成。\r\n" +
        p + "は「表示ソフト」\r\n"
        "「〜貼〜」をコピー。\r\n" +
        p + "の選択位置は4\r\n" +
        p + "の選択文字列貼り付け。\r\n"
        "貼後は「{" + p + "}」\r\n" +
        p + "の全て選択を実行。\r\n"
        "全部は「{" + p + "の選択文字列}」\r\n" +
        p + "の選択文字列切り取り。\r\n"
        "空は「{" + p + "}」\r\n" +
        p + "の元に戻す実行。\r\n"
        "戻後は「{" + p + "}」\r\n" +
        p + "の選択位置は2\r\n" +
        p + "の選択文字数は2\r\n" +
        p + "の選択文字列は「ソ」\r\n"
        "替後は「{" + p + "}」\r\n" +
        p + "の元に戻す実行。\r\n"
        "再後は「{" + p + "}」\r\n");
    ASSERT_EQ(run, "");
    EXPECT_EQ(Var("貼後"), "表示〜貼〜ソフト");
    EXPECT_EQ(Var("全部"), "表示〜貼〜ソフト");
    EXPECT_EQ(Var("空"), "");
    EXPECT_EQ(Var("戻後"), "表示〜貼〜ソフト");
    EXPECT_EQ(Var("替後"), "表ソ〜貼〜ソフト");
    // Undo after the script replaces the selection still gives the replaced text.
    EXPECT_EQ(Var("再後"), "表ソ〜貼〜ソフト");
  }
}

// Each failing line logs its reason and the script goes on.
TEST_F(EditCommandsTest, ErrorsNameTheKindOrAskForAPart) {
  Run("エラー処理に、エラー処理設定。\r\n"
      "「B」をボタンとして作成。\r\n"
      "Bの元に戻す実行。\r\n"
      "V=1\r\n"
      "Vの選択文字列コピー。\r\n"
      "無いものの全て選択を実行。\r\n"
      "「M」をメモとして作成。\r\n"
      "Mを「x.rtf」へリッチエディタ保存。\r\n"
      "Vのリッチエディタ選択属性変更。\r\n"
      "無いもののリッチエディタ選択属性変更。\r\n"
      "終わる。\r\n"
      "*エラー処理\r\n"
      "エラーから復帰。\r\n");
  const std::string log = ErrorLog().Text();
  // Each expected line names the script file and its line. V holds a number, not a part, and 無いもの
  // names no part at all.
  for (const std::string line : {
           "t.pnt(3行目): 『元戻実行』命令の実行中にエラー。理由は、ボタンでは、使えない命令\r\n",
           "t.pnt(5行目): 『選択文字列コピー』命令の実行中にエラー。理由は、引数に部品名を指定してください。\r\n",
           "t.pnt(6行目): 『全選択実行』命令の実行中にエラー。理由は、引数に部品名を指定してください。\r\n",
           "t.pnt(8行目): \"M\"命令の引数に誤りがあります。リッチエディタ部品を指定してください。\r\n",
           "t.pnt(9行目): \"V\"は、部品ではありません。\r\n",
           "t.pnt(10行目): \"リッチエディタ選択属性変更\"命令の引数に誤りがあります。\r\n",
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // The RTF save refused for a memo must not create the file in the working folder.
  EXPECT_FALSE(QFile::exists("x.rtf"));
}

TEST_F(EditCommandsTest, SelectionFormatTakesTheDrawingFont) {
  // The drawing font, size and colour set by the script become the format of the selection. In
  // bytes, position 2 with count 4 covers い and う.
  ASSERT_EQ(Run("「R」をリッチエディタとして作成。\r\n"
                "Rは「あいうえお」\r\n"
                "Rの選択位置は2\r\n"
                "Rの選択文字数は4\r\n"
                "文字書体は「ＭＳ 明朝」\r\n"
                "文字サイズは20\r\n"
                "文字色は「#FF0000」\r\n"
                "Rのリッチエディタ選択属性変更。\r\n"),
            "");
  auto* rich = Part<QTextEdit>("R");
  ASSERT_NE(rich, nullptr);
  QTextCursor at(rich->document());
  at.setPosition(2);  // the format of the character before: い
  const QTextCharFormat format = at.charFormat();
  // The format keeps the Windows face name as given, not its Noto substitute.
  EXPECT_EQ(format.fontFamilies().toStringList().value(0), S("ＭＳ 明朝"));
  EXPECT_EQ(format.fontPointSize(), 20);
  EXPECT_EQ(format.foreground().color(), QColor(255, 0, 0));
  at.setPosition(4);  // え, outside the selection
  EXPECT_NE(at.charFormat().foreground().color(), QColor(255, 0, 0));
}

// A small RTF reader: the text (Shift_JIS from \'hh) and the attributes
// of each run, paragraphs joined with CR LF; the font and colour tables.
struct ReadRun {
  // One run of text with a single set of attributes. The face and colour read ? when the index
  // falls outside the table read so far.
  std::string text;
  std::string face;
  // 24 is the RTF default for \fs, measured in half-points.
  int halfPoints = 24;
  // Reads "r,g,b", or "auto" for a colour-table entry that has no components.
  std::string color;  // "r,g,b"
  bool bold = false;
};

struct ReadRtf {
  std::vector<std::string> fonts;
  std::vector<std::string> colors;
  std::vector<ReadRun> runs;
  std::string text;
  // Set true only when the reader reaches the end of the input with every group closed.
  bool balanced = false;
};

// Walks the RTF one character at a time with a stack of group states. Each { pushes a copy of the
// current state, so a group's font, size, colour and bold end at its }. In fonttbl, text collects
// as a font name. In colortbl, only ; matters. Text in any other destination is dropped.
ReadRtf ReadBack(const std::string& rtf) {
  ReadRtf out;
  struct State {
    int font = 0, size = 24, color = 0;
    bool bold = false;
    std::string destination;
  };
  std::vector<State> stack{State{}};
  std::string pending;  // a font name or colour entry being read
  int red = 0, green = 0, blue = 0;
  bool colored = false;
  bool newParagraph = false;
  // Appends to the plain text and to the runs. Text with the same attributes as the last run
  // extends it, except right after a paragraph break, which always starts a new run.
  auto addText = [&](const std::string& t) {
    State& s = stack.back();
    if (s.destination == "fonttbl") {
      pending += t;
      return;
    }
    if (!s.destination.empty()) return;
    out.text += t;
    ReadRun run{t, s.font < static_cast<int>(out.fonts.size()) ? out.fonts[s.font] : "?", s.size,
                s.color < static_cast<int>(out.colors.size()) ? out.colors[s.color] : "?",
                s.bold};
    // The break goes into the plain text but into no run.
    if (t == "\r\n") {
      newParagraph = true;
    } else if (!newParagraph && !out.runs.empty() && out.runs.back().face == run.face &&
               out.runs.back().halfPoints == run.halfPoints && out.runs.back().color == run.color &&
               out.runs.back().bold == run.bold) {
      out.runs.back().text += t;
    } else {
      out.runs.push_back(run);
      newParagraph = false;
    }
  };
  int depth = 0;
  for (size_t i = 0; i < rtf.size();) {
    const char c = rtf[i];
    if (c == '{') {
      stack.push_back(stack.back());
      ++depth;
      ++i;
    } else if (c == '}') {
      // A font entry ends when its group closes, and its trailing ; is removed before the name is
      // stored.
      if (stack.back().destination == "fonttbl" && !pending.empty()) {
        if (pending.back() == ';') pending.pop_back();
        out.fonts.push_back(pending);
        pending.clear();
      }
      --depth;
      ++i;
      if (depth < 0) return out;  // unbalanced: read.balanced stays false
      stack.pop_back();
    } else if (c == '\\') {
      ++i;
      if (rtf[i] == '\'') {
        // \'hh stands for one byte written as two hex digits, so \'82 gives byte 0x82, and i then
        // skips the quote and both digits.
        addText(std::string(1, static_cast<char>(std::stoi(rtf.substr(i + 1, 2), nullptr, 16))));
        i += 3;
      } else if (!isalpha(static_cast<unsigned char>(rtf[i]))) {
        addText(std::string(1, rtf[i]));
        ++i;
      } else {
        // A control word is letters followed by an optional signed number and one optional space.
        // With no number the value is 1, so \b turns bold on and \b0 turns it off.
        std::string word;
        while (isalpha(static_cast<unsigned char>(rtf[i]))) word += rtf[i++];
        std::string digits;
        if (rtf[i] == '-') digits += rtf[i++];
        while (isdigit(static_cast<unsigned char>(rtf[i]))) digits += rtf[i++];
        if (rtf[i] == ' ') ++i;
        const int n = digits.empty() ? 1 : std::stoi(digits);
        State& s = stack.back();
        // Marks the current group as a table. An \f inside a table entry is not taken as the run's
        // font.
        if (word == "fonttbl" || word == "colortbl") s.destination = word;
        else if (s.destination == "colortbl" && word == "red") red = n, colored = true;
        else if (s.destination == "colortbl" && word == "green") green = n, colored = true;
        else if (s.destination == "colortbl" && word == "blue") blue = n, colored = true;
        else if (s.destination.empty() && word == "f") s.font = n;
        else if (word == "fs") s.size = n;
        else if (word == "cf") s.color = n;
        else if (word == "b") s.bold = n != 0;
        else if (word == "par") addText("\r\n");
      }
    } else if (c == '\r' || c == '\n') {
      ++i;
    } else {
      if (stack.back().destination == "colortbl") {
        // Each ; closes a colour entry and resets the components for the next one, so
        // \red255\green0\blue0; reads 255,0,0 and a bare ; reads auto.
        if (c == ';') {
          out.colors.push_back(colored ? std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue)
                                       : "auto");
          red = green = blue = 0;
          colored = false;
        }
      } else {
        addText(std::string(1, c));
      }
      ++i;
    }
  }
  // The input is balanced only when every { had its } and the stack is back to the root state.
  out.balanced = depth == 0 && stack.size() == 1;
  return out;
}

TEST_F(EditCommandsTest, SavedRtfReadsBackWithTextAndRuns) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = platform::FromQString(QDir(dir.path()).filePath("保存.rtf"));
  // The part's text is 14 bytes: five two-byte characters plus {a}\. Position 6 with count 2
  // selects は and makes it Mincho, bold, 20 points and red. Position 14 is the end of the text,
  // where a new line and a second paragraph are inserted.
  ASSERT_EQ(Run("「R」をリッチエディタとして作成。\r\n"
                "Rは『一行目は表{a}\\』\r\n"
                "Rの選択位置は6\r\n"
                "Rの選択文字数は2\r\n"
                "文字書体は「ＭＳ 明朝|太字」\r\n"
                "文字サイズは20\r\n"
                "文字色は「#FF0000」\r\n"
                "Rのリッチエディタ選択属性変更。\r\n"
                "Rの選択位置は14\r\n"
                "Rの選択文字列は「\r\n二行目ｶﾅ」\r\n"
                "Rを「" + file + "」へリッチエディタ保存。\r\n"),
            "");
  std::ifstream in(OsPath(file), std::ios::binary);
  const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file must begin with the RTF header naming code page 932 and font 0 as the default.
  ASSERT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg932\\deff0", 0), 0u) << rtf;
  // Every byte is below 0x80, so non-ASCII text has to be written as \'hh escapes.
  for (unsigned char c : rtf) ASSERT_LT(c, 0x80) << rtf;
  const ReadRtf read = ReadBack(rtf);
  EXPECT_TRUE(read.balanced) << rtf;
  EXPECT_EQ(read.text, "一行目は表{a}\\\r\n二行目ｶﾅ");
  // Font 0 is the part's default face, and font 1 is the face set on the selection.
  ASSERT_EQ(read.fonts.size(), 2u) << rtf;
  EXPECT_EQ(read.fonts[0], "ＭＳ ゴシック");
  EXPECT_EQ(read.fonts[1], "ＭＳ 明朝");
  EXPECT_NE(rtf.find("\\fcharset128"), std::string::npos);
  ASSERT_FALSE(read.colors.empty());
  EXPECT_NE(std::find(read.colors.begin(), read.colors.end(), "255,0,0"), read.colors.end());
  // There are four runs: the plain prefix, the formatted は, the plain rest of the first paragraph,
  // and the second paragraph, which starts a new run after the break.
  ASSERT_EQ(read.runs.size(), 4u) << rtf;
  EXPECT_EQ(read.runs[0].text, "一行目");
  EXPECT_FALSE(read.runs[0].bold);
  EXPECT_EQ(read.runs[1].text, "は");
  EXPECT_TRUE(read.runs[1].bold);
  EXPECT_EQ(read.runs[1].face, "ＭＳ 明朝");
  // 20 points is written as \fs40.
  EXPECT_EQ(read.runs[1].halfPoints, 40);
  EXPECT_EQ(read.runs[1].color, "255,0,0");
  EXPECT_EQ(read.runs[2].text, "表{a}\\");
  EXPECT_EQ(read.runs[3].text, "二行目ｶﾅ");
  EXPECT_FALSE(read.runs[3].bold);
  // Text inserted at the end takes the default face, not the formatting of は.
  EXPECT_EQ(read.runs[3].face, "ＭＳ ゴシック");
}

TEST_F(EditCommandsTest, SaveThatCannotBeWrittenLeavesNoFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = platform::FromQString(QDir(dir.path()).filePath("無い/x.rtf"));
  // Saving into a folder that does not exist logs the failure with the path, and the temporary
  // folder stays empty, hidden entries included.
  const std::string log = Run("「R」をリッチエディタとして作成。\r\nRは「あ」\r\nRを「" + file + "」へリッチエディタ保存。\r\n");
  EXPECT_NE(log.find("ファイル\"" + file + "\"の、読み込みか書き込みに、失敗しました。"), std::string::npos) << log;
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// A face is written with the Japanese character set when its name is
// Japanese, it is a Japanese system face, or Japanese text is set in it.
TEST(RtfWriter, JapaneseCharacterSetWhereJapaneseIsWritten) {
  // Arial gets charset 0. MS Gothic is a Japanese system face, Courier holds Japanese text, and ＭＳ
  // 明朝 has a Japanese name written as \'hh bytes, so all three get charset 128.
  TRtfDefaults defaults;
  defaults.face = "Arial";
  std::vector<TRtfParagraph> paragraphs(1);
  paragraphs[0].runs = {TRtfRun{"abc", "Arial"}, TRtfRun{"abc", "MS Gothic"}, TRtfRun{"ｱ", "Courier"},
                        TRtfRun{"abc", "ＭＳ 明朝"}};
  const std::string rtf = WriteRtf(paragraphs, defaults);
  EXPECT_NE(rtf.find("{\\f0\\fnil\\fcharset0 Arial;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\f1\\fnil\\fcharset128 MS Gothic;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\f2\\fnil\\fcharset128 Courier;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\f3\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}"), std::string::npos) << rtf;
  // The Courier run uses font index 2, the default size \fs24 and colour 1.
  EXPECT_NE(rtf.find("{\\f2\\fs24\\cf1 \\'b1}"), std::string::npos) << rtf;
}

// Control characters other than the line break and the tab are written as
// \'hh, so the file reads back to the part's text byte for byte; none is
// written raw.
TEST(RtfWriter, ControlCharactersReadBack) {
  std::string controls;
  // Takes bytes 1 to 0x1F except tab and LF, 29 in all. CR is among them and is separate from the
  // CR LF that the reader puts between paragraphs.
  for (int c = 1; c < 0x20; ++c)
    if (c != '\t' && c != '\n') controls += static_cast<char>(c);
  std::vector<TRtfParagraph> paragraphs(2);
  paragraphs[0].runs = {TRtfRun{"a" + controls + "b", "Arial"}, TRtfRun{"\x95\x5c\x1f{\\}", "Arial"}};
  paragraphs[1].runs = {TRtfRun{std::string("\x01\x0b\x0c\x7f"), "Arial"}};
  const std::string rtf = WriteRtf(paragraphs, TRtfDefaults{});
  // Only CR, LF and printable ASCII bytes may appear in the file.
  for (unsigned char c : rtf) ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x80)) << rtf;
  const ReadRtf read = ReadBack(rtf);
  EXPECT_TRUE(read.balanced) << rtf;
  EXPECT_EQ(read.text, "a" + controls + "b\x95\x5c\x1f{\\}\r\n\x01\x0b\x0c\x7f") << rtf;
}

}  // namespace
}  // namespace pino
