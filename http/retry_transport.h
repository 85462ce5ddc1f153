#pragma once
// A transport that retries an exchange the service refused before doing anything: answers
// 429 and 503 (any method) and connections dropped before an answer (idempotent methods only),
// with jittered exponential back-off that honours Retry-After, within a bound of tries and time.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/context.h"
#include "http/message.h"

namespace http {

// How often and how long to retry.
struct RetryPolicy {
  int max_attempts = 4;                             // tries in all, the first included
  std::chrono::milliseconds base_delay{1000};       // the wait before the first retry
  std::chrono::milliseconds max_delay{20000};       // the longest single wait
  std::chrono::milliseconds max_total_wait{60000};  // all waits of one exchange together
};

// Waits `d`, or less when `ctx` is cancelled or reaches its deadline first; returns the
// context's error in that case. A null context waits the whole time.
using WaitFunc = std::function<base::Error(const base::Context* ctx, std::chrono::milliseconds d)>;
// A random number in [0, 1) for the jitter.
using JitterFunc = std::function<double()>;

// The default WaitFunc: a condition-variable wait that a cancellation ends at once.
base::Error WaitOrCancel(const base::Context* ctx, std::chrono::milliseconds d);

// The delay a Retry-After value asks for (seconds, or an HTTP date relative to `now`);
// none when the value is absent or unreadable.
std::optional<std::chrono::milliseconds> ParseRetryAfter(
    const std::string& value,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// True for the methods that may be sent twice without a further effect.
bool IsIdempotent(const std::string& method);

class RetryTransport : public RoundTripper {
 public:
  // Retries through `inner`; `wait` and `jitter` are replaceable so that tests do not sleep.
  explicit RetryTransport(RoundTripperPtr inner, RetryPolicy policy = {}, WaitFunc wait = {},
                          JitterFunc jitter = {});
  Result<std::shared_ptr<HttpResponse>> RoundTrip(const HttpRequest& req) override;

 private:
  RoundTripperPtr inner_;
  RetryPolicy policy_;
  WaitFunc wait_;
  JitterFunc jitter_;
};

}  // namespace http
