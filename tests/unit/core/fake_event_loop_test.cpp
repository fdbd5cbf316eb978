/*
 * Checks the fake event loop: timers fire in due order against a virtual clock, cancelled timers
 * never fire, Quit ends both Wait and Run with its code, Run reports starvation when nothing is
 * left to wake it, and wake sources keep CanWake true until removed.
 */
#include "core/fake_event_loop.h"

#include <gtest/gtest.h>

#include <string>

using namespace pino;

TEST(FakeEventLoopTest, WaitFiresDueTimersInOrderAndMovesTheClock) {
  FakeEventLoop loop;
  std::string log;
  loop.StartSingleShot(300, [&] { log += "b"; });
  loop.StartSingleShot(100, [&] { log += "a"; });
  const auto cancelled = loop.StartSingleShot(200, [&] { log += "x"; });
  loop.StartSingleShot(900, [&] { log += "late"; });
  loop.CancelTimer(cancelled);
  // Wait(500) moves the clock to 500 and fires the 100 and 300 timers by due time, not start
  // order; it returns true because no Quit came.
  EXPECT_TRUE(loop.Wait(500));
  EXPECT_EQ(log, "ab");
  EXPECT_EQ(loop.Now(), 500);
  EXPECT_TRUE(loop.CanWake());  // the 900 ms timer is pending
}

TEST(FakeEventLoopTest, QuitEndsWaitAndRun) {
  FakeEventLoop loop;
  loop.StartSingleShot(100, [&] { loop.Quit(3); });
  // The Quit inside the 100 ms timer makes Wait return false and stops the clock at 100 instead of
  // 1000.
  EXPECT_FALSE(loop.Wait(1000));
  EXPECT_EQ(loop.Now(), 100);
  // Run hands back the code given to the earlier Quit, and the quit state keeps later Waits
  // returning false.
  EXPECT_EQ(loop.Run(), 3);
  EXPECT_FALSE(loop.Wait(10));
}

TEST(FakeEventLoopTest, RunDispatchesTasksAndTimersAndReportsStarvation) {
  FakeEventLoop loop;
  int dispatched = 0;
  loop.SetDispatchListener([&] { ++dispatched; });
  std::string log;
  loop.PostIdle([&] { log += "t"; loop.StartSingleShot(50, [&] { log += "s"; }); });
  // The idle task starts a timer, so Run goes on until that 50 ms timer fires; with nothing left
  // to wake it, Run ends with 0, sets Starved, and the listener has run once for the task and once
  // for the timer.
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(log, "ts");
  EXPECT_TRUE(loop.Starved());
  EXPECT_EQ(dispatched, 2);
  EXPECT_FALSE(loop.CanWake());
}

TEST(FakeEventLoopTest, WakeSourcesCountUntilRemoved) {
  FakeEventLoop loop;
  const int source = loop.AddWakeSource();
  EXPECT_TRUE(loop.CanWake());
  int dispatched = 0;
  loop.SetDispatchListener([&] { ++dispatched; });
  loop.RemoveWakeSource(source);
  loop.ProcessPendingEvents();
  EXPECT_EQ(dispatched, 1);  // removal gives the listener a turn
  EXPECT_FALSE(loop.CanWake());
}
