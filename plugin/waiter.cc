// The state waiter: a poller thread calls the refresh function on a back-off
// schedule while the caller waits for its verdict or the timeout.
#include "plugin/waiter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "base/log.h"

namespace plugin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr Duration kGracePeriod = seconds(30);
constexpr Duration kFirstWait = milliseconds(100);
constexpr Duration kMaxWait = seconds(10);
constexpr Duration kMaxPollInterval = seconds(180);
// How long an interrupted wait lets a refresh under way finish.
constexpr Duration kCancelGrace = seconds(5);

std::string Join(const std::vector<std::string>& v, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += sep;
    out += v[i];
  }
  return out;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

std::string TimeoutMessage(const std::vector<std::string>& target, const std::string& last_state,
                           Duration timeout, const Error& last_err) {
  std::string expected =
      target.empty() ? "resource to be gone" : "state to become '" + Join(target, ", ") + "'";
  std::vector<std::string> extra;
  if (!last_state.empty()) extra.push_back("last state: '" + last_state + "'");
  if (timeout > Duration::zero()) extra.push_back("timeout: " + FormatDuration(timeout));
  std::string suffix = extra.empty() ? "" : " (" + Join(extra, ", ") + ")";
  std::string msg = "timeout while waiting for " + expected + suffix;
  if (last_err) msg += ": " + last_err.message();
  return msg;
}

Error InterruptedMessage(const std::vector<std::string>& target, const Error& cause) {
  std::string expected =
      target.empty() ? "resource to be gone" : "state to become '" + Join(target, ", ") + "'";
  return Error("interrupted while waiting for " + expected + ": " + cause.message());
}

// What the poller and the caller share; guarded by mu.
struct Shared {
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;       // the caller gave up: poll no more
  bool cancelled = false;  // the caller's context was cancelled
  bool exited = false;     // the poller has ended
  bool success = false;
  WaitResult verdict;  // set when the poller ended on its own
  std::string last_state;
  Error last_err;
};

// The poller's own copy of the settings, so that it may outlive the caller.
struct PollConf {
  Duration delay;
  std::vector<std::string> pending;
  std::vector<std::string> target;
  StateRefreshFunc refresh;
  Duration min_timeout;
  Duration poll_interval;
  int not_found_checks;
  int continuous_target_occurence;
};

RefreshResult CallRefresh(const StateRefreshFunc& refresh) {
  try {
    return refresh();
  } catch (const std::exception& e) {
    return RefreshResult::Failed(Error(std::string("refresh failed: ") + e.what()));
  } catch (...) {
    return RefreshResult::Failed(Error("refresh failed"));
  }
}

void Poll(const std::shared_ptr<Shared>& sh, const PollConf& c, Clock* clock) {
  auto end = [&](bool ok, const RefreshResult& last, Error err) {
    std::lock_guard<std::mutex> g(sh->mu);
    sh->exited = true;
    sh->success = ok;
    if (err) sh->last_err = err;
    sh->verdict = WaitResult{last.found, last.state, std::move(err)};
    clock->Notify(sh->cv);
  };
  // Sleeps for `d` unless told to stop; returns false when told to stop.
  auto sleep = [&](Duration d) {
    std::unique_lock<std::mutex> lock(sh->mu);
    return !clock->WaitUntil(sh->cv, lock, clock->Now() + d, [&] { return sh->stop; });
  };

  int not_found = 0;
  int target_hits = 0;
  Duration wait{0};
  bool go_on = sleep(c.delay);
  while (go_on) {
    if (wait == Duration::zero()) wait = kFirstWait;
    RefreshResult r = CallRefresh(c.refresh);
    {
      std::lock_guard<std::mutex> g(sh->mu);
      sh->last_state = r.state;
      sh->last_err = r.err;
    }
    if (r.err) return end(false, r, r.err);

    if (!r.found && c.target.empty()) {
      // Waiting for the object to vanish: absence is the target.
      if (++target_hits == c.continuous_target_occurence) return end(true, r, Error());
      go_on = sleep(wait);
      continue;
    }
    if (!r.found) {
      if (++not_found > c.not_found_checks) {
        return end(false, r,
                   Error("couldn't find resource (" + std::to_string(not_found) + " retries)"));
      }
    } else {
      not_found = 0;
      bool known = false;
      if (Contains(c.target, r.state)) {
        known = true;
        if (++target_hits == c.continuous_target_occurence) {
          return end(true, r, Error());
        }
      }
      if (Contains(c.pending, r.state)) {
        known = true;
        target_hits = 0;
      }
      if (!known && !c.pending.empty()) {
        return end(false, r,
                   Error("unexpected state '" + r.state + "', wanted target '" +
                         Join(c.target, ", ") + "'. last error: %!s(<nil>)"));
      }
    }

    if (target_hits == 0) wait *= 2;
    if (c.poll_interval > Duration::zero() && c.poll_interval < kMaxPollInterval) {
      wait = c.poll_interval;
    } else if (wait < c.min_timeout) {
      wait = c.min_timeout;
    } else if (wait > kMaxWait) {
      wait = kMaxWait;
    }
    base::Log("TRACE", "Waiting " + FormatDuration(wait) + " before next try");
    go_on = sleep(wait);
  }
  end(false, RefreshResult{}, Error());
}

// Registers the calling thread with the clock for the scope of the wait.
struct ClockThread {
  explicit ClockThread(Clock* c) : clock(c) { clock->ThreadStarted(); }
  ~ClockThread() { clock->ThreadFinished(); }
  Clock* clock;
};

}  // namespace

WaitResult WaitForState(const StateChangeConf& conf) {
  return WaitForStateContext(base::Context::Background(), conf);
}

WaitResult WaitForStateContext(const base::Context* ctx, const StateChangeConf& conf) {
  if (ctx == nullptr) ctx = base::Context::Background();
  if (Error e = ctx->Err()) return WaitResult{false, "", InterruptedMessage(conf.target, e)};
  base::Log("DEBUG", "Waiting for state to become: [" + Join(conf.target, " ") + "]");
  Clock* clock = conf.clock ? conf.clock : Clock::Real();
  PollConf pc{conf.delay,
              conf.pending,
              conf.target,
              conf.refresh,
              conf.min_timeout,
              conf.poll_interval,
              conf.not_found_checks == 0 ? 20 : conf.not_found_checks,
              conf.continuous_target_occurence == 0 ? 1 : conf.continuous_target_occurence};
  if (!pc.refresh)
    return WaitResult{false, "", Error("no refresh function given to the state waiter")};

  ClockThread self(clock);
  auto sh = std::make_shared<Shared>();
  const Clock::time_point deadline = clock->Now() + conf.timeout;
  std::thread poller;
  clock->ThreadStarted();
  try {
    poller = std::thread([sh, pc, clock] {
      Poll(sh, pc, clock);
      clock->ThreadFinished();
    });
  } catch (const std::exception& e) {
    clock->ThreadFinished();
    return WaitResult{false, "", Error(std::string("cannot start the state poller: ") + e.what())};
  }

  // A cancellation wakes the caller at once; the poller is told to stop as well.
  base::CancelScope on_cancel(ctx, [sh, clock] {
    std::lock_guard<std::mutex> g(sh->mu);
    sh->cancelled = true;
    sh->stop = true;
    clock->Notify(sh->cv);
  });
  std::unique_lock<std::mutex> lock(sh->mu);
  if (clock->WaitUntil(sh->cv, lock, deadline, [&] { return sh->exited || sh->cancelled; })) {
    if (sh->cancelled && !(sh->exited && sh->success)) {
      // Interrupted: a refresh under way sees the same cancellation on its requests, so the
      // poller ends soon; it is left to finish on its own when it does not.
      base::Log("WARN", "WaitForState interrupted: " + ctx->Err().message());
      Error err = InterruptedMessage(conf.target, ctx->Err());
      const bool ended =
          clock->WaitUntil(sh->cv, lock, clock->Now() + kCancelGrace, [&] { return sh->exited; });
      lock.unlock();
      if (ended) {
        poller.join();
      } else {
        poller.detach();
      }
      return WaitResult{false, "", err};
    }
    WaitResult out = std::move(sh->verdict);
    lock.unlock();
    poller.join();
    return out;
  }

  base::Log("WARN", "WaitForState timeout after " + FormatDuration(conf.timeout));
  base::Log("WARN",
            "WaitForState starting " + FormatDuration(kGracePeriod) + " refresh grace period");
  sh->stop = true;
  clock->Notify(sh->cv);
  const bool ended =
      clock->WaitUntil(sh->cv, lock, clock->Now() + kGracePeriod, [&] { return sh->exited; });
  if (ended && sh->success) {
    WaitResult out = std::move(sh->verdict);
    lock.unlock();
    poller.join();
    return out;
  }
  if (!ended) base::Log("ERROR", "WaitForState exceeded refresh grace period");
  Error err(TimeoutMessage(conf.target, sh->last_state, conf.timeout, sh->last_err));
  lock.unlock();
  if (ended) {
    poller.join();
  } else {
    poller.detach();  // a refresh still under way; it owns what it uses
  }
  return WaitResult{false, "", err};
}

std::string FormatDuration(Duration d) {
  int64_t ms = d.count();
  std::string sign;
  if (ms < 0) {
    sign = "-";
    ms = -ms;
  }
  if (ms == 0) return "0s";
  if (ms < 1000) return sign + std::to_string(ms) + "ms";
  const int64_t h = ms / 3600000;
  const int64_t m = ms / 60000 % 60;
  const int64_t s = ms / 1000 % 60;
  const int64_t frac = ms % 1000;
  std::string out = sign;
  if (h > 0) out += std::to_string(h) + "h";
  if (h > 0 || m > 0) out += std::to_string(m) + "m";
  out += std::to_string(s);
  if (frac > 0) {
    char buf[8];
    std::snprintf(buf, sizeof buf, ".%03" PRId64, frac);
    std::string f(buf);
    while (f.back() == '0') f.pop_back();
    out += f;
  }
  return out + "s";
}

}  // namespace plugin
