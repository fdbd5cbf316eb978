// Menu parts on the offscreen main window: where items land, clicks and
// their check marks, shortcuts through key events, the menu bar's share of
// the client area, pop-up parts on controls, and the key texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <string>

#include "core/builtin_words.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/tray_icon.h"
#include "gui_test_util.h"
#include "platform/qt/qt_text.h"
#include "../support/run_script.h"

namespace pino {
namespace {

class SilentTray : public ITrayIcon {
 public:
  bool Show(const QIcon&, const QString&) override { return true; }
  void Update(const QIcon&, const QString&) override {}
  void Hide() override {}
};

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      AddHandlerRegistration(RegisterPartCommands);
      AddHandlerRegistration(RegisterMenuCommands);
      return true;
    }();
    (void)registered;
    test::AttachMainWindow(frm, window);
    frm.base.fileName = "t.pnt";
  }

  // Runs a script to its end; the error log when it stopped on an error.
  std::string Run(const std::string& source) {
    return test::RunForError(frm, source);
  }

  void Label(const std::string& name, const std::string& code) {
    frm.base.words.Add(THashNode::Create(name, true, ProgPos(MakeProgText(code)), kWordLabel, 0, "", "", ""));
  }
  QMenuBar* Bar() { return qobject_cast<QMenuBar*>(window.Parts().MenuBar()); }
  QAction* Item(const std::string& name) {
    TObjNode* record = frm.base.parts.FindByName(name);
    if (!record || !record->control) return nullptr;
    return qobject_cast<QAction*>(static_cast<TPartControl*>(record->control)->object.data());
  }
  std::string Value(const std::string& name) {
    return test::WordValue(frm, name);
  }
  std::string Read(const std::string& part, const std::string& property) {
    std::string tag;
    return window.ReadPartProperty(part, property, tag);
  }

  TfrmPino frm;
  TMainWindow window{[] { return true; }};
};

TEST_F(MenusTest, ItemsLandOnTheBarUnderItemsAndUnderPopUpParts) {
  ASSERT_EQ(Run("ファイルメニューをメニュー作成\r\n編集メニューをメニュー作成\r\n「貼付」をメニュー追加\r\n"
                "「右ポップアップ」を、ポップアップとして作成\r\n「右ポップアップ」に「切取メニュー」をメニュー追加\r\n"
                "『表示\\ソフト』をメニューパス作成\r\n"),
            "");
  ASSERT_NE(Bar(), nullptr);
  EXPECT_TRUE(Bar()->isVisible());
  const QList<QAction*> top = Bar()->actions();
  ASSERT_EQ(top.size(), 3);
  EXPECT_EQ(top[0], Item("ファイルメニュー"));
  // The parent left out: the last item made on the bar.
  EXPECT_EQ(top[0]->menu(), nullptr);  // still a clickable item
  ASSERT_NE(top[1]->menu(), nullptr);
  EXPECT_EQ(top[1]->menu()->actions(), QList<QAction*>{Item("貼付")});
  EXPECT_EQ(Item("貼付")->text(), test::S("貼付"));
  auto* popup = frm.base.parts.FindByName("右ポップアップ");
  auto* popupMenu = qobject_cast<QMenu*>(static_cast<TPartControl*>(popup->control)->object.data());
  EXPECT_EQ(popupMenu->actions(), QList<QAction*>{Item("切取メニュー")});
  EXPECT_EQ(Item("切取メニュー")->text(), test::S("切取"));
  // Two levels, split only at a "\" of its own (表 and ソ end in 0x5C).
  EXPECT_EQ(top[2], Item("表示メニュー"));
  ASSERT_NE(top[2]->menu(), nullptr);
  EXPECT_EQ(top[2]->menu()->actions(), QList<QAction*>{Item("表示_ソフトメニュー")});
  EXPECT_EQ(Item("表示_ソフトメニュー")->text(), test::S("ソフト"));
}

TEST_F(MenusTest, AClickRunsTheItemsLabelAndLeavesTheCheckMark) {
  Label("押下", "その名前をNに得る;回=回&\"押\";");
  ASSERT_EQ(Run("回=「」\r\nN=「」\r\nファイルメニューをメニュー作成\r\n「ファイル_保存メニュー」をメニュー追加\r\n"
                "「ファイル_保存メニュー」のクリックした時を押下に設定\r\n「ファイル_保存メニュー」の値を1に設定\r\n"
                "「ファイル_終了メニュー」をメニュー追加\r\n"),
            "");
  Item("ファイル_保存メニュー")->trigger();
  EXPECT_EQ(Value("N"), "ファイル_保存メニュー");
  EXPECT_EQ(Value("回"), "押");
  EXPECT_TRUE(Item("ファイル_保存メニュー")->isChecked());
  EXPECT_EQ(Read("ファイル_保存メニュー", "値"), "1");
  // An item without a check mark gets none from a click.
  Item("ファイル_終了メニュー")->trigger();
  EXPECT_FALSE(Item("ファイル_終了メニュー")->isChecked());
  EXPECT_EQ(Read("ファイル_終了メニュー", "値"), "0");
  window.WritePartProperty("ファイル_保存メニュー", "値", "0");
  Item("ファイル_保存メニュー")->trigger();
  EXPECT_FALSE(Item("ファイル_保存メニュー")->isChecked());
  EXPECT_EQ(Value("回"), "押押");
}

TEST_F(MenusTest, ShortcutKeysTriggerTheItemThroughKeyEvents) {
  Label("押下", "回=回&\"押\";");
  ASSERT_EQ(Run("回=「」\r\nファイルメニューをメニュー作成\r\n「ファイル_保存メニュー」をメニュー追加\r\n"
                "「ファイル_保存メニュー」のショートカットキーを「Ctrl+S」に設定\r\n"
                "「ファイル_保存メニュー」のクリックした時を押下に設定\r\n"
                "「ファイル_開くメニュー」をメニュー追加\r\n「ファイル_開くメニュー」のショートカットキーを「xyz」に設定\r\n"),
            "");
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(Item("ファイル_保存メニュー")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Value("回"), "押");
  EXPECT_TRUE(Item("ファイル_開くメニュー")->shortcut().isEmpty());
  // The word keeps the text given; the reading is the key text.
  EXPECT_EQ(Read("ファイル_開くメニュー", "ショートカットキー"), "");
  window.WritePartProperty("ファイル_保存メニュー", "ショートカットキー", "\"ctrl+shift+f1\"");
  EXPECT_EQ(Read("ファイル_保存メニュー", "ショートカットキー"), "Shift+Ctrl+F1");
  QTest::keyClick(&window, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Value("回"), "押押");
  // A hidden or disabled item does not answer its key.
  window.WritePartProperty("ファイル_保存メニュー", "有効", "0");
  QTest::keyClick(&window, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Value("回"), "押押");
}

TEST_F(MenusTest, VisibleEnabledCaptionAndPictureReachTheAction) {
  ASSERT_EQ(Run("ファイルメニューをメニュー作成\r\n「ファイル_保存メニュー」をメニュー追加\r\n"), "");
  QAction* save = Item("ファイル_保存メニュー");
  window.WritePartProperty("ファイル_保存メニュー", "可視", "0");
  window.WritePartProperty("ファイル_保存メニュー", "有効", "0");
  EXPECT_FALSE(save->isVisible());
  EXPECT_FALSE(save->isEnabled());
  EXPECT_EQ(Read("ファイル_保存メニュー", "可視"), "0");
  EXPECT_EQ(Read("ファイル_保存メニュー", "有効"), "0");
  window.WritePartProperty("ファイル_保存メニュー", "可視", "1");
  window.WritePartProperty("ファイル_保存メニュー", "有効", "1");
  EXPECT_TRUE(save->isVisible());
  EXPECT_TRUE(save->isEnabled());
  window.WritePartProperty("ファイル_保存メニュー", "テキスト", "\"上書き(&S)\"");
  EXPECT_EQ(save->text(), test::S("上書き(&S)"));
  EXPECT_EQ(Read("ファイル_保存メニュー", "テキスト"), "上書き(&S)");
  // A caption of "-" makes a separator, another one an item again.
  window.WritePartProperty("ファイル_保存メニュー", "テキスト", "\"-\"");
  EXPECT_TRUE(save->isSeparator());
  EXPECT_TRUE(save->text().isEmpty());  // a separator shows no text
  EXPECT_EQ(Read("ファイル_保存メニュー", "テキスト"), "-");
  window.AssignPartValue("ファイル_保存メニュー", "保存");
  EXPECT_FALSE(save->isSeparator());
  EXPECT_EQ(save->text(), test::S("保存"));
  // A picture that cannot be read is refused; none removes the icon.
  EXPECT_THROW(window.WritePartProperty("ファイル_保存メニュー", "画像", "\"無い絵.bmp\""), EPino);
  window.WritePartProperty("ファイル_保存メニュー", "画像", "\"\"");
  EXPECT_TRUE(save->icon().isNull());
}

TEST_F(MenusTest, TheBarTakesItsHeightFromTheClientArea) {
  ASSERT_EQ(Run("「(0,0)」に「上ボタン」を、ボタンとして作成\r\n"), "");
  auto* button = qobject_cast<QPushButton*>(window.Parts().WidgetOf(frm.base.parts.FindByName("上ボタン")));
  const int clientHeight = std::stoi(Read("母艦", "高さ"));
  const QSize outer = window.size();
  EXPECT_EQ(button->y(), 0);
  EXPECT_EQ(Bar(), nullptr);
  ASSERT_EQ(Run("ファイルメニューをメニュー作成\r\n「(0,10)」に「下ボタン」を、ボタンとして作成\r\n"), "");
  ASSERT_NE(Bar(), nullptr);
  const int bar = Bar()->height();
  EXPECT_GT(bar, 0);
  EXPECT_EQ(window.size(), outer);
  EXPECT_EQ(std::stoi(Read("母艦", "高さ")), clientHeight - bar);
  // Parts and the drawing surface keep their client coordinates below it.
  EXPECT_EQ(button->y(), bar);
  EXPECT_EQ(Read("上ボタン", "Y"), "0");
  EXPECT_EQ(Read("下ボタン", "Y"), "10");
  EXPECT_EQ(window.Parts().MainImage()->geometry(), QRect(0, bar, window.width(), window.height() - bar));
  // The mouse on the drawing surface counts from there too.
  QTest::mouseClick(window.Parts().MainImage(), Qt::LeftButton, {}, QPoint(5, 7));
  EXPECT_EQ(frm.base.Held(HeldWord::MouseY)->GetValue(), "7");
  window.WritePartProperty("上ボタン", "位置", "(5,6)");
  EXPECT_EQ(button->pos(), QPoint(5, 6 + bar));
  EXPECT_EQ(Read("上ボタン", "位置"), "(5,6)");
  // 高さ of the main window sets its client height.
  window.WritePartProperty("母艦", "高さ", "300");
  EXPECT_EQ(Read("母艦", "高さ"), "300");
  EXPECT_EQ(window.height(), 300 + bar);
}

TEST_F(MenusTest, APopUpPartShowsOnARightClickOfItsControl) {
  ASSERT_EQ(Run("「右ポップアップ」を、ポップアップとして作成\r\n「右ポップアップ」に「切取メニュー」をメニュー追加\r\n"
                "「決定ボタン」を、ボタンとして作成\r\n「決定ボタン」のポップアップを「右ポップアップ」に設定\r\n"),
            "");
  QWidget* button = window.Parts().WidgetOf(frm.base.parts.FindByName("決定ボタン"));
  EXPECT_EQ(button->contextMenuPolicy(), Qt::CustomContextMenu);
  auto* popup = frm.base.parts.FindByName("右ポップアップ");
  auto* menu = qobject_cast<QMenu*>(static_cast<TPartControl*>(popup->control)->object.data());
  emit button->customContextMenuRequested(QPoint(2, 2));
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  // 母艦's pop-up part also answers a right click on the tray icon.
  auto tray = std::make_unique<SilentTray>();
  SilentTray* icon = tray.get();
  window.Parts().SetTray(std::move(tray));
  window.WritePartProperty("母艦", "ポップアップ", "右ポップアップ");
  icon->onClick(ITrayIcon::Click::Right);
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  // A name that is no pop-up part is refused with the name.
  std::string failure;
  try {
    window.WritePartProperty("決定ボタン", "ポップアップ", "\"決定ボタン\"");
  } catch (const EPino& e) {
    failure = e.what();
  }
  EXPECT_NE(failure.find("の設定に失敗しました。\"決定ボタンは、ポップアップメニューではありません。"), std::string::npos)
      << failure;
}

TEST_F(MenusTest, ADestroyedItemIsHiddenAtOnceAndNoLongerTheLastItem) {
  ASSERT_EQ(Run("ファイルメニューをメニュー作成\r\n「ファイル_保存メニュー」をメニュー追加\r\n"), "");
  QPointer<QAction> file = Item("ファイルメニュー");
  QPointer<QAction> save = Item("ファイル_保存メニュー");
  ASSERT_EQ(Run("「ファイルメニュー」を部品破壊\r\n"), "");
  EXPECT_FALSE(file->isVisible());
  try {
    window.Parts().CreateMenuItem("__LastMenuItem__", "甲");
    ADD_FAILURE() << "an item was added under a destroyed item";
  } catch (const EPino& e) {
    EXPECT_NE(std::string(e.what()).find("部品\"__LastMenuItem__\"は、作成されていません。"), std::string::npos);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(file.isNull());
  // Its items went with it.
  EXPECT_TRUE(save.isNull());
  EXPECT_THROW(Read("ファイル_保存メニュー", "値"), EPino);
}

TEST(MenuKeys, KeyTextsAndShortcuts) {
  struct Case {
    const char* text;
    QKeySequence key;
    const char* back;
  };
  const Case cases[] = {
      {"Ctrl+S", QKeySequence(Qt::CTRL | Qt::Key_S), "Ctrl+S"},
      {"ctrl+s", QKeySequence(Qt::CTRL | Qt::Key_S), "Ctrl+S"},
      {"Ctrl+Shift+F1", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F1), "Shift+Ctrl+F1"},
      {"Alt+X", QKeySequence(Qt::ALT | Qt::Key_X), "Alt+X"},
      {"Ins", QKeySequence(Qt::Key_Insert), "Ins"},
      {"Del", QKeySequence(Qt::Key_Delete), "Del"},
      {"Shift+BkSp", QKeySequence(Qt::SHIFT | Qt::Key_Backspace), "Shift+BkSp"},
      {"Esc", QKeySequence(Qt::Key_Escape), "Esc"},
      {"Ctrl+Enter", QKeySequence(Qt::CTRL | Qt::Key_Return), "Ctrl+Enter"},
      {"Space", QKeySequence(Qt::Key_Space), "Space"},
      {"PgUp", QKeySequence(Qt::Key_PageUp), "PgUp"},
      {"PgDn", QKeySequence(Qt::Key_PageDown), "PgDn"},
      {"Ctrl+Home", QKeySequence(Qt::CTRL | Qt::Key_Home), "Ctrl+Home"},
      {"Down", QKeySequence(Qt::Key_Down), "Down"},
      {"F12", QKeySequence(Qt::Key_F12), "F12"},
      {"Ctrl+0", QKeySequence(Qt::CTRL | Qt::Key_0), "Ctrl+0"},
      // Texts that name no key.
      {"xyz", QKeySequence(), ""},
      {"", QKeySequence(), ""},
      {"Ctrl+", QKeySequence(), ""},
      {"F0", QKeySequence(), ""},
      {"F01", QKeySequence(), ""},
      {"F99", QKeySequence(), ""},
      {"Ctrl+表", QKeySequence(), ""},
      {"Ctrl S", QKeySequence(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortcutOfText(c.text), c.key) << c.text;
    EXPECT_EQ(TextOfShortcut(ShortcutOfText(c.text)), c.back) << c.text;
  }
}

}  // namespace
}  // namespace pino
