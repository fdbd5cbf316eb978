// Part events on the offscreen platform: a click running its code while the
// script is idle, the mouse and key system variables, file drops, and the
// acceptance of each property by each kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/builtin_words.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/part_properties.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/part_widgets.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_text.h"
#include "../support/run_script.h"
#include "gui_test_util.h"

using namespace pino;

namespace {

class PartEventsTest : public ::testing::Test {
 protected:
  TfrmPino frm;
  TMainWindow window{[] { return true; }};

  void SetUp() override {
    test::AttachMainWindow(frm, window);
    ErrorLog().Clear();
  }

  TObjNode* RecordOf(const std::string& name) { return frm.base.parts.FindByName(name); }
  QWidget* WidgetOf(const std::string& name) { return window.Parts().WidgetOf(RecordOf(name)); }
  void Label(const std::string& name, const std::string& code) {
    frm.base.words.Add(THashNode::Create(name, true, ProgPos(MakeProgText(code)), kWordLabel, 0, "", "", ""));
  }
  std::string Value(const std::string& name) {
    return test::WordValue(frm, name);
  }
  std::string Held(HeldWord which) { return frm.base.Held(which)->GetValue(); }
  // Runs a script text to its end, as the runtime runs its program.
  void Run(const std::string& source) {
    test::RunScriptText(frm, source);
  }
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

TEST_F(PartEventsTest, AnEventsStatementsStartWithAnEmptyArgumentStack) {
  window.CreatePart("決定ボタン", "ボタン", TPartPosition{false, 0, 0});
  Label("押下", "結果=結果&\"3\";戻る;");
  window.WritePartProperty("決定ボタン", "クリックした時", "押下");
  frm.base.words.Add(THashNode::CreateVariable("結果", false, 0, ""));
  auto* button = qobject_cast<QPushButton*>(WidgetOf("決定ボタン"));
  // Texts a run that failed on its way out of an earlier event left: the
  // event's command would count them as its own ("引数が多いです").
  frm.base.args.Push("`古い`");
  ASSERT_TRUE(frm.base.pc.IsNil());
  button->click();
  EXPECT_EQ(Value("結果"), "3");
  EXPECT_EQ(ErrorLog().Text(), "");
  EXPECT_TRUE(frm.base.args.Empty());
  // A statement on the last line waiting in a dialog keeps its own texts
  // for when the dialog returns.
  const ProgText text = MakeProgText("結果=結果;");
  frm.base.pc = ProgPos(text, text->size());
  frm.base.args.Push("`待つ`");
  button->click();
  EXPECT_EQ(Value("結果"), "33");
  EXPECT_EQ(ErrorLog().Text(), "");
  EXPECT_EQ(frm.base.args.Items(), std::vector<std::string>{"`待つ`"});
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

// The user clicks while the script waits in 待つ: the platform event comes
// through the real event loop, and the click's code runs before the
// statements after the wait.
TEST_F(PartEventsTest, AClickDuringAWaitRunsBeforeTheNextStatement) {
  QtEventLoop loop;
  frm.loop = &loop;
  window.CreatePart("決定ボタン", "ボタン", TPartPosition{false, 0, 0});
  Label("押下", "順=順&\"押\"&それ;");
  window.WritePartProperty("決定ボタン", "クリックした時", "押下");
  QPointer<QPushButton> button = qobject_cast<QPushButton*>(WidgetOf("決定ボタン"));
  QTimer::singleShot(20, button, [button] { button->click(); });
  Run("順=「前」\r\nそれ=「!」\r\n0.3秒待つ\r\n順=順&「後」\r\n");
  frm.loop = nullptr;
  EXPECT_EQ(Value("順"), "前押!後");
  EXPECT_EQ(ErrorLog().Text(), "");
}

// The same while a modal dialog is open (言う): the scripted host's
// while-open hook stands for the user's click.
TEST_F(PartEventsTest, AClickWhileADialogIsOpenRunsBeforeTheNextStatement) {
  ScriptedDialogHost host;
  frm.dialogs = &host;
  window.CreatePart("決定ボタン", "ボタン", TPartPosition{false, 0, 0});
  window.CreatePart("名前エディタ", "エディタ", TPartPosition{false, 0, 40});
  Label("押下", "順=順&\"押\"&名前エディタ;");
  window.WritePartProperty("決定ボタン", "イベント", "押下");
  int clicks = 0;
  host.whileOpen = [&](const DialogRequest&) {
    if (clicks++ == 0) qobject_cast<QPushButton*>(WidgetOf("決定ボタン"))->click();
  };
  Run("順=「前」\r\n名前エディタ=「表ソ」\r\n「確認」と言う\r\n順=順&「後」\r\n");
  frm.dialogs = nullptr;
  EXPECT_EQ(Value("順"), "前押表ソ後");
  EXPECT_EQ(ErrorLog().Text(), "");
}

// The main window is a form of its own: its drawing surface clicks, keys
// typed into its parts reach its key slot first, and a click on a part on it
// stays the part's.
TEST_F(PartEventsTest, TheMainWindowClicksAndSeesTheKeysOfItsParts) {
  frm.base.words.Add(THashNode::CreateVariable("順", false, 0, ""));
  window.CreatePart("名前エディタ", "エディタ", TPartPosition{false, 0, 0});
  window.CreatePart("見出しラベル", "ラベル", TPartPosition{false, 0, 100});
  Label("母艦押", "順=順&\"母\";");
  Label("母艦鍵", "順=順&\"鍵\"&押されたキー;");
  Label("編集鍵", "順=順&\"編\";");
  window.WritePartProperty("母艦", "クリックした時", "母艦押");
  window.WritePartProperty("母艦", "キー押した時", "母艦鍵");
  window.WritePartProperty("名前エディタ", "キー押した時", "編集鍵");
  auto click = [](QWidget* w, QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    }
  };
  click(window.Parts().MainImage(), QPoint(300, 300));
  EXPECT_EQ(Value("順"), "母");
  click(WidgetOf("見出しラベル"), QPoint(2, 2));
  EXPECT_EQ(Value("順"), "母");
  QWidget* edit = WidgetOf("名前エディタ");
  window.activateWindow();
  edit->setFocus();
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(edit, &a);
  EXPECT_EQ(Value("順"), "母鍵65編");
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

TEST_F(PartEventsTest, ATrackBoxDraggedSmallStopsAtTenPixelsAndReportsTheChange) {
  window.CreatePart("枠トラック", "トラック", TPartPosition{false, 20, 20});
  frm.base.words.Add(THashNode::CreateVariable("結果", false, 0, ""));
  Label("変化", "結果=結果&\"変\";");
  window.WritePartProperty("枠トラック", "変更した時", "変化");
  QWidget* track = WidgetOf("枠トラック");
  ASSERT_EQ(track->size(), QSize(105, 105));
  auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), track->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(track, &e);
  };
  // Dragged inside: moved, size kept.
  mouse(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
  mouse(QEvent::MouseMove, {52, 55}, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {52, 55}, Qt::NoButton);
  EXPECT_EQ(track->geometry(), QRect(22, 25, 105, 105));
  // The bottom-right handle dragged to 3 x 3.
  mouse(QEvent::MouseButtonPress, {102, 102}, Qt::LeftButton);
  mouse(QEvent::MouseMove, {3, 3}, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {3, 3}, Qt::NoButton);
  EXPECT_EQ(track->geometry(), QRect(22, 25, 10, 10));
  EXPECT_EQ(Value("結果"), "変変");
}

TEST_F(PartEventsTest, AnAnimationBoxClicksWhenTheButtonGoesDown) {
  window.CreatePart("動くアニメ", "アニメ", TPartPosition{false, 0, 0});
  frm.base.words.Add(THashNode::CreateVariable("結果", false, 0, ""));
  Label("押下", "結果=結果&\"押\";");
  window.WritePartProperty("動くアニメ", "イベント", "押下");
  QWidget* anime = WidgetOf("動くアニメ");
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), anime->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(anime, &press);
  EXPECT_EQ(Value("結果"), "押");
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), anime->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(anime, &release);
  EXPECT_EQ(Value("結果"), "押");

  // Frames: 画像 replaces them and starts the animation, 追加画像 appends;
  // the box takes each frame's size.
  const QString dir = QDir::tempPath() + "/pino_anime_" + QString::number(QCoreApplication::applicationPid());
  QDir().mkpath(dir);
  QImage small(20, 10, QImage::Format_RGB32), large(30, 40, QImage::Format_RGB32);
  small.fill(Qt::red);
  large.fill(Qt::blue);
  ASSERT_TRUE(small.save(dir + "/a.png") && large.save(dir + "/b.png"));
  const std::string a = platform::FromQString(dir + "/a.png"), b = platform::FromQString(dir + "/b.png");
  auto* box = static_cast<TAnimeBox*>(anime);
  window.WritePartProperty("動くアニメ", "画像", "\"" + a + "\r\n" + b + "\"");
  EXPECT_EQ(box->FrameCount(), 2);
  EXPECT_TRUE(box->Running());
  EXPECT_EQ(anime->size(), QSize(30, 40));
  window.WritePartProperty("動くアニメ", "追加画像", "\"" + a + "\"");
  EXPECT_EQ(box->FrameCount(), 3);
  EXPECT_EQ(anime->size(), QSize(20, 10));
  window.WritePartProperty("動くアニメ", "可視", "0");
  EXPECT_FALSE(box->Running());
  std::string tag;
  EXPECT_EQ(window.ReadPartProperty("動くアニメ", "可視", tag), "0");
  QDir(dir).removeRecursively();
}

TEST_F(PartEventsTest, AGridTitleClickSortsTheDataRowsUnlessSortingIsOff) {
  window.CreatePart("表グリッド", "グリッド", TPartPosition{false, 0, 0});
  window.WritePartProperty("表グリッド", "アイテム", "\"名,番\r\nb,1\r\nA,2\r\na,3\r\nC,4\r\n\"");
  auto* grid = qobject_cast<QTableWidget*>(WidgetOf("表グリッド"));
  ASSERT_NE(grid, nullptr);
  // Row 0 is the title row, shown as the header.
  auto clickTitle = [&] {
    QWidget* titles = grid->horizontalHeader()->viewport();
    const QPointF at(5, titles->height() / 2);
    QMouseEvent e(QEvent::MouseButtonPress, at, titles->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(titles, &e);
  };
  std::string tag;
  // Equal keys (A, a) keep their order; the second click turns it round.
  clickTitle();
  EXPECT_EQ(window.ReadPartProperty("表グリッド", "テキスト", tag), "名,番\r\nA,2\r\na,3\r\nb,1\r\nC,4\r\n");
  clickTitle();
  EXPECT_EQ(window.ReadPartProperty("表グリッド", "テキスト", tag), "名,番\r\nC,4\r\nb,1\r\na,3\r\nA,2\r\n");
  // The press on the title row is the grid's mouse event too, at the grid's
  // own coordinates, and its code sees the rows already sorted (equal keys
  // in the order they stood in).
  Label("押下", "順=表グリッドのテキスト;");
  window.WritePartProperty("表グリッド", "マウス押した時", "押下");
  clickTitle();
  EXPECT_EQ(Value("順"), "名,番\r\na,3\r\nA,2\r\nb,1\r\nC,4\r\n");
  EXPECT_EQ(Held(HeldWord::MouseX), std::to_string(grid->horizontalHeader()->viewport()->mapTo(grid, QPoint(5, 0)).x()));
  window.WritePartProperty("表グリッド", "ソート", "0");
  clickTitle();
  EXPECT_EQ(window.ReadPartProperty("表グリッド", "テキスト", tag), "名,番\r\na,3\r\nA,2\r\nb,1\r\nC,4\r\n");
}

// A drop as the platform delivers it, on an edit that took ファイルドロップ.
TEST_F(PartEventsTest, ASyntheticDropOnAnEditGivesItTheNames) {
  window.CreatePart("宛先エディタ", "エディタ", TPartPosition{false, 0, 0});
  window.WritePartProperty("宛先エディタ", "ファイルドロップ", "1");
  window.WritePartProperty("宛先エディタ", "ファイルドロップ", "1");
  QWidget* edit = WidgetOf("宛先エディタ");
  EXPECT_TRUE(edit->acceptDrops());
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(platform::ToQString("/tmp/表.txt")), QUrl::fromLocalFile("/tmp/b.txt")});
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &drop);
  EXPECT_EQ(platform::FromQString(qobject_cast<QLineEdit*>(edit)->text()), "/tmp/表.txt\n/tmp/b.txt");
  EXPECT_EQ(Held(HeldWord::EventValue), "/tmp/表.txt\r\n/tmp/b.txt");
  window.WritePartProperty("宛先エディタ", "ファイルドロップ", "0");
  EXPECT_FALSE(edit->acceptDrops());
}

// The editor part's control scrolls one line per wheel message, down for a
// negative delta, whatever the wheel's step.
TEST_F(PartEventsTest, TheEditorScrollsOneLinePerWheelMessage) {
  QPlainTextEdit editor;
  QStringList lines;
  for (int i = 0; i < 100; ++i) lines << QString::number(i);
  editor.setPlainText(lines.join('\n'));
  editor.resize(120, 80);
  editor.show();
  window.Parts().ConnectBridges(&editor, kPartEditor, 99);
  QScrollBar* bar = editor.verticalScrollBar();
  ASSERT_EQ(bar->value(), 0);
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(5, 5), editor.viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.viewport(), &e);
  };
  wheel(-360);
  wheel(-120);
  EXPECT_EQ(bar->value(), 2);
  wheel(240);
  EXPECT_EQ(bar->value(), 1);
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

// Every property word on every kind that can be made: taken (S), refused
// with the setting-failure message (-), or let pass without effect (.), in
// kind order 0..23. Menu items (13) take visibility and the enabled state
// but, like the pop-up menu (23), refuse the other window settings.
TEST_F(PartEventsTest, AcceptanceMatrix) {
  struct Row {
    const char* property;
    const char* value;
    const char* kinds;
  };
  const char* const everyKind = "SSSSSSSSSSSSSSSSSSSSSSS-";
  const char* const windows = "SSSSSSSSSSSSS-SSSSSSSSS-";
  const char* const evenMenus = "SSSSSSSSSSSSSSSSSSSSSSSS";
  const char* const noKind = "------------------------";
  const Row rows[] = {
      {"X", "1", windows}, {"Y", "1", windows}, {"幅", "90", windows}, {"高さ", "40", windows},
      {"W", "90", windows}, {"H", "40", windows}, {"サイズ", "(0,0,90,40)", windows},
      {"位置", "(1,1)", windows}, {"可視", "1", everyKind}, {"有効", "1", everyKind},
      {"レイアウト", "\"なし\"", windows}, {"ヒント", "\"\"", windows}, {"ファイルドロップ", "\"0\"", windows},
      {"ポケット", "\"袋\"", evenMenus},
      {"イベント", "何か", evenMenus}, {"クリックした時", "何か", evenMenus}, {"ダブルクリックした時", "何か", evenMenus},
      {"マウス押した時", "何か", evenMenus}, {"マウス離した時", "何か", evenMenus}, {"キー押した時", "何か", evenMenus},
      {"キー離した時", "何か", evenMenus}, {"変更した時", "何か", evenMenus}, {"マウス動かした時", "何か", evenMenus},
      {"ファイルドロップした時", "何か", evenMenus}, {"閉じた時", "何か", evenMenus}, {"開いた時", "何か", evenMenus},
      {"名前", "\"x\"", noKind}, {"ハンドル", "1", noKind}, {"右側", "(1,1)", noKind}, {"下側", "(1,1)", noKind},
      {"種類", "\"x\"", noKind},
      {"テキスト", "\"a\"", "SS--SSSSSSS--SSSSS-S-S--"},
      {"タイトル", "\"a\"", "SS--SSSSSSS--SSSSS-S-S--"},
      {"アイテム", "\"\"", "----SS-SS------S-SSSS---"},
      {"値", "0", "---SSS--S-S-SS---S-S----"},
      {"画像", "\"\"", "S-S----S----SS----------"},
      {"追加画像", "\"\"", "------------S-----------"},
      {"繰り返し回数", "0", "------------S-----------"},
      {"効果音", "\"\"", "------------S-----------"},
      {"ボタン機能", "0", "------------S-----------"},
      {"拡大機能", "0", "--S----S----S-----------"},
      {"最大値", "3", "---S--------------------"},
      {"最小値", "0", "---S--------------------"},
      {"向き", "\"横\"", "---S--------------------"},
      {"編集", "1", "-S--S-S-S-------S---SS--"},
      {"透過処理", "0", "--S----S-S--S-----------"},
      {"背景色", "255", "-S--SSSSSSSSS--SSSS--S--"},
      {"スクロールバー", "\"両方\"", "------S--------------S--"},
      {"フォント書体", "\"ＭＳ ゴシック\"", "SS--SSS-SSS----------S--"},
      {"フォントサイズ", "10", "SS--SSS-SSS----------S--"},
      {"フォント色", "0", "SS--SSS-SSS----------S--"},
      {"リサイズ", "1", "-------S----------------"},
      {"ショートカットキー", "\"Ctrl+S\"", "-------------S----------"},
      {"IME", "1", "-S--S-S---------S----S--"},
      {"選択文字列", "\"\"", "-S--SSS---------S---SS--"},
      {"選択位置", "0", "-S--S-S---------S---SS--"},
      {"選択文字数", "0", "-S--S-S---------S----S--"},
      {"URL", "\"about:blank\"", "--------------S---------"},
      {"スタイル", "1", "-S----SS-------S--------"},
      {"列", "0", "------S-S-------S----S--"},
      {"行", "0", "------S-S-------S----S--"},
      {"ソート", "0", "----SS--S---------------"},
      {"折り返し", "0", "------S---------S--S-S--"},
      {"ポップアップ", "右ポップアップ", "SSS.SSSSSS.....SS..SS..."},
      {"複数選択", "0", ".....S.................."},
  };
  static_assert(std::size(rows) == 65);
  Label("何か", "結果=1;");
  window.CreatePart("右ポップアップ", "ポップアップ", TPartPosition{false, 0, 0});
  for (int k = 0; k < kPartKindCount; ++k) {
    const std::string kind(PartKindWord(k));
    const std::string name = "表" + kind;
    if (k == kPartMenu) window.Parts().CreateMenuItem("__MainMenu__", name);
    else window.CreatePart(name, kind, TPartPosition{false, 0, 0});
    for (const Row& row : rows) {
      ASSERT_EQ(std::string(row.kinds).size(), 24u) << row.property;
      const char want = row.kinds[k];
      std::string failure;
      try {
        window.WritePartProperty(name, row.property, row.value);
      } catch (const EPino& e) {
        failure = e.what();
      }
      if (want == '-') {
        const std::string message = "オブジェクト\"" + name + "\"(" + kind + ")の項目,\"";
        EXPECT_NE(failure.find(message), std::string::npos) << kind << " " << row.property << ": " << failure;
        EXPECT_NE(failure.find("の設定に失敗しました。"), std::string::npos) << kind << " " << row.property;
      } else {
        EXPECT_EQ(failure, "") << kind << " " << row.property;
      }
    }
  }
  // Every property word has its row.
  std::set<int> ids;
  for (const Row& row : rows) ids.insert(PartPropertyId(row.property));
  EXPECT_EQ(ids.size(), 65u);
  EXPECT_EQ(ids.count(-1), 0u);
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
      // A face names an installed font in any width, case and spacing;
      // none gives the default face.
      {"ボタン", "フォント書体", "\"ｄｅｊａｖｕ　ｓａｎｓ｜太字｜12\"", "DejaVu Sans"},
      {"ラベル", "フォント書体", "\"dejavusans\"", "DejaVu Sans"},
      {"エディタ", "フォント書体", "\"無い書体|斜体\"", "ＭＳ ゴシック"},
      {"トラック", "背景色", "255", "255"},               {"アニメ", "値", "120", "120"},
      {"アニメ", "ボタン機能", "2", "2"},                 {"アニメ", "繰り返し回数", "3", "3"},
      {"アニメ", "効果音", "\"鳴.wav\"", "鳴.wav"},      {"アニメ", "拡大機能", "1", "1"},
      {"アニメ", "背景色", "65280", "65280"},
      {"ボタン", "位置", "(5,6)", "(5,6)"},               {"ボタン", "位置", "\"(7,8)\"", "(7,8)"},
      {"ボタン", "サイズ", "(1,2,91,42)", "(1,2,91,42)"},
  };
  // Sorted lists and combo boxes stay sorted when their items are set
  // again; letters compare without case, equal texts keep their order.
  for (const char* kind : {"リスト", "コンボ"}) {
    const std::string name = std::string("整列") + kind;
    window.CreatePart(name, kind, TPartPosition{false, 0, 0});
    window.WritePartProperty(name, "アイテム", "\"b\r\nア\r\nA\"");
    window.WritePartProperty(name, "ソート", "1");
    window.WritePartProperty(name, "アイテム", "\"b\r\nA\r\na\r\nC\"");
    std::string tag;
    EXPECT_EQ(window.ReadPartProperty(name, "アイテム", tag), "A\r\na\r\nb\r\nC\r\n") << kind;
  }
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
