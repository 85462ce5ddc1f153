// Digest sessions against the emulator: later requests answer the kept challenge once, counted
// by nc; refusals (stale, used up, no reuse, a wrong key) fall back to one fresh challenge.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "client/korvaneombrix/digest_transport.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "emulator/server.h"
#include "http/curl_transport.h"
#include "http/logging_transport.h"

namespace korvaneombrix {
namespace {

using Json = nlohmann::json;

class DigestSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto base = emu_.Start(ko::emulator::Options{}, &error);
    ASSERT_TRUE(base) << error;
    base_ = *base;
  }
  // A client over logging -> digest -> a fresh connection pool.
  std::shared_ptr<Client> NewClient(bool sessions = true,
                                    const std::string& private_key = "demo-private-key") {
    auto digest = std::make_shared<DigestTransport>(
        "demo-public-key", private_key, std::make_shared<http::CurlTransport>(), sessions);
    auto c = Client::NewClient(http::NewLoggingHTTPTransport("Korvane Ombrix", digest));
    EXPECT_FALSE(c->SetBaseURL(base_));
    return c;
  }
  static RespErr Get(Client& c) {
    auto req = c.NewRequest(Context::Background(), "GET", "groups", nullptr);
    EXPECT_FALSE(req.err) << req.err.message();
    return c.Do(Context::Background(), req.value, {});
  }
  // The API requests the emulator received, oldest first.
  Json Requests() {
    Json out = Json::array();
    for (const auto& r : emu_.Journal()) {
      if (r.value("path", "").rfind("/api/", 0) == 0) out.push_back(r);
    }
    return out;
  }
  static std::string Nc(const Json& r) {
    return r.contains("digest") ? r["digest"].value("nc", "") : "";
  }
  static std::string Nonce(const Json& r) {
    return r.contains("digest") ? r["digest"].value("nonce", "") : "";
  }

  ko::emulator::Emulator emu_;
  std::string base_;
};

TEST_F(DigestSessionTest, LaterRequestsReuseTheNonceWithGrowingCounts) {
  auto c = NewClient();
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(Get(*c).err) << i;
  Json got = Requests();
  ASSERT_EQ(got.size(), 6u) << got.dump();
  EXPECT_FALSE(got[0].contains("digest"));  // the first goes out without credentials
  EXPECT_EQ(got[0].value("status", 0), 401);
  const std::string nonce = Nonce(got[1]);
  for (size_t i = 1; i < got.size(); ++i) {
    char want[17];
    std::snprintf(want, sizeof want, "%08x", static_cast<unsigned>(i));
    EXPECT_EQ(Nonce(got[i]), nonce) << i;
    EXPECT_EQ(Nc(got[i]), want) << i;
    EXPECT_EQ(got[i].value("status", 0), 200) << i;
  }
  // Without sessions every call is challenged, as before.
  emu_.ClearJournal();
  auto plain = NewClient(false);
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(Get(*plain).err);
  got = Requests();
  ASSERT_EQ(got.size(), 6u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].value("status", 0), i % 2 == 0 ? 401 : 200) << i;
    if (i % 2 == 1) {
      EXPECT_EQ(Nc(got[i]), "00000001") << i;
    }
  }
}

// Ten threads at once, as the host runs operations: one request goes out bare, the others wait
// for its challenge, and no (nonce, nc) pair is ever sent twice. Against a server that takes
// each nonce once, every call still succeeds within two sends: a fresh nonce is answered by
// the request it came to before others count on it.
TEST_F(DigestSessionTest, ConcurrentRequestsWaitForTheFirstChallengeAndNeverShareACount) {
  for (bool reuse : {true, false}) {
    ASSERT_EQ(emu_.Control("PUT", "digest", {{"reuse", reuse}}).status, 200);
    emu_.ClearJournal();
    auto c = NewClient();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 10; ++t) {
      threads.emplace_back([&] {
        for (int k = 0; k < 8; ++k) failures += Get(*c).err ? 1 : 0;
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0) << reuse;
    Json got = Requests();
    int bare = 0;
    std::set<std::pair<std::string, std::string>> counts;
    for (const auto& r : got) {
      if (!r.contains("digest")) {
        ++bare;
        continue;
      }
      EXPECT_TRUE(counts.insert({Nonce(r), Nc(r)}).second) << "sent twice: " << Nc(r);
    }
    EXPECT_EQ(bare, 1) << reuse;
    if (reuse) {
      EXPECT_EQ(got.size(), 81u);  // 80 calls, one challenge
    } else {
      EXPECT_LE(got.size(), 160u);
    }
  }
}

// Each refusal costs one more request for that call only; the fresh nonce is kept.
TEST_F(DigestSessionTest, RefusedNoncesFallBackToOneFreshChallenge) {
  struct Case {
    const char* name;
    Json policy;
    size_t requests;  // for six calls
  } cases[] = {
      // Used up (answered stale=true) at the third use of each nonce: calls 3 and 5 are sent
      // twice, after the one challenge of the first.
      {"stale", {{"maxUses", 2}, {"lifetimeMs", 300000}, {"reuse", true}}, 9},
      // Every call after the first is refused once and answered with the refusal's challenge.
      {"a server without reuse", {{"maxUses", 100}, {"lifetimeMs", 300000}, {"reuse", false}}, 12},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(emu_.Control("PUT", "digest", c.policy).status, 200);
    emu_.ClearJournal();
    auto client = NewClient();
    for (int i = 0; i < 6; ++i) {
      RespErr r = Get(*client);
      EXPECT_FALSE(r.err) << c.name << " " << i << ": " << r.err.message();
    }
    Json got = Requests();
    EXPECT_EQ(got.size(), c.requests) << c.name << ": " << got.dump();
    // No call is sent more than twice: never two refusals in a row after the first.
    for (size_t i = 1; i + 1 < got.size(); ++i) {
      EXPECT_FALSE(got[i].value("status", 0) == 401 && got[i + 1].value("status", 0) == 401)
          << c.name << " at " << i;
    }
  }
}

// A wrong key fails with the same error as without sessions, after two requests each time.
TEST_F(DigestSessionTest, AWrongKeyFailsAsBeforeAfterTwoRequests) {
  auto plain = NewClient(false, "not-the-key");
  std::string want = Get(*plain).err.message();
  ASSERT_FALSE(want.empty());
  emu_.ClearJournal();
  auto c = NewClient(true, "not-the-key");
  for (int i = 0; i < 3; ++i) {
    RespErr r = Get(*c);
    EXPECT_EQ(r.err.message(), want) << i;
    EXPECT_EQ(Requests().size(), 2u * (i + 1)) << i;
  }
}

// Fresh process (a death-test child): the debug log says once whether sessions are in use and
// never shows a key or a digest answer.
TEST(DigestSessionLogTest, SaysOnceWhetherSessionsAreInUseAndNeverLogsKeys) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        char path[] = "/tmp/digest-log-XXXXXX";
        int fd = mkstemp(path);
        dup2(fd, 2);
        setenv("OQ_LOG", "1", 1);
        ko::emulator::Emulator emu;
        auto base = emu.Start(ko::emulator::Options{});
        for (int round = 0; round < 2; ++round) {
          auto digest = std::make_shared<DigestTransport>("demo-public-key", "demo-private-key",
                                                          http::DefaultTransport(), true);
          auto c = Client::NewClient(http::NewLoggingHTTPTransport("Korvane Ombrix", digest));
          if (c->SetBaseURL(*base)) std::exit(3);
          for (int i = 0; i < 2; ++i) {
            auto req = c->NewRequest(Context::Background(), "GET", "groups", nullptr);
            if (c->Do(Context::Background(), req.value, {}).err) std::exit(4);
          }
        }
        emu.Stop();
        std::ifstream in(path);
        std::stringstream log;
        log << in.rdbuf();
        unlink(path);
        std::string text = log.str();
        const std::string line = "[DEBUG] digest sessions: on";
        size_t first = text.find(line);
        bool once = first != std::string::npos &&
                    text.find("digest sessions", first + line.size()) == std::string::npos;
        bool secret = text.find("demo-private-key") != std::string::npos ||
                      text.find("response=") != std::string::npos;
        if (!once) std::exit(1);
        std::exit(secret ? 5 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korvaneombrix
