/*
 * Maps the interpreter's event loop onto Qt. Timers and posted tasks are parented to context_ and
 * run their callbacks through Dispatch. Wait runs a nested loop that Quit can end, and CanWake
 * reports whether any timer, task, wake source or wait is still pending.
 */
#include "platform/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace pino {

QtEventLoop::QtEventLoop() = default;

QtEventLoop::~QtEventLoop() {
  // The timers are children of context_ and go with it.
  timers_.clear();
}

void QtEventLoop::Dispatch(const std::function<void()>& callback) { DispatchQuietly(callback, listener_); }

void QtEventLoop::ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// A nested loop that ends when its timer fires or when Quit reaches it through waits_; it returns
// false once quit has been requested.
bool QtEventLoop::Wait(int milliseconds) {
  if (quit_) return false;
  QEventLoop wait;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &wait, &QEventLoop::quit);
  timer.start(std::max(milliseconds, 0));
  waits_.emplace_back(&wait);
  wait.exec();
  // Drops this wait and any entry whose loop has already been destroyed.
  std::erase_if(waits_, [&](const QPointer<QEventLoop>& p) { return p.isNull() || p.data() == &wait; });
  return !quit_;
}

IEventLoop::TimerId QtEventLoop::StartSingleShot(int milliseconds, std::function<void()> callback) {
  const TimerId id = nextId_++;
  auto* timer = new QTimer(&context_);
  timer->setSingleShot(true);
  timers_[id] = timer;
  QObject::connect(timer, &QTimer::timeout, &context_, [this, id, timer, callback = std::move(callback)]() {
    // The entry is removed before the callback runs, so CanWake no longer counts this timer and
    // the callback may start new ones; deleteLater is used because the timer is still emitting.
    timers_.erase(id);
    timer->deleteLater();
    Dispatch(callback);
  });
  timer->start(std::max(milliseconds, 0));
  return id;
}

void QtEventLoop::CancelTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
}

void QtEventLoop::PostIdle(std::function<void()> task) {
  // pendingTasks_ counts tasks that have been posted but not yet run, so CanWake sees them.
  ++pendingTasks_;
  QTimer::singleShot(0, &context_, [this, task = std::move(task)]() {
    --pendingTasks_;
    Dispatch(task);
  });
}

int QtEventLoop::Run() {
  if (quit_) return exitCode_;
  const int code = QCoreApplication::exec();
  return quit_ ? exitCode_ : code;
}

void QtEventLoop::Quit(int exitCode) {
  // Only the first Quit sets the exit code; later calls keep it.
  if (!quit_) exitCode_ = exitCode;
  quit_ = true;
  for (auto& wait : waits_)
    if (wait) wait->quit();
  QCoreApplication::exit(exitCode_);
}

int QtEventLoop::AddWakeSource() {
  const int id = nextId_++;
  wakeSources_.insert(id);
  return id;
}

void QtEventLoop::RemoveWakeSource(int source) {
  // Posts an empty task so the loop receives an event when a source goes away.
  if (wakeSources_.erase(source) > 0) PostIdle([] {});
}

bool QtEventLoop::CanWake() const {
  return !timers_.empty() || pendingTasks_ > 0 || !wakeSources_.empty() || !waits_.empty();
}

}  // namespace pino
