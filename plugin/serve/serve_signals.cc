// Signal handling through signalfd, so that logging happens outside a handler.
#include "plugin/serve/serve_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plugin {
namespace {

// Turns SIGINT and SIGTERM into callbacks on an ordinary thread. Both must be blocked first,
// because a signal that is not blocked takes its default action instead of waiting for the
// signalfd. Start opens a signalfd and an eventfd, then launches Run, which polls the two; the
// destructor writes to the eventfd to end that loop before it closes the descriptors.
sigset_t ServeSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void BlockServeSignals() {
  sigset_t set = ServeSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalWatcher::SignalWatcher(std::function<void(int)> on_interrupt,
                             std::function<void()> on_terminate)
    : on_interrupt_(std::move(on_interrupt)), on_terminate_(std::move(on_terminate)) {}

SignalWatcher::~SignalWatcher() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    // Run never reads the eventfd, so once written it stays readable and the stop cannot be
    // missed, even while a callback is running.
    if (write(stop_fd_, &one, sizeof one) < 0) {
      // The thread then ends with the process.
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  if (signal_fd_ >= 0) close(signal_fd_);
  if (stop_fd_ >= 0) close(stop_fd_);
}

Error SignalWatcher::Start() {
  sigset_t set = ServeSignals();
  signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC);
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  if (signal_fd_ < 0 || stop_fd_ < 0) {
    return Error(std::string("cannot watch signals: ") + std::strerror(errno));
  }
  try {
    // Started last, so both descriptors are set before Run reads them.
    thread_ = std::thread([this] { Run(); });
  } catch (const std::exception& e) {
    return Error(std::string("cannot watch signals: ") + e.what());
  }
  return Error();
}

void SignalWatcher::Run() {
  int interrupts = 0;
  for (;;) {
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    signalfd_siginfo info;
    // Pending standard signals do not queue: several SIGINTs that arrive before this read count as
    // one.
    if (read(signal_fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    if (info.ssi_signo == SIGINT) {
      on_interrupt_(++interrupts);
    } else if (info.ssi_signo == SIGTERM) {
      on_terminate_();
    }
  }
}

}  // namespace plugin
