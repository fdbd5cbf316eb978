/*
 * Implements a test event loop that never sleeps: posted tasks wait in a FIFO deque, single-shot
 * timers in a map keyed by (due time, id), and the virtual clock now_ moves only when Wait or Run
 * jumps it forward. RunDue is the shared step behind ProcessPendingEvents, Wait and Run. It drains
 * one snapshot of the task queue, then every timer due at now_, and calls the dispatch listener
 * after each callback. Quit keeps the first exit code and stops each loop at its next check.
 */
#include "core/fake_event_loop.h"

#include <algorithm>

namespace pino {

void FakeEventLoop::Dispatched() {
  if (listener_) listener_();
}

bool FakeEventLoop::RunDue() {
  bool ran = false;
  // Tasks posted while these run wait for the next turn.
  size_t n = tasks_.size();
  while (n-- > 0 && !tasks_.empty() && !quit_) {
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    task();
    ran = true;
    Dispatched();
  }
  // Timers run in (due, id) order. A callback that starts a 0 ms timer puts it at now_, so it runs
  // in this same pass, unlike a posted task.
  while (!quit_ && !timers_.empty() && timers_.begin()->first.first <= now_) {
    // The node is taken out of the map before its callback runs, so a callback that cancels or
    // starts timers works on a consistent map.
    auto node = timers_.extract(timers_.begin());
    node.mapped()();
    ran = true;
    Dispatched();
  }
  return ran;
}

void FakeEventLoop::ProcessPendingEvents() { RunDue(); }

bool FakeEventLoop::Wait(int milliseconds) {
  if (quit_) return false;
  // Example: at now_ 100, Wait(50) fires the timers due at or before 150, moving the clock to each
  // one, and then sets the clock to 150.
  const int64_t until = now_ + std::max(milliseconds, 0);
  struct Running {
    int& count;
    explicit Running(int& c) : count(c) { ++count; }
    ~Running() { --count; }
  } running(waits_);
  RunDue();
  while (!quit_) {
    if (!timers_.empty() && timers_.begin()->first.first <= until) {
      now_ = std::max(now_, timers_.begin()->first.first);
      RunDue();
      continue;
    }
    if (!tasks_.empty()) {
      RunDue();
      continue;
    }
    break;
  }
  // A quit during the wait returns false and leaves the clock at the last timer fired.
  if (quit_) return false;
  now_ = std::max(now_, until);
  return true;
}

IEventLoop::TimerId FakeEventLoop::StartSingleShot(int milliseconds, std::function<void()> callback) {
  const TimerId id = nextId_++;
  timers_.emplace(std::make_pair(now_ + std::max(milliseconds, 0), id), std::move(callback));
  return id;
}

void FakeEventLoop::CancelTimer(TimerId id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->first.second == id) {
      timers_.erase(it);
      return;
    }
  }
}

void FakeEventLoop::PostIdle(std::function<void()> task) { tasks_.push_back(std::move(task)); }

int FakeEventLoop::Run() {
  starved_ = false;
  while (!quit_) {
    if (RunDue()) continue;
    if (!tasks_.empty()) continue;
    // With no task and no timer left, the loop stops and marks itself starved; wake sources are
    // not checked here.
    if (timers_.empty()) {
      starved_ = true;
      break;
    }
    now_ = std::max(now_, timers_.begin()->first.first);
  }
  return exitCode_;
}

void FakeEventLoop::Quit(int exitCode) {
  if (!quit_) exitCode_ = exitCode;
  quit_ = true;
}

int FakeEventLoop::AddWakeSource() {
  const int id = nextId_++;
  wakeSources_.insert(id);
  return id;
}

void FakeEventLoop::RemoveWakeSource(int source) {
  // An empty task is posted only when the id was registered, so the next RunDue dispatches once
  // more.
  if (wakeSources_.erase(source) > 0) PostIdle([] {});
}

bool FakeEventLoop::CanWake() const {
  return !timers_.empty() || !tasks_.empty() || !wakeSources_.empty() || waits_ > 0;
}

}  // namespace pino
