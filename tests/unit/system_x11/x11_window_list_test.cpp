// The X11 window list on a private Xvfb display: another program's window
// is listed, this program's own xcb window is brought to the front by its
// title and typed into through XTest. Skipped when Xvfb is missing.
#include "platform/x11/x11_window_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <thread>

#include "platform/qt/qt_event_loop.h"
#include "platform/text.h"
#include "system/process_start.h"
#include "system/send_keys.h"

namespace pino {
namespace {

// Per test, starts a private Xvfb and points DISPLAY at it; TearDown stops xmessage before Xvfb,
// and any pid left at -1 (never spawned, or the test was skipped) is passed over.
class X11WindowListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = FindExecutableInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is missing (package xvfb); the X11 window list is not checked";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Xvfb picks a free display and writes its number to the pipe.
    const std::string fd = std::to_string(fds[1]);
    SpawnOptions options;
    // The child must inherit fds[1], or Xvfb could not write its display number into the pipe.
    options.closeOtherFiles = false;
    xvfb_ = SpawnProgram(xvfb, {"Xvfb", "-displayfd", fd, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, options);
    // With the parent's write end closed, the read loop ends at end of file if Xvfb exits without
    // writing, instead of blocking.
    close(fds[1]);
    ASSERT_GT(xvfb_, 0);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty());
    display_ = ":" + number;
    // Set before anything connects, so X11WindowList, xmessage and Qt's xcb platform all use this
    // server.
    setenv("DISPLAY", display_.c_str(), 1);
  }
  void TearDown() override {
    for (pid_t pid : {xmessage_, xvfb_}) {
      if (pid > 0) {
        kill(pid, SIGTERM);
        // Reaps the child so no zombie is left between tests.
        waitpid(pid, nullptr, 0);
      }
    }
  }
  // A title counts only on an exact match.
  static bool Titled(const std::vector<TTopWindow>& windows, const std::string& title) {
    for (const TTopWindow& w : windows) {
      if (w.title == title) return true;
    }
    return false;
  }

  pid_t xvfb_ = -1, xmessage_ = -1;
  std::string display_;
};

TEST_F(X11WindowListTest, ListsActivatesAndTypes) {
  auto list = X11WindowList::Open(display_);
  ASSERT_TRUE(list);

  const std::string xmessage = FindExecutableInPath("xmessage");
  if (!xmessage.empty()) {
    xmessage_ = SpawnProgram(xmessage, {"xmessage", "-title", "x11-list-check", "hello"}, SpawnOptions{});
    bool seen = false;
    // Polls for up to 100 × 50 ms, about five seconds, since xmessage maps its window
    // asynchronously.
    for (int i = 0; i < 100 && !seen; ++i) {
      seen = Titled(list->VisibleWindows(), "x11-list-check");
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(seen);
  }

  // Must precede the QApplication constructor, which picks its platform plugin then.
  qputenv("QT_QPA_PLATFORM", "xcb");
  int argc = 1;
  char name[] = "x11_window_list_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QtEventLoop loop;
  QWidget window;
  window.setWindowTitle(QString::fromStdString(platform::Cp932ToUtf8("X11キー受信")));
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  layout->addWidget(edit);
  int returns = 0;
  QObject::connect(edit, &QLineEdit::returnPressed, [&returns] { ++returns; });
  window.show();
  edit->setFocus();
  for (int i = 0; i < 100 && !Titled(list->VisibleWindows(), "X11キー受信"); ++i) loop.Wait(50);

  ASSERT_TRUE(ActivateWindow(*list, &loop, "X11キー", "", 0));
  // Keys go to whichever window X has focused, so typing waits until this one is active.
  for (int i = 0; i < 40 && !window.isActiveWindow(); ++i) loop.Wait(50);
  // Shift covers "ab" giving "AB", "~" presses Enter once, {BS} removes "B", then "c": "Ac".
  list->SendKeyActions(ParseSendKeys("+(ab)~{BS}c"));
  for (int i = 0; i < 40 && edit->text() != "Ac"; ++i) loop.Wait(50);
  EXPECT_EQ(edit->text(), "Ac");
  EXPECT_EQ(returns, 1);
  // Characters are typed as themselves, whatever the X keyboard layout.
  list->SendKeyActions(ParseSendKeys("@{+ 2}"));
  // "{+ 2}" types "+" twice, so the text grows to "Ac@++".
  for (int i = 0; i < 40 && edit->text() != "Ac@++"; ++i) loop.Wait(50);
  EXPECT_EQ(edit->text(), "Ac@++");
}

}  // namespace
}  // namespace pino
