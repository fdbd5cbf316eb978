// The executable's own event loop: its order of work, its waits and its
// hand-over to the window layer's loop (a FakeEventLoop stands in for Qt's).
#include "app/host/host_event_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "core/fake_event_loop.h"

namespace pino {
namespace {

// A descriptor watcher that records what is watched.
class RecordingWatcher : public IFdWatcher {
 public:
  int WatchReadable(int fd, std::function<void()> onReadable) override {
    const int id = next++;
    watched[id] = {fd, std::move(onReadable)};
    return id;
  }
  void Unwatch(int id) override { watched.erase(id); }
  std::map<int, std::pair<int, std::function<void()>>> watched;
  int next = 100;
};

TEST(HostEventLoop, RunsTasksBeforeTimersAndTimersByDueTime) {
  HostEventLoop loop;
  std::string log;
  int listened = 0;
  loop.SetDispatchListener([&] { ++listened; });
  loop.StartSingleShot(20, [&] { log += "late,"; });
  loop.StartSingleShot(5, [&] { log += "early,"; });
  const auto cancelled = loop.StartSingleShot(10, [&] { log += "cancelled,"; });
  loop.StartSingleShot(0, [&] { log += "zero,"; });
  loop.PostIdle([&] { log += "task,"; });
  loop.CancelTimer(cancelled);
  loop.CancelTimer(9999);  // unknown: nothing
  EXPECT_TRUE(loop.CanWake());
  loop.StartSingleShot(30, [&] { loop.Quit(7); });
  EXPECT_EQ(loop.Run(), 7);
  EXPECT_EQ(log, "task,zero,early,late,");
  EXPECT_EQ(listened, 5);
  EXPECT_FALSE(loop.CanWake());
  // After a quit, waits end at once and Run returns the first code.
  EXPECT_FALSE(loop.Wait(1000));
  loop.Quit(3);
  EXPECT_EQ(loop.Run(), 7);
}

TEST(HostEventLoop, WaitRunsTimersAndAQuitEndsEveryWait) {
  HostEventLoop loop;
  std::string log;
  loop.StartSingleShot(1, [&] {
    log += "outer,";
    // A nested wait (a timer event that waits) runs the next timer.
    EXPECT_TRUE(loop.CanWake());
    EXPECT_FALSE(loop.Wait(5000));
    log += "nested-ended,";
  });
  loop.StartSingleShot(10, [&] {
    log += "quit,";
    loop.Quit(0);
  });
  EXPECT_FALSE(loop.Wait(5000));
  EXPECT_EQ(log, "outer,quit,nested-ended,");
}

TEST(HostEventLoop, WaitReturnsAfterItsTimeAndWakeSourcesCount) {
  HostEventLoop loop;
  EXPECT_TRUE(loop.Wait(2));
  EXPECT_FALSE(loop.CanWake());
  const int source = loop.AddWakeSource();
  EXPECT_TRUE(loop.CanWake());
  int listened = 0;
  loop.SetDispatchListener([&] { ++listened; });
  loop.RemoveWakeSource(source);
  // Its going away is a turn of its own, so the rest check runs again.
  EXPECT_TRUE(loop.CanWake());
  loop.ProcessPendingEvents();
  EXPECT_EQ(listened, 1);
  EXPECT_FALSE(loop.CanWake());
}

TEST(HostEventLoop, WatchedDescriptorsWakeTheLoop) {
  HostEventLoop loop;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string got;
  const int watch = loop.WatchReadable(fds[0], [&] {
    char c[16];
    const ssize_t n = read(fds[0], c, sizeof c);
    if (n > 0) got.append(c, static_cast<size_t>(n));
    loop.Quit(0);
  });
  loop.StartSingleShot(5, [&] { ASSERT_EQ(write(fds[1], "ab", 2), 2); });
  // Watches are no reason to stay: a timer has to keep the loop going.
  loop.StartSingleShot(5000, [] {});
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(got, "ab");
  loop.Unwatch(watch);
  close(fds[0]);
  close(fds[1]);
}

TEST(HostEventLoop, HandOverKeepsTimersTasksSourcesAndWatches) {
  HostEventLoop loop;
  FakeEventLoop target;
  RecordingWatcher watcher;
  std::string log;
  int listened = 0;
  loop.SetDispatchListener([&] { ++listened; });
  loop.StartSingleShot(50, [&] { log += "b,"; });
  const auto kept = loop.StartSingleShot(10, [&] { log += "a,"; });
  const auto cancelled = loop.StartSingleShot(30, [&] { log += "cancelled,"; });
  loop.PostIdle([&] { log += "task,"; });
  const int source = loop.AddWakeSource();
  const int watch = loop.WatchReadable(42, [&] { log += "input,"; });

  loop.HandOver(target, watcher);
  EXPECT_TRUE(loop.HandedOver());
  // Our ids still reach the moved timers.
  loop.CancelTimer(cancelled);
  EXPECT_EQ(target.PendingTimers(), 2u);
  (void)kept;
  ASSERT_EQ(watcher.watched.size(), 1u);
  EXPECT_EQ(watcher.watched.begin()->second.first, 42);
  // New work goes to the target too.
  loop.StartSingleShot(20, [&] { log += "new,"; });
  EXPECT_TRUE(loop.Wait(100));
  EXPECT_EQ(log, "task,a,new,b,");
  EXPECT_EQ(listened, 4);
  EXPECT_TRUE(loop.CanWake());  // the wake source
  loop.RemoveWakeSource(source);
  loop.ProcessPendingEvents();
  EXPECT_FALSE(loop.CanWake());
  loop.Unwatch(watch);
  EXPECT_TRUE(watcher.watched.empty());
  loop.Quit(4);
  EXPECT_TRUE(target.QuitRequested());
  EXPECT_EQ(loop.Run(), 4);
}

TEST(HostEventLoop, AWaitInProgressGoesOnInTheNewLoop) {
  HostEventLoop loop;
  FakeEventLoop target;
  RecordingWatcher watcher;
  std::string log;
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
  };
  long long handed_over_at = 0;
  Clock::time_point start;
  loop.StartSingleShot(30, [&] {
    // The window layer loads while a wait is running.
    loop.HandOver(target, watcher);
    handed_over_at = since(start);
    loop.StartSingleShot(200, [&] { log += "after-load,"; });
    log += "loaded,";
  });
  // What is left of the 100 ms runs in the target's clock (about 70 ms, not
  // the whole wait again); the 200 ms timer is still pending. A loaded
  // machine may run the first timer late, so the share is measured, not
  // assumed, with room for a thread that is put off between two statements.
  start = Clock::now();
  EXPECT_TRUE(loop.Wait(100));
  const long long waited_for_real = since(start);
  EXPECT_EQ(log, "loaded,");
  EXPECT_LE(target.Now() + handed_over_at, 100 + 15);
  EXPECT_GE(target.Now() + waited_for_real, 99);
  EXPECT_TRUE(loop.CanWake());
  loop.StartSingleShot(300, [&] { loop.Quit(2); });
  EXPECT_EQ(loop.Run(), 2);
  EXPECT_EQ(log, "loaded,after-load,");
}

TEST(HostEventLoop, AQuitBeforeTheHandOverIsPassedOn) {
  HostEventLoop loop;
  FakeEventLoop target;
  RecordingWatcher watcher;
  loop.Quit(5);
  loop.HandOver(target, watcher);
  EXPECT_TRUE(target.QuitRequested());
  EXPECT_EQ(loop.Run(), 5);
}

}  // namespace
}  // namespace pino
