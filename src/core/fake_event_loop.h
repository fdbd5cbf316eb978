// An event loop for tests: a virtual clock in milliseconds, timers ordered by
// due time, a queue of posted tasks. It never sleeps: waiting moves the clock
// and fires the timers that fall due on the way.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "core/event_loop.h"

namespace pino {

class FakeEventLoop : public IEventLoop {
 public:
  void ProcessPendingEvents() override;
  bool Wait(int milliseconds) override;
  TimerId StartSingleShot(int milliseconds, std::function<void()> callback) override;
  void CancelTimer(TimerId id) override;
  void PostIdle(std::function<void()> task) override;
  // Runs posted tasks and timers (moving the clock to each) until a quit.
  // When nothing is left that could ever run, a real loop would block for
  // good; this one returns and Starved() tells.
  int Run() override;
  void Quit(int exitCode = 0) override;
  bool QuitRequested() const override { return quit_; }
  int AddWakeSource() override;
  void RemoveWakeSource(int source) override;
  bool CanWake() const override;
  void SetDispatchListener(std::function<void()> listener) override { listener_ = std::move(listener); }

  int64_t Now() const { return now_; }
  bool Starved() const { return starved_; }
  int ExitCode() const { return exitCode_; }
  size_t PendingTimers() const { return timers_.size(); }

 private:
  // Runs the posted tasks queued now and the timers due at the current time.
  // True when anything ran.
  bool RunDue();
  void Dispatched();

  int64_t now_ = 0;
  int nextId_ = 1;
  // (due time, id) -> callback; ids keep equal due times in start order.
  std::map<std::pair<int64_t, TimerId>, std::function<void()>> timers_;
  std::deque<std::function<void()>> tasks_;
  std::set<int> wakeSources_;
  int waits_ = 0;  // running Waits
  std::function<void()> listener_;
  bool quit_ = false;
  bool starved_ = false;
  int exitCode_ = 0;
};

}  // namespace pino
