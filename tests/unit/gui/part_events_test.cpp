// Part events on the offscreen platform: a click running its code while the
// script is idle, the mouse and key system variables, file drops, and the
// acceptance of each property by each kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <map>
#include <string>

#include "core/builtin_words.h"
#include "core/errors.h"
#include "core/pino.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "platform/qt/qt_text.h"

using namespace pino;

namespace {

class PartEventsTest : public ::testing::Test {
 protected:
  TfrmPino frm;
  TMainWindow window{[] { return true; }};

  void SetUp() override {
    frm.RegisterBuiltinWords();
    frm.windows = &window;
    window.AttachInterpreter(&frm);
    window.resize(640, 400);
    window.show();
    ErrorLog().Clear();
  }

  TObjNode* RecordOf(const std::string& name) { return frm.base.parts.FindByName(name); }
  QWidget* WidgetOf(const std::string& name) { return window.Parts().WidgetOf(RecordOf(name)); }
  void Label(const std::string& name, const std::string& code) {
    frm.base.words.Add(THashNode::Create(name, true, ProgPos(MakeProgText(code)), kWordLabel, 0, "", "", ""));
  }
  std::string Value(const std::string& name) {
    PHashNode w = frm.base.words.Find(name, false);
    return w ? w->GetValue() : "(none)";
  }
  std::string Held(HeldWord which) { return frm.base.Held(which)->GetValue(); }
};

TEST_F(PartEventsTest, AClickRunsItsLabelWhileIdleAndLeavesTheGenericSlotUnbound) {
  window.CreatePart("決定ボタン", "ボタン", TPartPosition{false, 0, 0});
  Label("押下", "結果=\"押された\";");
  window.WritePartProperty("決定ボタン", "クリックした時", "押下");
  ASSERT_TRUE(frm.base.pc.IsNil());
  qobject_cast<QPushButton*>(WidgetOf("決定ボタン"))->click();
  EXPECT_EQ(Value("結果"), "押された");
  EXPECT_TRUE(RecordOf("決定ボタン")->eventPositions[0].IsNil());
  EXPECT_TRUE(frm.base.pc.IsNil() || frm.base.pc.AtEnd());
  // その names the part that raised the event.
  EXPECT_EQ(frm.base.Held(HeldWord::EventObject)->kind, kWordPart);
}

TEST_F(PartEventsTest, AClickDuringAStatementIsSplicedIntoTheRunningCode) {
  window.CreatePart("決定ボタン", "ボタン", TPartPosition{false, 0, 0});
  Label("押下", "順=順&\"押\";");
  window.WritePartProperty("決定ボタン", "クリックした時", "押下");
  // As inside 待つ: the program counter stands in the text.
  ProgText text = MakeProgText("順=順&\"後\";");
  frm.base.pc = ProgPos(text, 0);
  frm.base.words.Add(THashNode::CreateVariable("順", false, 0, ""));
  qobject_cast<QPushButton*>(WidgetOf("決定ボタン"))->click();
  EXPECT_EQ(Value("順"), "");  // nothing ran yet
  EXPECT_NE(frm.base.pc.text, text);
  // Rebinding the slot while its code is pending does not pull it away.
  window.WritePartProperty("決定ボタン", "クリックした時", "別");
  frm.RunProgram();
  EXPECT_EQ(Value("順"), "押後");
}

TEST_F(PartEventsTest, GenericBindingFillsTheKindsNaturalSlot) {
  const std::map<std::string, int> natural = {{"ボタン", 1}, {"エディタ", 7}, {"イメージ", 3}, {"メモ", -1}};
  Label("何か", "結果=1;");
  for (const auto& [kind, slot] : natural) {
    const std::string name = "自然" + kind;
    window.CreatePart(name, kind, TPartPosition{false, 0, 0});
    window.WritePartProperty(name, "イベント", "何か");
    TObjNode* r = RecordOf(name);
    EXPECT_FALSE(r->eventPositions[0].IsNil()) << kind;
    for (int s = 1; s < kPartEventSlots; ++s) EXPECT_EQ(!r->eventPositions[s].IsNil(), s == slot) << kind << s;
  }
  // Inline code is kept as the slot's own text; a variable is refused.
  window.WritePartProperty("自然ボタン", "クリックした時", "結果=\"内\"");
  qobject_cast<QPushButton*>(WidgetOf("自然ボタン"))->click();
  EXPECT_EQ(Value("結果"), "内");
  frm.base.words.Add(THashNode::CreateVariable("変数", false, 0, "1"));
  try {
    window.WritePartProperty("自然ボタン", "クリックした時", "変数");
    ADD_FAILURE() << "a variable was bound";
  } catch (const EPino& e) {
    EXPECT_NE(std::string(e.what()).find("の設定に失敗しました。"), std::string::npos);
  }
}

TEST_F(PartEventsTest, MouseAndKeyEventsFillTheSystemVariables) {
  window.CreatePart("見出しラベル", "ラベル", TPartPosition{false, 10, 10});
  QWidget* label = WidgetOf("見出しラベル");
  // No binding: the mouse still records where it is.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), label->mapToGlobal(QPointF(3, 4)), Qt::LeftButton,
                    Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(label, &press);
  EXPECT_EQ(Held(HeldWord::MouseX), "3");
  EXPECT_EQ(Held(HeldWord::MouseY), "4");
  EXPECT_EQ(Held(HeldWord::PressedShiftKeys), "Shift\r\nLeft");

  window.CreatePart("名前エディタ", "エディタ", TPartPosition{false, 0, 40});
  QWidget* edit = WidgetOf("名前エディタ");
  QKeyEvent unbound(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QApplication::sendEvent(edit, &unbound);
  EXPECT_EQ(Held(HeldWord::PressedKey), "0");  // unbound keys change nothing
  Label("打鍵", "打=押されたキー;");
  window.WritePartProperty("名前エディタ", "キー押した時", "打鍵");
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
  QApplication::sendEvent(edit, &a);
  EXPECT_EQ(Value("打"), "65");
  EXPECT_EQ(Held(HeldWord::PressedShiftKeys), "Ctrl");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  EXPECT_EQ(Value("打"), "13");
}

TEST_F(PartEventsTest, DroppedFilesGoToTheMemoOrToTheDropEvent) {
  window.CreatePart("記録メモ", "メモ", TPartPosition{false, 0, 0});
  window.Parts().FilesDropped(RecordOf("記録メモ")->id, {"/tmp/a.txt", "/tmp/表.txt"});
  EXPECT_EQ(platform::FromQStringLines(qobject_cast<QPlainTextEdit*>(WidgetOf("記録メモ"))->toPlainText()),
            "/tmp/a.txt\r\n/tmp/表.txt");
  Label("落下", "受=イベントの値;");
  window.WritePartProperty("記録メモ", "ファイルドロップした時", "落下");
  window.Parts().FilesDropped(RecordOf("記録メモ")->id, {"/tmp/b.txt"});
  EXPECT_EQ(Value("受"), "/tmp/b.txt");
}

// For each property row, the kinds that take it (S), refuse it (-) or let it
// pass without effect (.), in kind order 0..23; the menu kinds are skipped.
TEST_F(PartEventsTest, AcceptanceMatrix) {
  struct Row {
    const char* property;
    const char* value;
    const char* kinds;
  };
  const Row rows[] = {
      {"テキスト", "\"a\"", "SS--SSSSSSS--SSSSS-S-S-"},
      {"アイテム", "\"\"", "----SS-SS------S-SSSS--"},
      {"値", "0", "---SSS--S-S-SS---S-S---"},
      {"最大値", "3", "---S-------------------"},
      {"向き", "\"横\"", "---S-------------------"},
      {"編集", "1", "-S--S-S-S-------S---SS-"},
      {"背景色", "255", "-S--SSSSSSSSS--SSSS--S-"},
      {"スクロールバー", "\"両方\"", "------S--------------S-"},
      {"フォントサイズ", "10", "SS--SSS-SSS----------S-"},
      {"リサイズ", "1", "-------S---------------"},
      {"IME", "1", "-S--S-S---------S----S-"},
      {"選択文字列", "\"\"", "-S--SSS---------S---SS-"},
      {"選択位置", "0", "-S--S-S---------S---SS-"},
      {"選択文字数", "0", "-S--S-S---------S----S-"},
      {"スタイル", "1", "-S----SS-------S-------"},
      {"列", "0", "------S-S-------S----S-"},
      {"ソート", "0", "----SS--S--------------"},
      {"折り返し", "0", "------S---------S--S-S-"},
      {"複数選択", "0", ".....S................."},
      {"名前", "\"x\"", "-----------------------"},
  };
  const char* const kinds[] = {"ボタン", "エディタ", "イメージ", "バー", "コンボ", "リスト", "メモ", "フォーム",
                               "グリッド", "ラベル", "チェック", "トラック", "アニメ", "", "ブラウザ", "パネル",
                               "Tエディタ", "ラジオ", "スクロール", "タブページ", "ツリー", "リッチエディタ",
                               "スプリッター"};
  for (int k = 0; k < 23; ++k) {
    if (k == kPartMenu) continue;
    const std::string name = std::string("表") + kinds[k];
    window.CreatePart(name, kinds[k], TPartPosition{false, 0, 0});
    for (const Row& row : rows) {
      const char want = row.kinds[k];
      std::string failure;
      try {
        window.WritePartProperty(name, row.property, row.value);
      } catch (const EPino& e) {
        failure = e.what();
      }
      if (want == '-') {
        EXPECT_NE(failure.find("の設定に失敗しました。"), std::string::npos) << kinds[k] << " " << row.property;
      } else {
        EXPECT_EQ(failure, "") << kinds[k] << " " << row.property;
      }
    }
  }
}

TEST_F(PartEventsTest, SetThenReadRoundTrips) {
  struct Case {
    const char* kind;
    const char* property;
    const char* value;
    const char* read;
  };
  const Case cases[] = {
      {"エディタ", "テキスト", "\"表ソ\"", "表ソ"},       {"エディタ", "編集", "0", "0"},
      {"バー", "最大値", "50", "50"},                     {"バー", "向き", "\"縦\"", "縦"},
      {"チェック", "値", "1", "1"},                       {"メモ", "スクロールバー", "\"縦\"", "縦"},
      {"メモ", "折り返し", "1", "1"},                     {"リスト", "複数選択", "1", "1"},
      {"ラベル", "フォント色", "255", "255"},             {"パネル", "スタイル", "1", "1"},
      {"ボタン", "ヒント", "\"説明\"", "説明"},           {"ボタン", "ポケット", "\"袋\"", "袋"},
      {"エディタ", "IME", "2", "2"},                      {"グリッド", "テキスト", "\"a,b\r\nc,d\"", "a,b\r\nc,d\r\n"},
      {"タブページ", "テキスト", "\"一\r\n二\"", "一\r\n二\r\n"}, {"エディタ", "レイアウト", "\"上\"", "上"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "往復" + std::to_string(n++) + c.kind;
    window.CreatePart(name, c.kind, TPartPosition{false, 0, 0});
    window.WritePartProperty(name, c.property, c.value);
    std::string tag;
    EXPECT_EQ(window.ReadPartProperty(name, c.property, tag), c.read) << c.kind << " " << c.property;
  }
}

}  // namespace

namespace {

std::string FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no failure)";
}

bool EndsWithText(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(PartEventsTest, PropertyErrorsNameThePartItsKindAndTheWord) {
  window.CreatePart("決定ボタン", "ボタン", TPartPosition{false, 0, 0});
  std::string tag;
  EXPECT_TRUE(EndsWithText(FailureOf([&] { window.ReadPartProperty("決定ボタン", "未知", tag); }),
                           "部品\"決定ボタン\"(\"ボタン\")の設定項目\"未知\"は未定義です。"));
  // A kind that has no such property answers the same way, with the word
  // as normalised (向き is matched as 向).
  const std::string refused = FailureOf([&] { window.ReadPartProperty("決定ボタン", "向き", tag); });
  EXPECT_NE(refused.find("部品\"決定ボタン\"(\"ボタン\")の設定項目\""), std::string::npos) << refused;
  EXPECT_TRUE(EndsWithText(refused, "\"は未定義です。"));
  EXPECT_TRUE(EndsWithText(FailureOf([&] { window.WritePartProperty("無い部品", "X", "1"); }),
                           "部品\"無い部品\"は、作成されていません。"));
  EXPECT_TRUE(EndsWithText(FailureOf([&] { window.WritePartProperty("決定ボタン", "レイアウト", "\"斜め\""); }),
                           "オブジェクト\"決定ボタン\"(ボタン)の項目,\"レイアウト\"の設定に失敗しました。レイアウトの設定に失敗"));
  // Reading an event word warns and gives empty text; 幅 is a number.
  EXPECT_EQ(window.ReadPartProperty("決定ボタン", "クリックした時", tag), "");
  window.ReadPartProperty("決定ボタン", "幅", tag);
  EXPECT_EQ(tag, "e");
  window.ReadPartProperty("決定ボタン", "テキスト", tag);
  EXPECT_EQ(tag, "s");
}

}  // namespace
