/*
 * A single-threaded event loop that runs posted tasks, single-shot timers and readable-descriptor
 * callbacks through poll, until HandOver moves everything it holds to another IEventLoop and
 * IFdWatcher; after that every call forwards there, with this loop's ids mapped to the target's
 * through the forwarded maps. Each Turn runs the tasks posted before it, then the due timers, then
 * ready watches, and returns as soon as a callback quits or hands over. Wait and Run repeat turns,
 * Quit keeps the first exit code, and Detach drops the target and leaves the loop quit.
 */
#include "app/host/host_event_loop.h"

#include <poll.h>

#include <cerrno>
#include <vector>

namespace pino {

// Rounds up to whole milliseconds so a poll timeout never ends before the time is due, e.g. 2.1 ms
// left gives 3; a past time gives 0 and huge spans clamp to INT_MAX.
int HostEventLoop::MillisecondsUntil(Clock::time_point when) {
  const auto now = Clock::now();
  if (when <= now) return 0;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
  return left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
}

void HostEventLoop::Dispatch(const std::function<void()>& callback) { DispatchQuietly(callback, listener_); }

void HostEventLoop::Turn(Clock::time_point deadline, bool block) {
  // The tasks posted before this turn, in their order.
  for (size_t n = tasks_.size(); n > 0 && !tasks_.empty(); --n) {
    // n counts the tasks present at entry, so tasks posted by these callbacks wait for the next
    // turn instead of running in this one.
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    Dispatch(task);
    if (target_ || quit_) return;
  }
  // The timers due now, the earliest first.
  const auto now = Clock::now();
  // queue_ keys are (due time, order_), so timers due at the same instant run in the order they
  // were started.
  while (!queue_.empty() && queue_.begin()->first.first <= now) {
    const TimerId id = queue_.begin()->second;
    queue_.erase(queue_.begin());
    timerKeys_.erase(id);
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    // The timer is erased before its callback runs, so the callback may start new timers, and
    // cancelling its own id finds nothing.
    std::function<void()> callback = std::move(it->second.callback);
    timers_.erase(it);
    Dispatch(callback);
    if (target_ || quit_) return;
  }

  // Input, waiting for it until there is something else to do.
  int timeout = 0;
  // Blocks only when no task is waiting; the timeout is the earlier of the deadline and the next
  // timer, or -1 (wait indefinitely) when there is neither.
  if (block && tasks_.empty()) {
    Clock::time_point until = deadline;
    if (!queue_.empty() && queue_.begin()->first.first < until) until = queue_.begin()->first.first;
    timeout = until == Clock::time_point::max() ? -1 : MillisecondsUntil(until);
  }
  // A snapshot of the watches: callbacks may add or end watches, so each id is looked up again
  // before use.
  std::vector<pollfd> fds;
  std::vector<int> ids;
  for (const auto& [id, watch] : watches_) {
    fds.push_back(pollfd{watch.fd, POLLIN, 0});
    ids.push_back(id);
  }
  const int ready = ::poll(fds.data(), fds.size(), timeout);
  if (ready <= 0) return;  // timed out, or a signal: the next turn looks again
  for (size_t i = 0; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
    auto it = watches_.find(ids[i]);
    if (it == watches_.end()) continue;  // ended by an earlier callback
    if (fds[i].revents & POLLNVAL) {
      // A descriptor closed without ending its watch would wake every turn.
      watches_.erase(it);
      continue;
    }
    // A copy, so a callback that unwatches itself does not destroy the function while it runs.
    const std::function<void()> onReadable = it->second.onReadable;
    try {
      // Exceptions from a watch callback are dropped so the remaining ready watches still get
      // their turn.
      onReadable();
    } catch (...) {
    }
    if (target_ || quit_) return;
  }
}

void HostEventLoop::ProcessPendingEvents() {
  if (target_) return target_->ProcessPendingEvents();
  Turn(Clock::now(), false);
}

bool HostEventLoop::Wait(int milliseconds) {
  if (target_) return target_->Wait(milliseconds);
  if (quit_) return false;
  // Negative waits count as 0; the do-while still runs one turn, which then polls without
  // blocking.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  // While waits_ is above zero, CanWake reports true.
  ++waits_;
  do {
    Turn(deadline, true);
  } while (!quit_ && !target_ && Clock::now() < deadline);
  bool result = !quit_;
  // Loaded during the wait: the rest of it goes on in the new loop.
  if (target_ && !quit_) result = target_->Wait(MillisecondsUntil(deadline));
  --waits_;
  return result && !quit_;
}

IEventLoop::TimerId HostEventLoop::StartSingleShot(int milliseconds, std::function<void()> callback) {
  const TimerId id = nextId_++;
  if (target_) {
    forwardedTimers_[id] = ForwardTimer(id, std::max(milliseconds, 0), std::move(callback));
    return id;
  }
  // order_ breaks ties between timers with the same due time.
  const auto key = std::make_pair(Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0)), order_++);
  queue_[key] = id;
  timerKeys_[id] = key;
  timers_[id] = Timer{key.first, std::move(callback)};
  return id;
}

int HostEventLoop::ForwardTimer(TimerId id, int milliseconds, std::function<void()> callback) {
  // The wrapper erases the mapping when it fires, so a later CancelTimer of that id does nothing.
  return target_->StartSingleShot(milliseconds, [this, id, callback = std::move(callback)] {
    forwardedTimers_.erase(id);
    if (callback) callback();
  });
}

void HostEventLoop::CancelTimer(TimerId id) {
  if (target_) {
    auto it = forwardedTimers_.find(id);
    if (it == forwardedTimers_.end()) return;
    target_->CancelTimer(it->second);
    forwardedTimers_.erase(it);
    return;
  }
  auto key = timerKeys_.find(id);
  if (key == timerKeys_.end()) return;
  queue_.erase(key->second);
  timerKeys_.erase(key);
  timers_.erase(id);
}

void HostEventLoop::PostIdle(std::function<void()> task) {
  if (target_) return target_->PostIdle(std::move(task));
  tasks_.push_back(std::move(task));
}

int HostEventLoop::Run() {
  if (quit_) return exitCode_;
  while (!quit_ && !target_) Turn(Clock::time_point::max(), true);
  if (target_ && !quit_) {
    const int code = target_->Run();
    // When this loop's Quit ended the target, the first exit code given here wins over the
    // target's result.
    return quit_ ? exitCode_ : code;
  }
  return exitCode_;
}

void HostEventLoop::Quit(int exitCode) {
  // Only the first Quit sets the code; later calls still forward that first code to the target.
  if (!quit_) exitCode_ = exitCode;
  quit_ = true;
  if (target_) target_->Quit(exitCode_);
}

int HostEventLoop::AddWakeSource() {
  const int id = nextId_++;
  if (target_) forwardedSources_[id] = target_->AddWakeSource();
  else wakeSources_.insert(id);
  return id;
}

void HostEventLoop::RemoveWakeSource(int source) {
  if (target_) {
    auto it = forwardedSources_.find(source);
    if (it == forwardedSources_.end()) return;
    target_->RemoveWakeSource(it->second);
    forwardedSources_.erase(it);
    return;
  }
  // The listener looks once more whether the program has come to rest.
  if (wakeSources_.erase(source) > 0) PostIdle([] {});
}

bool HostEventLoop::CanWake() const {
  if (waits_ > 0) return true;
  if (target_) return target_->CanWake();
  return !timers_.empty() || !tasks_.empty() || !wakeSources_.empty();
}

void HostEventLoop::SetDispatchListener(std::function<void()> listener) {
  listener_ = std::move(listener);
  if (target_) target_->SetDispatchListener(listener_);
}

int HostEventLoop::WatchReadable(int fd, std::function<void()> onReadable) {
  const int id = nextId_++;
  if (target_) forwardedWatches_[id] = watcher_->WatchReadable(fd, std::move(onReadable));
  else watches_[id] = Watch{fd, std::move(onReadable)};
  return id;
}

void HostEventLoop::Unwatch(int id) {
  if (target_) {
    auto it = forwardedWatches_.find(id);
    if (it == forwardedWatches_.end()) return;
    watcher_->Unwatch(it->second);
    forwardedWatches_.erase(it);
    return;
  }
  watches_.erase(id);
}

void HostEventLoop::Detach() {
  target_ = nullptr;
  watcher_ = nullptr;
  forwardedTimers_.clear();
  forwardedSources_.clear();
  forwardedWatches_.clear();
  // Leaving quit_ set makes Wait return false and Run return the exit code.
  quit_ = true;
}

void HostEventLoop::HandOver(IEventLoop& target, IFdWatcher& watcher) {
  // Only the first hand-over takes effect; later calls are ignored.
  if (target_) return;
  target_ = &target;
  watcher_ = &watcher;
  target.SetDispatchListener(listener_);
  // Posted tasks first (they ran before timers here too), then the timers
  // in due order with the time they have left.
  for (auto& task : tasks_) target.PostIdle(std::move(task));
  tasks_.clear();
  for (const auto& [key, id] : queue_) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    // Each timer keeps the time it has left; one already due starts with 0 ms.
    forwardedTimers_[id] = ForwardTimer(id, MillisecondsUntil(key.first), std::move(it->second.callback));
  }
  queue_.clear();
  timerKeys_.clear();
  timers_.clear();
  for (int source : wakeSources_) forwardedSources_[source] = target.AddWakeSource();
  wakeSources_.clear();
  for (auto& [id, watch] : watches_) forwardedWatches_[id] = watcher.WatchReadable(watch.fd, std::move(watch.onReadable));
  watches_.clear();
  // A Quit made before the hand-over ends the target too.
  if (quit_) target.Quit(exitCode_);
}

}  // namespace pino
