// The client core through the real transport chain (logging, digest, libcurl) against the
// service emulator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "client/korvaneombrix/digest_transport.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "emulator/server.h"
#include "http/curl_transport.h"
#include "http/logging_transport.h"

namespace korvaneombrix {
namespace {

// Starts a new emulator for each test, as gtest builds a fresh fixture every time, so the journal
// counts below include only the test's own requests. Clients come from NewClient and point at the
// address that SetUp stored.
class EmulatorChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto base = emu_.Start(ko::emulator::Options{}, &error);
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on without
    // a server.
    ASSERT_TRUE(base) << error;
    base_ = *base;
  }
  // A client over logging -> digest -> default transport with the given private key.
  std::shared_ptr<Client> NewClient(const std::string& private_key = "demo-private-key") {
    // The order of wrapping matters. Logging is outermost and sees a request before the digest
    // layer adds its Authorization header; the trace test depends on this.
    auto digest =
        std::make_shared<DigestTransport>("demo-public-key", private_key, http::DefaultTransport());
    auto c = Client::NewClient(http::NewLoggingHTTPTransport("Korvane Ombrix", digest));
    EXPECT_FALSE(c->SetBaseURL(base_));
    return c;
  }
  // Builds and sends in one step under the background context. The cancellation test needs its own
  // context and so builds its requests by hand.
  RespErr Call(Client& c, const std::string& method, const std::string& path,
               const OrderedJson* body = nullptr, const Target& t = {}) {
    auto req = c.NewRequest(Context::Background(), method, path, body);
    EXPECT_FALSE(req.err) << req.err.message();
    return c.Do(Context::Background(), req.value, t);
  }

  ko::emulator::Emulator emu_;
  std::string base_;
};

// A slow answer under way is abandoned as soon as the caller's context is cancelled; a call
// made after the cancellation never leaves.
TEST_F(EmulatorChainTest, CancellingTheContextAbortsAnExchangeUnderWay) {
  // The reply is held back for 5000 ms and the cancel comes after about 200 ms, so the call is
  // still waiting when it is interrupted.
  ASSERT_TRUE(emu_.AddFault(
      {{"method", "GET"}, {"path", "*groups"}, {"action", "delay"}, {"delayMs", 5000}}));
  auto c = NewClient();
  auto ctx = Context::WithCancel();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ctx->Cancel();
  });
  auto req = c->NewRequest(ctx.get(), "GET", "groups", nullptr);
  ASSERT_FALSE(req.err);
  RespErr r = c->Do(ctx.get(), req.value, {});
  // The thread uses ctx by reference, so it has to finish before the locals of this test are
  // destroyed.
  stopper.join();
  ASSERT_TRUE(r.err);
  EXPECT_NE(r.err.message().find("operation interrupted: the host asked the provider to stop"),
            std::string::npos)
      << r.err.message();

  // Counted after the aborted exchange, because that request may already be in the journal. The
  // cancelled context stays cancelled, so the second call must fail and leave the count unchanged.
  const size_t sent = emu_.Journal().size();
  auto again = c->NewRequest(ctx.get(), "GET", "groups", nullptr);
  RespErr late = c->Do(ctx.get(), again.value, {});
  EXPECT_NE(late.err.message().find("operation interrupted"), std::string::npos);
  EXPECT_EQ(emu_.Journal().size(), sent);
}

// Digest authentication needs a challenge first: request 0 goes out without credentials and gets
// 401, and request 1 repeats it with the answer. The body must be sent again in full, or the
// authenticated POST would create nothing.
TEST_F(EmulatorChainTest, AuthenticatedCallIsTwoRequestsWithTheSameHeadersAndBody) {
  auto c = NewClient();
  OrderedJson body = {{"name", "p<1>"}, {"orgId", "o1"}};
  nlohmann::json created;
  Target t;
  // The callback keeps the whole decoded reply; returning an empty Error reports success to Do.
  t.decode = [&](const nlohmann::json& j) {
    created = j;
    return Error();
  };
  RespErr r = Call(*c, "POST", "groups", &body, t);
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.resp->StatusCode(), 201);
  EXPECT_EQ(created["name"], "p<1>");
  nlohmann::json j = emu_.Journal();
  ASSERT_EQ(j.size(), 2u) << j.dump();
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(j[i]["path"], "/api/ombrix/v1.0/groups");
    EXPECT_EQ(j[i]["body"], "{\"name\":\"p\\u003c1\\u003e\",\"orgId\":\"o1\"}\n");
    EXPECT_EQ(j[i]["headers"].value("Accept", ""), "application/json");
    EXPECT_EQ(j[i]["headers"].value("Content-Type", ""), "application/json");
    EXPECT_EQ(j[i]["headers"].value("User-Agent", ""), "korvaneombrix-client0.1");
    // libcurl can add an Expect header to a POST by itself, and none may reach the service.
    EXPECT_FALSE(j[i]["headers"].contains("Expect"));
  }
  EXPECT_EQ(j[0]["status"], 401);
  EXPECT_FALSE(j[0]["headers"].contains("Authorization"));
  EXPECT_EQ(j[1]["status"], 201);
  EXPECT_EQ(j[1]["authenticated"], true);
  // The count of uses of this nonce, in eight hexadecimal digits; this is its first use.
  EXPECT_EQ(j[1]["digest"]["nc"], "00000001");
}

// The journal shows one challenge and one failed answer. A second 401 is handed to the caller as
// an ordinary error response and is not retried.
TEST_F(EmulatorChainTest, WrongKeyIsA401ErrorResponse) {
  auto c = NewClient("wrong");
  RespErr r = Call(*c, "GET", "groups");
  ASSERT_NE(r.resp, nullptr);
  EXPECT_EQ(r.resp->StatusCode(), 401);
  ErrorResponsePtr er = AsErrorResponse(r.err);
  ASSERT_NE(er, nullptr);
  EXPECT_EQ(er->error_code, 401);
  EXPECT_EQ(er->response->status_code, 401);
  EXPECT_EQ(emu_.Journal().size(), 2u);
}

TEST_F(EmulatorChainTest, NotFoundAndEscapedSegmentsOnTheWire) {
  auto c = NewClient();
  // The slash and the blank must still be encoded when they arrive, which the last journal entry
  // confirms: decoding on the way would split the id into two segments.
  RespErr r = Call(*c, "GET", "groups/" + PathEscape("no/such id"));
  EXPECT_TRUE(IsNotFound(r.resp, r.err));
  ErrorResponsePtr er = AsErrorResponse(r.err);
  ASSERT_NE(er, nullptr);
  EXPECT_FALSE(er->detail.empty());
  // The detail is taken from the parsed error, so the test does not depend on the emulator's
  // wording.
  EXPECT_EQ(r.err.message(),
            "GET " + base_ + "groups/no%2Fsuch%20id: 404 (request \"Not Found\") " + er->detail);
  EXPECT_EQ(emu_.Journal().back()["path"], "/api/ombrix/v1.0/groups/no%2Fsuch%20id");
}

TEST_F(EmulatorChainTest, NonJsonServerErrorKeepsTheBodyAsReason) {
  // The fault names no method and replaces the normal answer with a page that cannot be parsed as
  // JSON. The page then serves as the reason, and the empty detail leaves the blank at the end of
  // the message.
  ASSERT_TRUE(emu_.AddFault({{"path", "groups"}, {"status", 500}, {"body", "<html>oops</html>"}}));
  auto c = NewClient();
  ::testing::internal::CaptureStderr();
  RespErr r = Call(*c, "GET", "groups");
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[DEBUG] unmarshal error response: "), std::string::npos);
  ASSERT_NE(r.resp, nullptr);
  EXPECT_EQ(r.resp->StatusCode(), 500);
  EXPECT_EQ(r.err.message(), "GET " + base_ + "groups: 500 (request \"<html>oops</html>\") ");
}

TEST_F(EmulatorChainTest, TraceDumpMasksSecretsThatTheRequestKeeps) {
  // The variable is set only while the client is built. The dump still appears in the later call,
  // so the level is read at construction, and later tests do not inherit it.
  setenv("OQ_LOG", "TRACE", 1);
  auto c = NewClient();
  unsetenv("OQ_LOG");
  // One secret sits at the top level and one in a nested object, to show that masking goes down
  // into the body.
  OrderedJson body = {{"name", "p"}, {"password", "hunter2"}, {"nested", {{"secret", "s3cr3t"}}}};
  ::testing::internal::CaptureStderr();
  RespErr r = Call(*c, "POST", "groups", &body);
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_NE(log.find("POST /api/ombrix/v1.0/groups HTTP/1.1"), std::string::npos) << log;
  EXPECT_NE(log.find(" \"password\": \"********\""), std::string::npos) << log;
  EXPECT_EQ(log.find("hunter2"), std::string::npos);
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(log.find("Authorization"), std::string::npos);  // logged before authentication
  EXPECT_NE(log.find("---[ RESPONSE ]"), std::string::npos);
  nlohmann::json j = emu_.Journal();
  ASSERT_EQ(j.size(), 2u);
  // Masking must work on a copy: the authenticated request still carries the real password.
  EXPECT_NE(j[1]["body"].get<std::string>().find("hunter2"), std::string::npos);
}

TEST_F(EmulatorChainTest, ConcurrentCallsShareTheClient) {
  auto c = NewClient();
  // Atomic because six threads add to it; it is read only after all of them have been joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 10; ++k) failures += Call(*c, "GET", "groups").err ? 1 : 0;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // One challenge for the first call; every call sent once, answering the kept nonce.
  EXPECT_EQ(emu_.Journal().size(), 61u);
}

}  // namespace
}  // namespace korvaneombrix

namespace korvaneombrix {
namespace {

// The emulator writes its certificate to the given file when it starts, so Start must come before
// any transport that is to trust that file.
TEST(EmulatorTlsTest, TrustsCertificatesFromSslCertFileOnly) {
  std::string cert = ::testing::TempDir() + "core_emulator_cert.pem";
  ko::emulator::Options o;
  o.tls = true;
  o.tls_cert_out = cert;
  ko::emulator::Emulator emu;
  std::string error;
  auto base = emu.Start(o, &error);
  ASSERT_TRUE(base) << error;
  http::HttpRequest req;
  req.url = *base + "groups";

  // Cleared first so that a value inherited from the environment cannot change which store this
  // transport uses.
  unsetenv("SSL_CERT_FILE");
  http::CurlTransport system_store;
  auto refused = system_store.RoundTrip(req);
  EXPECT_TRUE(refused.err);
  // A refused certificate yields an error and no response at all, not an HTTP status.
  EXPECT_EQ(refused.value, nullptr);

  setenv("SSL_CERT_FILE", cert.c_str(), 1);
  // The transport is built while the variable is set and used after it is removed, so the file
  // name must be picked up in the constructor.
  http::CurlTransport trusting;
  unsetenv("SSL_CERT_FILE");
  auto r = trusting.RoundTrip(req);
  ASSERT_FALSE(r.err) << r.err.message();
  // Any HTTP status proves that the TLS handshake passed.
  EXPECT_EQ(r.value->status_code, 401);  // no credentials: the digest challenge
}

}  // namespace
}  // namespace korvaneombrix
