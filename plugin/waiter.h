#pragma once
// The state waiter: polls a refresh function until a target state, an error or a timeout.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "plugin/clock.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

// What one poll found: whether the object was seen (a state the wait knows, such as the
// "DELETED" of a 404, counts as seen), its state, and the error that ends the wait.
struct RefreshResult {
  bool found = false;
  std::string state;
  Error err;

  // The object was seen in `state`.
  static RefreshResult Seen(std::string state) { return {true, std::move(state), {}}; }
  // Nothing was found; `state` is remembered for the timeout message.
  static RefreshResult NotFound(std::string state = "") { return {false, std::move(state), {}}; }
  // The poll failed: the wait ends with `err`.
  static RefreshResult Failed(Error err) { return {false, "", std::move(err)}; }
};
using StateRefreshFunc = std::function<RefreshResult()>;

using Duration = std::chrono::milliseconds;

// The waiter's settings; zero fields take the defaults described on each.
struct StateChangeConf {
  Duration delay{0};                 // before the first poll
  std::vector<std::string> pending;  // states that mean: keep waiting
  StateRefreshFunc refresh;
  std::vector<std::string> target;  // states that mean: done
  Duration timeout{0};
  Duration min_timeout{0};              // lower bound of the wait between polls
  Duration poll_interval{0};            // fixed wait between polls; 0: back-off schedule
  int not_found_checks = 0;             // 0: 20
  int continuous_target_occurence = 0;  // 0: 1
  Clock* clock = nullptr;               // nullptr: the real clock
};

// The result of waiting: what the last poll found (whether seen, its state), and the error.
struct WaitResult {
  bool found = false;
  std::string state;
  Error err;
};

// Waits as configured; blocks the caller while a poller runs beside it.
WaitResult WaitForState(const StateChangeConf& conf);
// As WaitForState, and ends promptly with an "interrupted" error when `ctx` is cancelled.
WaitResult WaitForStateContext(const base::Context* ctx, const StateChangeConf& conf);

// Formats a duration as the service's logs show it: 1h0m0s, 30m0s, 10s, 100ms.
std::string FormatDuration(Duration d);

}  // namespace plugin
