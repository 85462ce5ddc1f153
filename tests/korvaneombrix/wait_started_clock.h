#pragma once
// The real clock, telling a test when an operation has begun to wait: a create that waits has
// by then read the service's answer and recorded the identifier, so a Stop sent after it meets
// the wait, not the exchange.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "plugin/clock.h"

namespace kotest {

class WaitStartedClock : public plugin::Clock {
 public:
  time_point Now() override { return plugin::Clock::Real()->Now(); }
  bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 time_point deadline, const std::function<bool()>& pred) override {
    {
      std::lock_guard<std::mutex> g(mu_);
      started_ = true;
    }
    started_cv_.notify_all();
    return plugin::Clock::Real()->WaitUntil(cv, lock, deadline, pred);
  }
  void Notify(std::condition_variable& cv) override { plugin::Clock::Real()->Notify(cv); }

  // Blocks until some thread has begun a wait through this clock, at most `limit`; true if one did.
  bool AwaitWait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> l(mu_);
    return started_cv_.wait_for(l, limit, [&] { return started_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable started_cv_;
  bool started_ = false;
};

}  // namespace kotest
