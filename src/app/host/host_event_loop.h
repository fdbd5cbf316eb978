// The event loop of the running program as the executable owns it. Until the
// window layer is loaded it is a loop of its own over poll(2): timers ordered
// by due time, posted tasks, watched file descriptors (the macro socket). A
// run that opens no window never needs more, so it starts without Qt.
//
// When the window layer loads (at start with a display, on first need in a
// headless run) HandOver moves everything pending to the window layer's loop
// and from then on every call is passed on to it: timers keep their ids and
// their remaining time, posted tasks their order, wake sources and watched
// descriptors stay registered, a quit already asked for is passed on, and a
// Wait or Run in progress goes on inside the new loop for the time it has
// left. The handlers and services keep this object as their loop throughout.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "core/event_loop.h"

namespace pino {

// Watches file descriptors for input inside a loop.
class IFdWatcher {
 public:
  virtual ~IFdWatcher() = default;
  // Calls onReadable (from the loop) while the descriptor has input or was
  // closed by the peer. The id ends the watch.
  virtual int WatchReadable(int fd, std::function<void()> onReadable) = 0;
  virtual void Unwatch(int id) = 0;
};

class HostEventLoop : public IEventLoop, public IFdWatcher {
 public:
  HostEventLoop() = default;
  HostEventLoop(const HostEventLoop&) = delete;
  HostEventLoop& operator=(const HostEventLoop&) = delete;

  void ProcessPendingEvents() override;
  bool Wait(int milliseconds) override;
  TimerId StartSingleShot(int milliseconds, std::function<void()> callback) override;
  void CancelTimer(TimerId id) override;
  void PostIdle(std::function<void()> task) override;
  int Run() override;
  void Quit(int exitCode = 0) override;
  bool QuitRequested() const override { return quit_; }
  int AddWakeSource() override;
  void RemoveWakeSource(int source) override;
  bool CanWake() const override;
  void SetDispatchListener(std::function<void()> listener) override;

  int WatchReadable(int fd, std::function<void()> onReadable) override;
  void Unwatch(int id) override;

  // Moves everything to the window layer's loop (and its descriptor
  // watcher); both must outlive this object's use. Once only.
  void HandOver(IEventLoop& target, IFdWatcher& watcher);
  bool HandedOver() const { return target_ != nullptr; }
  // Lets go of the window layer's loop before it is freed, at the end of
  // the run: what comes after stays here and never runs.
  void Detach();

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    Clock::time_point due;
    std::function<void()> callback;
  };

  // One turn: the posted tasks that were waiting, the timers that are due,
  // then input on the watched descriptors, waiting for it at most until the
  // deadline (or the next timer, or not at all when work is left).
  void Turn(Clock::time_point deadline, bool block);
  void Dispatch(const std::function<void()>& callback);
  // Milliseconds from now to the time point, at least 0, rounded up.
  static int MillisecondsUntil(Clock::time_point when);
  // The id of the window layer's timer or wake source behind one of ours.
  int ForwardTimer(TimerId id, int milliseconds, std::function<void()> callback);

  // Before the hand-over.
  std::map<std::pair<Clock::time_point, uint64_t>, TimerId> queue_;  // due, order -> id
  std::map<TimerId, std::pair<Clock::time_point, uint64_t>> timerKeys_;
  std::map<TimerId, Timer> timers_;
  std::deque<std::function<void()>> tasks_;
  std::set<int> wakeSources_;
  struct Watch {
    int fd;
    std::function<void()> onReadable;
  };
  std::map<int, Watch> watches_;
  uint64_t order_ = 0;

  // After it: our ids and the window layer's.
  IEventLoop* target_ = nullptr;
  IFdWatcher* watcher_ = nullptr;
  std::map<TimerId, TimerId> forwardedTimers_;
  std::map<int, int> forwardedSources_;
  std::map<int, int> forwardedWatches_;

  std::function<void()> listener_;
  int waits_ = 0;  // Wait calls in progress on this object
  int nextId_ = 1;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace pino
