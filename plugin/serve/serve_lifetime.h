#pragma once
// The plugin's lifetime: a one-shot stop request, and the link to the parent process.

#include <sys/types.h>
#include <condition_variable>
#include <mutex>
#include <string>

namespace plugin {

// A one-shot request to stop serving; the first reason given wins.
class StopRequest {
 public:
  // Requests the stop (later calls change nothing).
  void Trigger(const std::string& reason);
  // Blocks until Trigger has been called; returns the reason.
  std::string Wait();
  bool triggered();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool triggered_ = false;
  std::string reason_;
};

// Asks the kernel to send `signal` to this process when its parent dies.
// Returns false when the parent is already gone (it is no longer `parent`).
bool TieToParent(pid_t parent, int signal);

}  // namespace plugin
