// The retrying transport: which answers and failures are retried, the back-off and its bound,
// Retry-After, cancellation of a wait, and each case against the emulator's injected faults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <thread>

#include "emulator/server.h"
#include "http/curl_transport.h"
#include "http/retry_transport.h"

namespace http {
namespace {

using std::chrono::milliseconds;
using Answer = Result<std::shared_ptr<HttpResponse>>;

Answer Status(int code, const std::string& retry_after = "") {
  auto r = std::make_shared<HttpResponse>();
  r->status_code = code;
  if (!retry_after.empty()) r->headers.Set("Retry-After", retry_after);
  return {r, {}};
}
Answer Fault(base::ErrorKind kind, const std::string& text) {
  return {nullptr, Error::OfKind(kind, text)};
}
Answer Reset() {
  return Fault(base::ErrorKind::kConnectionReset, "Recv failure: Connection reset by peer");
}

// Answers from a script, the last one over and over; counts the tries.
class Scripted : public RoundTripper {
 public:
  explicit Scripted(std::deque<Answer> answers) : answers_(std::move(answers)) {}
  Answer RoundTrip(const HttpRequest&) override {
    ++tries;
    Answer a = answers_.front();
    if (answers_.size() > 1) answers_.pop_front();
    return a;
  }
  int tries = 0;

 private:
  std::deque<Answer> answers_;
};

struct Outcome {
  int tries;
  std::vector<milliseconds> waits;
  int status;  // 0 for a failure
};

Outcome Send(const std::string& method, std::deque<Answer> script, double jitter = 0.0) {
  auto inner = std::make_shared<Scripted>(std::move(script));
  std::vector<milliseconds> waits;
  RetryTransport t(
      inner, RetryPolicy{},
      [&waits](const base::Context*, milliseconds d) {
        waits.push_back(d);
        return Error();
      },
      [jitter] { return jitter; });
  HttpRequest req;
  req.method = method;
  req.url = "http://service.test/x";
  Answer a = t.RoundTrip(req);
  return {inner->tries, waits, a.value ? a.value->status_code : 0};
}

TEST(RetryTransport, RetriesOnlyRefusalsAndEarlyResetsOfIdempotentMethods) {
  struct Case {
    const char* name;
    std::string method;
    std::deque<Answer> script;
    int tries;
    int status;
  };
  const std::vector<Case> cases = {
      {"503 then success", "GET", {Status(503), Status(200)}, 2, 200},
      {"429 on a POST", "POST", {Status(429), Status(201)}, 2, 201},
      {"503 on a PATCH", "PATCH", {Status(503), Status(200)}, 2, 200},
      {"reset on a GET", "GET", {Reset(), Status(200)}, 2, 200},
      {"reset on a DELETE", "DELETE", {Reset(), Status(204)}, 2, 204},
      {"reset on a POST is not retried", "POST", {Reset(), Status(201)}, 1, 0},
      {"500 is not retried", "GET", {Status(500), Status(200)}, 1, 500},
      {"404 is not retried", "GET", {Status(404), Status(200)}, 1, 404},
      {"empty reply on a GET",
       "GET",
       {Fault(base::ErrorKind::kConnectionClosed, "Empty reply from server"), Status(200)},
       2,
       200},
      {"other failures are not retried",
       "GET",
       {Answer{nullptr, Error("Could not resolve host")}, Status(200)},
       1,
       0},
      // The kind decides, not the text: an error that only reads like a reset is final.
      {"a reset's text without its kind",
       "GET",
       {Answer{nullptr, Error("Recv failure: Connection reset by peer")}, Status(200)},
       1,
       0},
      {"always 503: the last answer after four tries", "GET", {Status(503)}, 4, 503},
      {"Retry-After past the budget: the answer stands",
       "GET",
       {Status(503, "3600"), Status(200)},
       1,
       503},
  };
  for (const auto& c : cases) {
    Outcome r = Send(c.method, c.script);
    EXPECT_EQ(r.tries, c.tries) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.waits.size(), static_cast<size_t>(c.tries - 1)) << c.name;
  }
}

TEST(RetryTransport, BackOffGrowsWithJitterAndHonoursRetryAfter) {
  // Without jitter each wait is half the doubled step; with the most jitter the whole step.
  Outcome low = Send("GET", {Status(503)}, 0.0);
  EXPECT_EQ(low.waits,
            (std::vector<milliseconds>{milliseconds(500), milliseconds(1000), milliseconds(2000)}));
  Outcome high = Send("GET", {Status(503)}, 0.999);
  ASSERT_EQ(high.waits.size(), 3u);
  EXPECT_GT(high.waits[2], milliseconds(3900));
  EXPECT_LE(high.waits[2], milliseconds(4000));
  // Retry-After is a lower bound on the wait, in seconds or as an HTTP date.
  Outcome asked = Send("GET", {Status(429, "7"), Status(200)});
  EXPECT_EQ(asked.waits, std::vector<milliseconds>{milliseconds(7000)});
  // Every wait together stays within the minute: 20 s asked three times fits twice only.
  Outcome capped = Send("GET", {Status(503, "25")});
  EXPECT_EQ(capped.tries, 3);
  EXPECT_EQ(capped.waits.size(), 2u);
}

TEST(RetryTransport, RetryAfterForms) {
  auto now = std::chrono::system_clock::from_time_t(1700000000);  // Tue, 14 Nov 2023 22:13:20 GMT
  EXPECT_EQ(ParseRetryAfter("0", now), milliseconds(0));
  EXPECT_EQ(ParseRetryAfter("12", now), milliseconds(12000));
  EXPECT_EQ(ParseRetryAfter("Tue, 14 Nov 2023 22:13:50 GMT", now), milliseconds(30000));
  EXPECT_EQ(ParseRetryAfter("Tue, 14 Nov 2023 22:00:00 GMT", now), milliseconds(0));
  for (const char* bad : {"", "-1", "soon", "12s", "Tue, 14 Nov 2023"})
    EXPECT_EQ(ParseRetryAfter(bad, now), std::nullopt) << bad;
}

TEST(RetryTransport, CancellationEndsTheWait) {
  auto ctx = base::Context::WithCancel();
  // Already cancelled: no wait at all.
  auto done = base::Context::WithCancel();
  done->Cancel();
  EXPECT_TRUE(WaitOrCancel(done.get(), milliseconds(3600000)));
  // Cancelled while waiting: the wait of an hour ends with the interruption.
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(20));
    ctx->Cancel();
  });
  Error e = WaitOrCancel(ctx.get(), milliseconds(3600000));
  stopper.join();
  EXPECT_EQ(e.message(), "operation interrupted: the host asked the provider to stop");
  // No context, no cancellation: the (short) wait runs out normally.
  EXPECT_FALSE(WaitOrCancel(nullptr, milliseconds(1)));
  // Through the transport: the retry is never sent after the interruption.
  auto inner = std::make_shared<Scripted>(std::deque<Answer>{Status(503), Status(200)});
  RetryTransport t(inner);
  HttpRequest req;
  req.url = "http://service.test/x";
  req.ctx = done.get();
  Answer a = t.RoundTrip(req);
  EXPECT_EQ(inner->tries, 1);
  EXPECT_EQ(a.err.message(), "operation interrupted: the host asked the provider to stop");
}

// Counts the tries that go through to the wire.
class Counted : public RoundTripper {
 public:
  explicit Counted(RoundTripperPtr inner) : inner_(std::move(inner)) {}
  Answer RoundTrip(const HttpRequest& req) override {
    ++tries;
    return inner_->RoundTrip(req);
  }
  int tries = 0;

 private:
  RoundTripperPtr inner_;
};

// Each case against the emulator: faults armed before authentication, so that the answer after
// the fault is the emulator's own 401 for a request without credentials.
class RetryEmulatorFaults : public ::testing::TestWithParam<bool> {};

// Over plain HTTP and TLS (where curl words a reset differently), so that the curl transport
// names each fault's kind from its own report.
TEST_P(RetryEmulatorFaults, EachFaultAgainstTheEmulator) {
  const bool tls = GetParam();
  ko::emulator::Emulator emu;
  ko::emulator::Options opts;
  opts.tls = tls;
  char cert_file[] = "/tmp/retry-test-cert-XXXXXX";
  if (tls) {
    int fd = mkstemp(cert_file);
    ASSERT_GE(fd, 0);
    close(fd);
    opts.tls_cert_out = cert_file;
    setenv("SSL_CERT_FILE", cert_file, 1);
  }
  auto base = emu.Start(opts);
  ASSERT_TRUE(base);
  // A transport of its own, made after SSL_CERT_FILE is set, so that it trusts the emulator.
  RoundTripperPtr wire = tls ? std::make_shared<CurlTransport>() : DefaultTransport();
  if (tls) unsetenv("SSL_CERT_FILE");
  struct Unlink {
    const char* path;
    ~Unlink() { unlink(path); }
  } unlink_cert{tls ? cert_file : ""};
  struct Case {
    const char* name;
    std::string method;
    nlohmann::json fault;
    int tries;
    int status;
  };
  const std::vector<Case> cases = {
      {"503 with Retry-After",
       "GET",
       {{"status", 503}, {"headers", {{"Retry-After", "1"}}}},
       2,
       401},
      {"503 without Retry-After", "GET", {{"status", 503}}, 2, 401},
      {"429 on a POST", "POST", {{"status", 429}}, 2, 401},
      {"reset on a GET", "GET", {{"action", "reset"}}, 2, 401},
      {"reset on a POST", "POST", {{"action", "reset"}}, 1, 0},
      {"closed without an answer on a GET", "GET", {{"action", "close"}}, 2, 401},
      {"500", "GET", {{"status", 500}}, 1, 500},
  };
  for (const auto& c : cases) {
    emu.Reset();
    nlohmann::json fault = c.fault;
    fault["path"] = "groups";
    fault["beforeAuth"] = true;
    std::string err;
    ASSERT_TRUE(emu.AddFault(fault, &err)) << err;
    std::vector<milliseconds> waits;
    auto counted = std::make_shared<Counted>(wire);
    RetryTransport t(counted, RetryPolicy{}, [&waits](const base::Context*, milliseconds d) {
      waits.push_back(d);
      return Error();
    });
    HttpRequest req;
    req.method = c.method;
    req.url = *base + "groups";
    Answer a = t.RoundTrip(req);
    EXPECT_EQ(a.value ? a.value->status_code : 0, c.status) << c.name << ": " << a.err.message();
    EXPECT_EQ(counted->tries, c.tries) << c.name << ": " << a.err.message();
    if (c.fault.contains("headers")) {
      ASSERT_EQ(waits.size(), 1u);
      EXPECT_GE(waits[0], milliseconds(1000)) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, RetryEmulatorFaults, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Tls" : "Plain"; });

}  // namespace
}  // namespace http
