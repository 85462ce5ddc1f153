// The process's real clock: steady time and condition-variable waits.
#include "plugin/clock.h"

namespace plugin {
namespace {

class RealClock : public Clock {
 public:
  time_point Now() override { return std::chrono::steady_clock::now(); }
  bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 time_point deadline, const std::function<bool()>& pred) override {
    return cv.wait_until(lock, deadline, pred);
  }
};

}  // namespace

Clock* Clock::Real() {
  static RealClock clock;
  return &clock;
}

}  // namespace plugin
