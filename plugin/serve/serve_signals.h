#pragma once
// Signal handling on an ordinary thread: interrupts are counted and ignored,
// termination (also sent when the parent dies) stops the plugin.

#include <functional>
#include <thread>

#include "base/error.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

// Blocks SIGINT and SIGTERM in the calling thread and in every thread it
// starts later; call before any other thread exists.
void BlockServeSignals();

// Watches SIGINT and SIGTERM (blocked beforehand) on a thread of its own.
class SignalWatcher {
 public:
  // on_interrupt gets the running count of SIGINTs; on_terminate runs on SIGTERM.
  SignalWatcher(std::function<void(int count)> on_interrupt, std::function<void()> on_terminate);
  ~SignalWatcher();
  // Starts the watching thread.
  Error Start();

 private:
  void Run();
  std::function<void(int)> on_interrupt_;
  std::function<void()> on_terminate_;
  int signal_fd_ = -1;
  int stop_fd_ = -1;
  std::thread thread_;
};

}  // namespace plugin
