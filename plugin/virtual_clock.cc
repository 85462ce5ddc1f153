// Virtual time for tests: see virtual_clock.h.
#include "plugin/virtual_clock.h"

#include <algorithm>

namespace plugin {

// Simulates time by counting how many registered threads are running. A waiting thread adds itself
// to waiters_ and lowers running_; when the count reaches zero, now_ jumps to the earliest
// deadline and the waiters that are due wake up. The clock's own state is guarded by mu_, while
// predicates are evaluated under the caller's lock. A thread has to call ThreadStarted before it
// waits, or the count no longer matches the threads at work.
VirtualClock::VirtualClock() : start_(std::chrono::steady_clock::now()), now_(start_) {}

VirtualClock::~VirtualClock() {
  std::unique_lock<std::mutex> g(mu_);
  finished_.wait(g, [&] { return threads_ == 0; });
}

Clock::time_point VirtualClock::Now() {
  std::lock_guard<std::mutex> g(mu_);
  return now_;
}

std::chrono::milliseconds VirtualClock::Elapsed() {
  std::lock_guard<std::mutex> g(mu_);
  return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
}

bool VirtualClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                             time_point deadline, const std::function<bool()>& pred) {
  for (;;) {
    // The predicate is tested before the deadline, so a condition that becomes true exactly at the
    // deadline still counts as success.
    if (pred()) return true;
    std::unique_lock<std::mutex> g(mu_);
    if (now_ >= deadline) return false;
    Waiter w{deadline, &cv, false};
    waiters_.push_back(&w);
    --running_;
    AdvanceIfIdleLocked();
    // The caller's lock is released only after registering, so a state change
    // made under it is followed by a Notify that finds this waiter.
    lock.unlock();
    wake_.wait(g, [&] { return w.woken; });
    waiters_.remove(&w);
    // mu_ is released before the caller's lock is taken again. Notify may be called with that lock
    // held and then takes mu_, so the opposite order here could deadlock.
    g.unlock();
    lock.lock();
  }
}

void VirtualClock::Notify(std::condition_variable& cv) {
  std::lock_guard<std::mutex> g(mu_);
  for (Waiter* w : waiters_) {
    // Waiters already woken are skipped, since waking one twice would count its thread twice in
    // running_.
    if (w->cv == &cv && !w->woken) WakeLocked(w);
  }
  wake_.notify_all();
  cv.notify_all();
}

void VirtualClock::ThreadStarted() {
  std::lock_guard<std::mutex> g(mu_);
  ++threads_;
  ++running_;
}

void VirtualClock::ThreadFinished() {
  std::lock_guard<std::mutex> g(mu_);
  --threads_;
  --running_;
  AdvanceIfIdleLocked();
  // Notifying under mu_ keeps the destructor from leaving its wait, and destroying finished_,
  // during this call.
  finished_.notify_all();
}

void VirtualClock::Sleep(std::chrono::milliseconds d) {
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  const time_point deadline = Now() + d;
  WaitUntil(cv, lock, deadline, [] { return false; });
}

void VirtualClock::WakeLocked(Waiter* w) {
  w->woken = true;
  // The waker counts the thread as running on its behalf, so time cannot jump again before that
  // thread has had its turn.
  ++running_;
}

void VirtualClock::AdvanceIfIdleLocked() {
  if (running_ > 0) return;
  time_point earliest = time_point::max();
  for (Waiter* w : waiters_) {
    if (!w->woken) earliest = std::min(earliest, w->deadline);
  }
  // With no finite deadline pending, time stays where it is and only a Notify can wake the
  // waiters.
  if (earliest == time_point::max()) return;
  now_ = std::max(now_, earliest);
  for (Waiter* w : waiters_) {
    if (!w->woken && w->deadline <= now_) WakeLocked(w);
  }
  wake_.notify_all();
}

}  // namespace plugin
