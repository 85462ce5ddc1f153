// Digest authentication: challenge parsing, the Authorization header and the retry.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "client/korvaneombrix/digest_transport.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix {
namespace {

// The example exchange of RFC 2617 section 3.5.
constexpr const char* kRfcChallenge =
    "Digest realm=\"testrealm@host.com\", qop=\"auth\", "
    "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";

TEST(DigestTest, AuthorizationMatchesTheRfcExamples) {
  auto c = ParseDigestChallenge(std::string("\r\n ") + kRfcChallenge + "\t");
  ASSERT_FALSE(c.err);
  EXPECT_EQ(c.value.algorithm, "MD5");
  auto h = DigestAuthorization(c.value, "Mufasa", "Circle Of Life", "GET", "/dir/index.html",
                               "0a4f113b");
  ASSERT_FALSE(h.err);
  EXPECT_EQ(h.value,
            "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
            "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
            "response=\"6629fae49393a05397450978507c4ef1\", algorithm=\"MD5\", "
            "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", qop=auth, nc=00000001, "
            "cnonce=\"0a4f113b\"");
  // RFC 2069 (no qop): response = MD5(HA1:nonce:HA2); no opaque part when none was offered.
  auto old = ParseDigestChallenge(
      "Digest realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
      "algorithm=MD5");
  ASSERT_FALSE(old.err);
  EXPECT_EQ(
      DigestAuthorization(old.value, "Mufasa", "CircleOfLife", "GET", "/dir/index.html", "").value,
      "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
      "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
      "response=\"1949323746fe6a43ef61f9606e7febea\", algorithm=\"MD5\"");
}

TEST(DigestTest, ChallengeAndAlgorithmFailures) {
  struct Case {
    std::string header, err;
  } cases[] = {
      {"", "Challenge is bad"},
      {"Basic realm=\"x\"", "Challenge is bad"},
      {"Digest realm=\"x\", charset=UTF-8", "Challenge is bad"},
      {"Digest realm", "Challenge is bad"},
      {"Digest realm=\"x\", nonce=\"n\", qop=\"auth-int\"", "Alg not implemented"},
      {"Digest realm=\"x\", nonce=\"n\", qop=\"auth,auth-int\"", "Alg not implemented"},
      {"Digest realm=\"x\", nonce=\"n\", algorithm=SHA-256", "Alg not implemented"},
      {"Digest realm=\"x\", nonce=\"n\", algorithm=md5", "Alg not implemented"},
  };
  for (const auto& c : cases) {
    auto t = std::make_shared<testing::FakeTransport>();
    t->Answer(401, "", {{"WWW-Authenticate", c.header}});
    auto client = Client::NewClient(std::make_shared<DigestTransport>("u", "p", t));
    auto req = client->NewRequest(Context::Background(), "GET", "groups", nullptr);
    RespErr r = client->Do(Context::Background(), req.value);
    EXPECT_NE(r.err.message().find(c.err), std::string::npos)
        << c.header << ": " << r.err.message();
    EXPECT_EQ(r.resp, nullptr) << c.header;
    EXPECT_EQ(t->requests.size(), 1u) << c.header;
  }
}

TEST(DigestTest, RetriesOnceWithCredentialsAndTheSameBody) {
  auto t = std::make_shared<testing::FakeTransport>();
  t->Answer(401, "", {{"WWW-Authenticate", kRfcChallenge}, {"WWW-Authenticate", "Basic"}});
  t->Answer(201, "{}");
  DigestTransport d("pub", "priv", t);
  http::HttpRequest req;
  req.method = "POST";
  req.url = "https://h/api/ombrix/v1.0/groups/a%2Fb?x=1";
  req.headers.Set("Content-Type", "application/json");
  req.body = "{\"name\":\"p\"}\n";
  auto r = d.RoundTrip(req);
  ASSERT_FALSE(r.err);
  EXPECT_EQ(r.value->status_code, 201);
  ASSERT_EQ(t->requests.size(), 2u);
  const http::HttpRequest& first = t->requests[0];
  const http::HttpRequest& second = t->requests[1];
  EXPECT_EQ(first.headers.Get("Authorization"), "");
  EXPECT_EQ(second.body, req.body);
  EXPECT_EQ(second.url, req.url);
  EXPECT_EQ(second.headers.Get("Content-Type"), "application/json");
  std::string auth = second.headers.Get("Authorization");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(auth, m, std::regex("cnonce=\"([0-9a-f]{16})\"$"))) << auth;
  auto c = ParseDigestChallenge(kRfcChallenge);
  EXPECT_EQ(auth, DigestAuthorization(c.value, "pub", "priv", "POST",
                                      "/api/ombrix/v1.0/groups/a%2Fb?x=1", m[1].str())
                      .value);
}

// A refusal of a kept nonce whose challenge cannot be answered ends the call with the same
// error as a first challenge would, after that one send: no loop.
TEST(DigestTest, ABadChallengeOnARefusedSessionIsAnError) {
  struct Case {
    std::string header, err;
  } cases[] = {
      {"Digest realm", "Challenge is bad"},
      {"", "Challenge is bad"},
      {"Digest realm=\"x\", nonce=\"n2\", algorithm=SHA-256, stale=true", "Alg not implemented"},
      {"Digest realm=\"x\", nonce=\"n2\", qop=\"auth-int\", stale=true", "Alg not implemented"},
  };
  for (const auto& c : cases) {
    auto t = std::make_shared<testing::FakeTransport>();
    t->Answer(401, "", {{"WWW-Authenticate", kRfcChallenge}});
    t->Answer(200, "{}");
    t->Answer(401, "", {{"WWW-Authenticate", c.header}});
    t->Answer(200, "{}");
    DigestTransport d("u", "p", t, true);
    http::HttpRequest req;
    req.url = "https://h/x";
    ASSERT_EQ(d.RoundTrip(req).value->status_code, 200);
    auto refused = d.RoundTrip(req);
    EXPECT_EQ(refused.err.message(), c.err) << c.header;
    EXPECT_EQ(t->requests.size(), 3u) << c.header;
    // The kept challenge stays usable: the next call goes out once, counted on.
    auto next = d.RoundTrip(req);
    ASSERT_FALSE(next.err) << c.header;
    EXPECT_NE(t->requests.back().headers.Get("Authorization").find("nc=00000003"),
              std::string::npos)
        << c.header;
  }
}

// A request waiting for another's first challenge ends when its context does, unsent.
TEST(DigestTest, AWaitForTheFirstChallengeEndsWithTheContext) {
  struct Held : http::RoundTripper {
    std::mutex mu;
    std::condition_variable cv;
    bool entered = false, released = false;
    int sent = 0;
    base::Result<std::shared_ptr<http::HttpResponse>> RoundTrip(const http::HttpRequest&) override {
      std::unique_lock<std::mutex> l(mu);
      ++sent;
      entered = true;
      cv.notify_all();
      cv.wait(l, [&] { return released; });
      auto r = std::make_shared<http::HttpResponse>();
      r->status_code = 200;
      return {r, {}};
    }
  };
  auto held = std::make_shared<Held>();
  DigestTransport d("u", "p", held, true);
  http::HttpRequest req;
  req.url = "https://h/x";
  std::thread first([&] { EXPECT_EQ(d.RoundTrip(req).value->status_code, 200); });
  {
    std::unique_lock<std::mutex> l(held->mu);
    held->cv.wait(l, [&] { return held->entered; });
  }
  auto ctx = Context::WithCancel();
  http::HttpRequest waiting = req;
  waiting.ctx = ctx.get();
  std::thread canceller([&] { ctx->Cancel(); });
  auto r = d.RoundTrip(waiting);
  canceller.join();
  EXPECT_EQ(r.err.message(), "operation interrupted: the host asked the provider to stop");
  {
    std::lock_guard<std::mutex> l(held->mu);
    EXPECT_EQ(held->sent, 1);
    held->released = true;
    held->cv.notify_all();
  }
  first.join();
}

TEST(DigestTest, PassesThroughAnythingButA401) {
  auto t = std::make_shared<testing::FakeTransport>();
  t->Answer(403, "no");
  t->Fail("refused");
  DigestTransport d("u", "p", t);
  http::HttpRequest req;
  req.url = "https://h/x";
  EXPECT_EQ(d.RoundTrip(req).value->status_code, 403);
  EXPECT_EQ(d.RoundTrip(req).err.message(), "refused");
  EXPECT_EQ(t->requests.size(), 2u);
  DigestTransport nil("u", "p", nullptr);
  EXPECT_EQ(nil.Check().message(), "Transport is nil");
  EXPECT_EQ(nil.RoundTrip(req).err.message(), "Transport is nil");
}

}  // namespace
}  // namespace korvaneombrix
