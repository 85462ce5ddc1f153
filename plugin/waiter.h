#pragma once
// The state waiter: polls a refresh function until a target state, an error or a timeout.

#include <any>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "plugin/clock.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

// What one poll found. An empty `object` means nothing was found.
struct RefreshResult {
  std::any object;
  std::string state;
  Error err;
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

// The result of waiting: the last object the refresh function returned, and the error.
struct WaitResult {
  std::any object;
  Error err;
};

// Waits as configured; blocks the caller while a poller runs beside it.
WaitResult WaitForState(const StateChangeConf& conf);
// As WaitForState, and ends promptly with an "interrupted" error when `ctx` is cancelled.
WaitResult WaitForStateContext(const base::Context* ctx, const StateChangeConf& conf);

// Formats a duration as the service's logs show it: 1h0m0s, 30m0s, 10s, 100ms.
std::string FormatDuration(Duration d);

}  // namespace plugin
