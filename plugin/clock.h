#pragma once
// An injectable clock, so that waiting can run in virtual time in tests.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace plugin {

// Time source and sleeper. Implementations must be thread-safe.
class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  // The current time.
  virtual time_point Now() = 0;
  // Waits on `cv` (with `lock` held) until `pred` holds or `deadline` passes;
  // returns pred(). Never busy-loops.
  virtual bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                         time_point deadline, const std::function<bool()>& pred) = 0;
  // Wakes every thread waiting on `cv` through WaitUntil.
  virtual void Notify(std::condition_variable& cv) { cv.notify_all(); }
  // Marks the start and the end of a thread that waits through this clock
  // (a virtual clock advances only when all such threads are waiting).
  virtual void ThreadStarted() {}
  virtual void ThreadFinished() {}
  // The process's real clock.
  static Clock* Real();
};

}  // namespace plugin
