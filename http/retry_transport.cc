// Retries with jittered exponential back-off; the waits end when the request's context does.
#include "http/retry_transport.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <random>

#include "base/log.h"

namespace http {
namespace {

using std::chrono::milliseconds;

// A connection that ended before any answer: the server may not have seen the request.
bool DroppedBeforeAnswer(const Error& err) {
  return err.kind() == base::ErrorKind::kConnectionReset ||
         err.kind() == base::ErrorKind::kConnectionClosed;
}

double DefaultJitter() {
  // One engine per thread, seeded on the thread's first call, so concurrent exchanges draw numbers
  // without a lock.
  thread_local std::mt19937_64 gen{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
}

// One decimal is kept for the log line: 1500 ms becomes "1.5s".
std::string Seconds(milliseconds d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1fs", static_cast<double>(d.count()) / 1000.0);
  return buf;
}

}  // namespace

Error WaitOrCancel(const base::Context* ctx, milliseconds d) {
  // A context that has already ended returns its error at once, before a wait is set up.
  if (ctx != nullptr) {
    if (Error e = ctx->Err()) return e;
  }
  struct Wake {
    std::mutex mu;
    std::condition_variable cv;
    bool cancelled = false;
  };
  // The callback holds its own reference to this state, so the mutex and condition variable stay
  // valid even if the callback outlives this call.
  auto wake = std::make_shared<Wake>();
  base::CancelScope scope(ctx, [wake] {
    std::lock_guard<std::mutex> l(wake->mu);
    wake->cancelled = true;
    wake->cv.notify_all();
  });
  auto until = std::chrono::steady_clock::now() + d;
  if (ctx != nullptr) {
    // The context's deadline shortens the wait when it comes before the requested end.
    if (auto deadline = ctx->Deadline(); deadline && *deadline < until) until = *deadline;
  }
  std::unique_lock<std::mutex> l(wake->mu);
  // The predicate ignores spurious wake-ups, and it also catches a cancellation that set the flag
  // before this wait began.
  wake->cv.wait_until(l, until, [&] { return wake->cancelled; });
  // Released first, so that ctx->Err() does not run while holding a mutex that the cancellation
  // callback also takes.
  l.unlock();
  return ctx != nullptr ? ctx->Err() : Error();
}

std::optional<milliseconds> ParseRetryAfter(const std::string& value,
                                            std::chrono::system_clock::time_point now) {
  if (value.empty()) return std::nullopt;
  long long secs = 0;
  auto r = std::from_chars(value.data(), value.data() + value.size(), secs);
  // Only a value that is a number to its last character counts as seconds; "120" gives 120000 ms,
  // while "120x" or a number too large for long long goes on to the date form and yields none.
  if (r.ec == std::errc() && r.ptr == value.data() + value.size()) {
    if (secs < 0) return std::nullopt;
    // Capped at one day before the multiplication, which therefore cannot overflow.
    return milliseconds(std::min<long long>(secs, 86400) * 1000);
  }
  std::tm tm{};
  const char* end = strptime(value.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  if (end == nullptr || *end != '\0') return std::nullopt;
  // timegm reads the fields as UTC, which the GMT form needs; mktime would shift them by the local
  // time zone.
  auto at = std::chrono::system_clock::from_time_t(timegm(&tm));
  // A date already past is a valid answer of zero, not an unreadable one.
  if (at <= now) return milliseconds(0);
  return std::chrono::duration_cast<milliseconds>(at - now);
}

// The comparison is exact, so a lower-case "get" counts as not idempotent.
bool IsIdempotent(const std::string& m) {
  return m == "GET" || m == "HEAD" || m == "OPTIONS" || m == "TRACE" || m == "PUT" || m == "DELETE";
}

RetryTransport::RetryTransport(RoundTripperPtr inner, RetryPolicy policy, WaitFunc wait,
                               JitterFunc jitter)
    : inner_(std::move(inner)),
      policy_(policy),
      wait_(wait ? std::move(wait) : WaitFunc(WaitOrCancel)),
      jitter_(jitter ? std::move(jitter) : JitterFunc(DefaultJitter)) {}

// Each pass sends the request once and either returns what it got or waits and goes round again.
// When the tries or the time budget run out, the caller receives the last answer or error itself,
// not a separate retry error.
Result<std::shared_ptr<HttpResponse>> RetryTransport::RoundTrip(const HttpRequest& req) {
  if (!inner_) return {nullptr, Error("Transport is nil")};
  milliseconds waited{0};
  for (int attempt = 1;; ++attempt) {
    Result<std::shared_ptr<HttpResponse>> got = inner_->RoundTrip(req);
    std::string why;
    std::optional<milliseconds> asked;
    if (got.err) {
      // A dropped POST or PATCH is returned at once, because the service may have acted on it;
      // other transport errors are not retried for any method.
      if (!DroppedBeforeAnswer(got.err) || !IsIdempotent(req.method)) return got;
      why = "failed (" + got.err.message() + ")";
    } else if (got.value && (got.value->status_code == 429 || got.value->status_code == 503)) {
      why = "answered " + std::to_string(got.value->status_code);
      asked = ParseRetryAfter(got.value->headers.Get("Retry-After"));
    } else {
      return got;
    }
    if (attempt >= policy_.max_attempts) return got;
    // Exponential back-off with equal jitter: half fixed, half random.
    milliseconds backoff = policy_.base_delay * (1LL << std::min(attempt - 1, 20));
    // With the default delays the steps are 1, 2, 4, 8 and 16 s, and the sixth would be 32 s but
    // is held to 20 s. The shift stops at 20 so that many tries cannot overflow it.
    backoff = std::min(backoff, policy_.max_delay);
    milliseconds wait =
        backoff / 2 + milliseconds(static_cast<long long>(backoff.count() / 2.0 * jitter_()));
    // Retry-After can only lengthen the wait, and may take it past max_delay, since that cap was
    // applied before. With the default policy, 30 on the first try gives a 30 s wait, while 90
    // exceeds the 60 s budget and the answer is returned.
    if (asked) wait = std::max(wait, *asked);
    // A wait the budget cannot hold (a long Retry-After) is not started: the answer stands.
    if (waited + wait > policy_.max_total_wait) return got;
    base::Log("WARN", req.method + " " + req.url + " " + why + ": retrying in " + Seconds(wait) +
                          " (try " + std::to_string(attempt + 1) + " of " +
                          std::to_string(policy_.max_attempts) + ")");
    // A context that ends during the wait replaces the earlier answer with its own error.
    if (Error e = wait_(req.ctx, wait)) return {nullptr, e};
    waited += wait;
  }
}

}  // namespace http
