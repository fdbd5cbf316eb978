// The event loop of the running program, over Qt's: waits run a nested
// QEventLoop, timers are single-shot QTimers, posted tasks are zero timers.
// Needs a QCoreApplication; everything runs on the GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/event_loop.h"

class QEventLoop;
class QTimer;

namespace pino {

class QtEventLoop : public IEventLoop {
 public:
  QtEventLoop();
  ~QtEventLoop() override;
  QtEventLoop(const QtEventLoop&) = delete;
  QtEventLoop& operator=(const QtEventLoop&) = delete;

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
  void SetDispatchListener(std::function<void()> listener) override { listener_ = std::move(listener); }

 private:
  // Runs a callback of ours: nothing escapes into Qt's event dispatch.
  void Dispatch(const std::function<void()>& callback);

  QObject context_;  // owns the timers
  std::map<TimerId, QTimer*> timers_;
  int pendingTasks_ = 0;
  std::set<int> wakeSources_;
  std::vector<QPointer<QEventLoop>> waits_;
  std::function<void()> listener_;
  int nextId_ = 1;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace pino
