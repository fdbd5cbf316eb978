// The editor part (Tエディタ) offscreen: the main window's settings on a new
// part, the properties that go through its editor, its change event, and
// the settings dialog asked through the dialog host.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWheelEvent>
#include <unistd.h>

#include <filesystem>

#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/fake_event_loop.h"
#include "core/fake_services.h"
#include "core/pino.h"
#include "core/registry.h"
#include "editor/editor_prop.h"
#include "editor/settings_stream.h"
#include "gui/commands/commands.h"
#include "gui/editor_ex.h"
#include "gui/main_window.h"
#include "gui/part_layer.h"
#include "platform/qt/qt_text.h"
#include "../support/run_script.h"

namespace pino {
namespace {

// Wires an interpreter, a fake event loop, a scripted dialog host and an offscreen main window
// together, so scripts create parts as real widgets and any dialog request goes to the scripted
// host.
class EditorPartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static initialiser registers the three command groups once per process; running it in
    // every SetUp would register the handlers again.
    static const bool registered = [] {
      AddHandlerRegistration(RegisterPartCommands);
      AddHandlerRegistration(RegisterEditorPartCommands);
      AddHandlerRegistration(RegisterEditCommands);
      return true;
    }();
    (void)registered;
    // The interpreter reaches the window, the loop and the dialog host through these pointers, so
    // all three are set before the window attaches it.
    frm.RegisterBuiltinWords();
    frm.windows = &window;
    frm.loop = &loop;
    frm.dialogs = &dialogs;
    window.AttachInterpreter(&frm);
    window.resize(400, 300);
    window.show();
    frm.base.fileName = "t.pnt";
  }
  // Members are destroyed in reverse order, so dialogs goes before frm; clearing the pointer keeps
  // frm from holding it once dialogs is gone.
  void TearDown() override { frm.dialogs = nullptr; }

  // Returns the error text of the run, which is empty when the script succeeds; the tests assert
  // "" for success.
  std::string Run(const std::string& source) {
    return test::RunForError(frm, source);
  }
  std::string Var(const std::string& name) {
    return test::WordValue(frm, name);
  }
  // Goes from a part name to its record in frm.base.parts and then to its widget; qobject_cast
  // gives null when that widget is not a TEditorEx.
  TEditorEx* Part(const std::string& name) {
    return qobject_cast<TEditorEx*>(window.Parts().WidgetOf(frm.base.parts.FindByName(name)));
  }

  TfrmPino frm;
  FakeEventLoop loop;
  ScriptedDialogHost dialogs;
  TMainWindow window{[] { return true; }};
};

TEST_F(EditorPartTest, ANewPartHasTheMainWindowsSettings) {
  ASSERT_EQ(Run("文字サイズは20\r\n「甲Tエディタ」をTエディタとして作成。\r\n"), "");
  TEditorEx* part = Part("甲Tエディタ");
  ASSERT_NE(part, nullptr);
  TEditorProp expected;
  SetEditorPartDefaults(expected);
  TEditorProp got;
  // got copies the part's editor settings; expected is the defaults with an empty extension list,
  // compared through their saved text so that every setting counts.
  got.Assign(part->Editor());
  expected.SetFileExtList({});
  EXPECT_EQ(SaveSettings(got), SaveSettings(expected));
  EXPECT_EQ(part->Editor().ScrollBars(), ssBoth);
  EXPECT_EQ(part->Editor().Font().Height(), -12);
}

// Selection positions and lengths count two bytes for each of these characters: position 4 skips
// "表示", length 4 covers "ソフ", and replacing that selection gives "表示〜ト".
TEST_F(EditorPartTest, PropertiesGoThroughTheEditor) {
  ASSERT_EQ(Run("「E」をTエディタとして作成。\r\n"
                "Eは「表示ソフト\r\nabc」\r\n"
                "全文は「{E}」\r\n"
                "Eの選択位置は4\r\n"
                "Eの選択文字数は4\r\n"
                "選は、Eの選択文字列\r\n"
                "位は、Eの選択位置\r\n"
                "数は、Eの選択文字数\r\n"
                "Eの選択文字列は「〜」\r\n"
                "後は、Eのテキスト\r\n"
                "Eの行は1\r\n"
                "Eの列は2\r\n"
                "行は、Eの行\r\n"
                "列は、Eの列\r\n"
                "Eの編集は0\r\n"
                "編は、Eの編集\r\n"
                "Eの折り返しは1\r\n"
                "折は、Eの折り返し\r\n"),
            "");
  EXPECT_EQ(Var("全文"), "表示ソフト\r\nabc");
  EXPECT_EQ(Var("選"), "ソフ");
  EXPECT_EQ(Var("位"), "4");
  EXPECT_EQ(Var("数"), "4");
  EXPECT_EQ(Var("後"), "表示〜ト\r\nabc");
  EXPECT_EQ(Var("行"), "1");
  EXPECT_EQ(Var("列"), "2");
  EXPECT_EQ(Var("編"), "0");
  EXPECT_EQ(Var("折"), "1");
  TEditor& e = Part("E")->Editor();
  // The script's last property writes show on the editor itself: read-only after the edit property
  // is set to 0, and only the vertical scroll bar once wrapping is on.
  EXPECT_TRUE(e.ReadOnly());
  EXPECT_EQ(e.ScrollBars(), ssVertical);
  EXPECT_EQ(e.Row(), 1);
  EXPECT_EQ(e.Col(), 2);
}

TEST_F(EditorPartTest, TheSettingsDialogGoesThroughTheDialogHost) {
  ASSERT_EQ(Run("「E」をTエディタとして作成。\r\nEのTエディタ設定。\r\n"), "");
  // The scripted host logs each request; the first run asks exactly once.
  ASSERT_EQ(dialogs.Log().size(), 1u);
  const DialogRequest& r = dialogs.Log()[0];
  EXPECT_EQ(r.kind, DialogKind::EditorProperties);
  TEditorProp asked;
  // initialText carries the part's settings in SaveSettings form, so LoadSettings reads them back,
  // here with a white background.
  ASSERT_TRUE(LoadSettings(asked, r.initialText));
  EXPECT_EQ(asked.Color(), clWhite);

  // The answer is the edited set.
  asked.SetWordWrap(true);
  asked.WrapOption().SetWrapByte(20);
  // The queued answer goes to the next request, and its text is loaded into the editor as the new
  // settings.
  DialogAnswer a;
  a.cancelled = false;
  a.button = DialogButton::Ok;
  a.text = SaveSettings(asked);
  dialogs.QueueAnswer(a);
  // 30 bytes of 'x' wrapped at 20 bytes take two rows, 20 and 10.
  ASSERT_EQ(Run("Eは「" + std::string(30, 'x') + "」\r\nEのTエディタ設定。\r\n"), "");
  TEditor& e = Part("E")->Editor();
  EXPECT_TRUE(e.WordWrap());
  EXPECT_EQ(e.RowCount(), 2);
}

TEST_F(EditorPartTest, ChangesRunTheChangeEvent) {
  ASSERT_EQ(Run("「E」をTエディタとして作成。\r\n"
                "回数記録は0\r\n"
                "Eの変更した時は変化\r\n"
                "待機\r\n"
                "*変化\r\n"
                "回数記録は、回数記録+1\r\n"
                "戻る\r\n"),
            "");
  TEditorEx* part = Part("E");
  // Each key click changes the text, so the handler runs once per key: "ab" gives a count of 2.
  QTest::keyClicks(part, "ab");
  EXPECT_EQ(Var("回数記録"), "2");
  EXPECT_EQ(part->Editor().GetText(), "ab");
}

TEST_F(EditorPartTest, EditCommandsGoThroughTheEditor) {
  ASSERT_EQ(Run("「E」をTエディタとして作成。\r\n"
                "Eは「表示ソフト」\r\n"
                "Eの全て選択を実行。\r\n"
                "Eの選択文字列コピー。\r\n"
                "Eの選択位置は4\r\n"
                "Eの選択文字数は2\r\n"
                "Eの選択文字列切り取り。\r\n"
                "切後は「{E}」\r\n"
                "Eの元に戻す実行。\r\n"
                "戻後は「{E}」\r\n"),
            "");
  // The clipboard holds what the cut took, because the cut ran after the copy: position 4 with
  // length 2 is the single character "ソ".
  EXPECT_EQ(platform::FromQString(QGuiApplication::clipboard()->text()), "ソ");
  EXPECT_EQ(Var("切後"), "表示フト");
  EXPECT_EQ(Var("戻後"), "表示ソフト");
}

TEST_F(EditorPartTest, SavingChecksAndWritesOnePathBelowTheCurrentFolder) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps test processes that run at the same time apart.
  const fs::path dir = fs::temp_directory_path() / ("edpart-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  FakePinoServices services;
  frm.base.services = &services;
  // The base folder is dir/sub while the current folder is dir; the checks below show the file
  // lands in the current folder and not in the base folder.
  frm.base.baseFolder = (dir / "sub").string() + "/";
  const std::string run = Run("「E」をTエディタとして作成。\r\nEを「e.ini」へTエディタ設定を保存。\r\n");
  // The services pointer and the current folder are reset before any assertion, so a failing
  // ASSERT cannot leave them set for later tests.
  frm.base.services = nullptr;
  fs::current_path(old);
  EXPECT_EQ(run, "");
  ASSERT_EQ(services.calls.size(), 1u);
  // The fake services record one confirmation for the absolute target path before the write.
  EXPECT_EQ(services.calls[0], "ConfirmFileOperation:" + (dir / "e.ini").string());
  EXPECT_TRUE(fs::exists(dir / "e.ini"));
  EXPECT_FALSE(fs::exists(dir / "sub" / "e.ini"));
  fs::remove_all(dir);
}

TEST_F(EditorPartTest, AWheelNotchScrollsOneRow) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "行" + std::to_string(i) + "\r\n";
  ASSERT_EQ(Run("「E」をTエディタとして作成。\r\nEは「" + text + "」\r\n"), "");
  TEditorEx* part = Part("E");
  ASSERT_EQ(part->Editor().TopRow(), 0);
  // Builds a purely vertical wheel event with the given angle delta and sends it straight to the
  // viewport, with no mouse movement involved.
  auto wheel = [&](int delta) {
    const QPointF at(20, 20);
    QWheelEvent event(at, part->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(part->viewport(), &event);
  };
  // -120 scrolls down one row.
  wheel(-120);
  EXPECT_EQ(part->Editor().TopRow(), 1);
  // A message is one row, whatever its step.
  wheel(-480);
  EXPECT_EQ(part->Editor().TopRow(), 2);
  // +120 scrolls back up one row.
  wheel(120);
  EXPECT_EQ(part->Editor().TopRow(), 1);
}

}  // namespace
}  // namespace pino
