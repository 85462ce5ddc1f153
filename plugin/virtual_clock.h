#pragma once
// A clock for tests whose time moves only when every thread using it waits.

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>

#include "plugin/clock.h"

namespace plugin {

// Virtual time. Threads that wait through this clock must be registered with
// ThreadStarted/ThreadFinished; whenever all registered threads wait, time
// jumps to the earliest pending deadline, so waits take no real time and the
// order of events is deterministic.
class VirtualClock : public Clock {
 public:
  VirtualClock();
  // Blocks until every registered thread has finished.
  ~VirtualClock() override;

  time_point Now() override;
  bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 time_point deadline, const std::function<bool()>& pred) override;
  void Notify(std::condition_variable& cv) override;
  void ThreadStarted() override;
  void ThreadFinished() override;

  // Sleeps the calling registered thread for `d` of virtual time.
  void Sleep(std::chrono::milliseconds d);
  // Virtual time passed since construction.
  std::chrono::milliseconds Elapsed();

 private:
  struct Waiter {
    time_point deadline;
    std::condition_variable* cv;
    bool woken;
  };
  // With mu_ held: when no registered thread runs, moves time to the earliest
  // deadline and wakes the waiters that are due.
  void AdvanceIfIdleLocked();
  void WakeLocked(Waiter* w);

  std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  const time_point start_;
  time_point now_;
  int threads_ = 0;  // registered threads
  int running_ = 0;  // registered threads not waiting
  std::list<Waiter*> waiters_;
};

}  // namespace plugin
