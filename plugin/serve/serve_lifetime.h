#pragma once
// The plugin's lifetime: a one-shot stop request, the link to the parent process,
// and a deadline for the stop.

#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

// Ends the process with status 0, after running `last`, when it is still alive `limit`
// after construction; destroying it earlier disarms it.
class ExitDeadline {
 public:
  ExitDeadline(std::chrono::milliseconds limit, std::function<void()> last);
  ~ExitDeadline();
  ExitDeadline(const ExitDeadline&) = delete;
  ExitDeadline& operator=(const ExitDeadline&) = delete;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool disarmed_ = false;
  std::thread thread_;
};

// Asks the kernel to send `signal` to this process when its parent dies.
// Returns false when the parent is already gone (it is no longer `parent`).
bool TieToParent(pid_t parent, int signal);

}  // namespace plugin
