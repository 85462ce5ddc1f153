// The plugin's lifetime: the stop request and the parent-death signal.
#include "plugin/serve/serve_lifetime.h"

#include <sys/prctl.h>
#include <unistd.h>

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

bool TieToParent(pid_t parent, int signal) {
  prctl(PR_SET_PDEATHSIG, signal);
  // The parent may have died before the request took effect.
  return getppid() == parent;
}

}  // namespace plugin
