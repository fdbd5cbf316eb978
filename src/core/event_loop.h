// The event loop as the interpreter sees it. The runtime runs on one thread:
// waits and modal dialogs process events, timers fire inside nested loops,
// and the main loop runs until the program quits. The Qt implementation is
// platform/qt/qt_event_loop.h; tests use FakeEventLoop (fake_event_loop.h),
// which has a virtual clock and never sleeps.
#pragma once

#include <functional>

namespace pino {

class IEventLoop {
 public:
  using TimerId = int;

  virtual ~IEventLoop() = default;

  // Handles the events that are already waiting, then returns.
  virtual void ProcessPendingEvents() = 0;
  // Waits this many milliseconds while handling events. Returns false when a
  // quit ended the wait early (or had been asked for before it began).
  virtual bool Wait(int milliseconds) = 0;
  // Calls the callback once after the delay (0: at the next turn of the
  // loop). A pending timer counts as something that can wake the script.
  virtual TimerId StartSingleShot(int milliseconds, std::function<void()> callback) = 0;
  // Cancels a pending timer; nothing for an unknown or fired one.
  virtual void CancelTimer(TimerId id) = 0;
  // Runs the task at the next idle turn of the loop.
  virtual void PostIdle(std::function<void()> task) = 0;
  // Runs the loop until Quit; returns the exit code given to Quit. Returns at
  // once when a quit was asked for before.
  virtual int Run() = 0;
  // Ends Run and every running Wait.
  virtual void Quit(int exitCode = 0) = 0;
  virtual bool QuitRequested() const = 0;

  // Things outside the loop's own timers that can wake the script (a server
  // socket, an IPC server) register while they are active.
  virtual int AddWakeSource() = 0;
  virtual void RemoveWakeSource(int source) = 0;
  // True while a timer or a posted task is pending, a wake source is
  // registered or a Wait is running (the statement that waits goes on
  // after it): the script may still be entered.
  virtual bool CanWake() const = 0;

  // Called after the loop has run a timer callback or a posted task (and
  // after a wake source went away), so the caller can see whether the script
  // has come to rest.
  virtual void SetDispatchListener(std::function<void()> listener) = 0;
};

// Runs a timer's or a posted task's callback, then the dispatch listener:
// nothing a program's callback throws escapes into the loop that runs it.
inline void DispatchQuietly(const std::function<void()>& callback, const std::function<void()>& listener) {
  try {
    if (callback) callback();
  } catch (...) {
  }
  try {
    if (listener) listener();
  } catch (...) {
  }
}

}  // namespace pino
