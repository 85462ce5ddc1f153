// The plugin's lifetime: the stop request, the stop's deadline and the parent-death signal.
#include "plugin/serve/serve_lifetime.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <exception>

namespace plugin {

void StopRequest::Trigger(const std::string& reason) {
  std::lock_guard<std::mutex> g(mu_);
  if (triggered_) return;
  triggered_ = true;
  reason_ = reason;
  cv_.notify_all();
}

std::string StopRequest::Wait() {
  std::unique_lock<std::mutex> g(mu_);
  cv_.wait(g, [&] { return triggered_; });
  return reason_;
}

bool StopRequest::triggered() {
  std::lock_guard<std::mutex> g(mu_);
  return triggered_;
}

ExitDeadline::ExitDeadline(std::chrono::milliseconds limit, std::function<void()> last) {
  const auto end = std::chrono::steady_clock::now() + limit;
  try {
    thread_ = std::thread([this, end, last = std::move(last)] {
      std::unique_lock<std::mutex> g(mu_);
      if (cv_.wait_until(g, end, [this] { return disarmed_; })) return;
      if (last) last();
      _exit(0);
    });
  } catch (const std::exception&) {
    // Without the thread the stop simply has no deadline.
  }
}

ExitDeadline::~ExitDeadline() {
  {
    std::lock_guard<std::mutex> g(mu_);
    disarmed_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool TieToParent(pid_t parent, int signal) {
  prctl(PR_SET_PDEATHSIG, signal);
  // The parent may have died before the request took effect.
  return getppid() == parent;
}

}  // namespace plugin
