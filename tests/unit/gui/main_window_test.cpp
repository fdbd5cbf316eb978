#include "gui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <stdexcept>
#include <string>

#include "platform/qt/qt_event_loop.h"

using namespace pino;

namespace {

void EnsureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "unit_gui";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);
}

TEST(MainWindowTest, SizeAndTitle) {
  EnsureApplication();
  TMainWindow window([] { return true; });
  EXPECT_EQ(window.size(), QSize(628, 445));
  EXPECT_EQ(window.windowTitle(), QStringView(u"ぴのたる").toString());
  EXPECT_FALSE(window.isVisible());
  window.ShowMainWindow();
  EXPECT_TRUE(window.isVisible());
}

TEST(MainWindowTest, CloseAsksTheCloseQuery) {
  EnsureApplication();
  int asked = 0;
  bool allow = false;
  TMainWindow window([&] {
    ++asked;
    return allow;
  });
  window.ShowMainWindow();
  window.CloseMainWindow();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window.isVisible());  // refused
  allow = true;
  window.CloseMainWindow();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(window.isVisible());
}

TEST(MainWindowTest, HiddenWindowStillAsksAndExceptionsStayInside) {
  EnsureApplication();
  int asked = 0;
  TMainWindow window([&]() -> bool {
    ++asked;
    throw std::runtime_error("x");
  });
  window.CloseMainWindow();  // never shown (母艦浮上, or no script)
  EXPECT_EQ(asked, 1);
}

TEST(QtEventLoopTest, TimersTasksAndQuit) {
  EnsureApplication();
  QtEventLoop loop;
  std::string log;
  int dispatched = 0;
  loop.SetDispatchListener([&] { ++dispatched; });
  loop.PostIdle([&] { log += "t"; });
  const auto cancelled = loop.StartSingleShot(0, [&] { log += "x"; });
  loop.StartSingleShot(0, [&] {
    log += "s";
    throw std::runtime_error("stays inside");
  });
  loop.CancelTimer(cancelled);
  EXPECT_TRUE(loop.CanWake());
  loop.StartSingleShot(1, [&] { loop.Quit(4); });
  // A wait ends early on the quit; the main loop then returns at once.
  EXPECT_FALSE(loop.Wait(60000));
  EXPECT_EQ(log, "ts");
  EXPECT_EQ(dispatched, 3);
  EXPECT_EQ(loop.Run(), 4);
  EXPECT_FALSE(loop.CanWake());
}

}  // namespace
