// Digest authentication of the emulator, checked with curl's own digest and hand-made headers.
#include <openssl/evp.h>

#include "tests/emulator/fixture.h"

namespace ko::emulator::testing {
namespace {

// Gives the 32 lowercase hex digits that digest authentication hashes again as text, not the 16
// raw bytes.
std::string Md5(const std::string& s) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), md, &n, EVP_md5(), nullptr);
  std::string hex;
  char buf[3];
  for (unsigned int i = 0; i < n; ++i) {
    snprintf(buf, sizeof(buf), "%02x", md[i]);
    hex += buf;
  }
  return hex;
}

// Pulls one quoted parameter out of a challenge.
std::string Param(const std::string& challenge, const std::string& key) {
  // The search includes the opening quote, so unquoted parameters such as `algorithm=MD5` are not
  // found and give an empty string. The extra 2 below skips the equals sign and that quote.
  size_t p = challenge.find(key + "=\"");
  if (p == std::string::npos) return "";
  p += key.size() + 2;
  return challenge.substr(p, challenge.find('"', p) - p);
}

using AuthTest = EmulatorTest;

TEST_F(AuthTest, ChallengeThenCurlDigestSucceedsAndWrongKeyFails) {
  HttpCall plain;
  plain.url = base_ + "groups";
  HttpAnswer a = Send(plain);
  EXPECT_EQ(a.status, 401);
  std::string challenge = a.Header("www-authenticate");
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(challenge.rfind("Digest realm=\"", 0), 0u) << challenge;
  EXPECT_NE(challenge.find(", nonce=\""), std::string::npos);
  EXPECT_NE(challenge.find(", qop=\"auth\""), std::string::npos);
  EXPECT_NE(challenge.find(", algorithm=MD5"), std::string::npos);
  // The default 0 makes a missing `error` field fail the comparison instead of throwing.
  EXPECT_EQ(a.Json().value("error", 0), 401);

  EXPECT_EQ(Api("GET", "groups").status, 200);

  HttpAnswer wrong = Api("GET", "groups", "", "not-the-key");
  EXPECT_EQ(wrong.status, 401);
  nlohmann::json body = wrong.Json();
  EXPECT_EQ(body.value("error", 0), 401);
  EXPECT_EQ(body.value("reason", ""), "Unauthorized");
}

// Hand-made answers to one fresh challenge each: only the exact one passes.
TEST_F(AuthTest, HandMadeDigestIsCheckedPartByPart) {
  const std::string uri = "/api/ombrix/v1.0/groups?pageNum=1";
  struct Case {
    const char* name;
    // An empty override means that the value from the challenge is used.
    std::string user, realm_override, uri, nonce_override;
    bool replay;
    long want;
  } cases[] = {
      {"exact", "demo-public-key", "", uri, "", false, 200},
      {"wrong user", "someone-else", "", uri, "", false, 401},
      {"wrong realm", "demo-public-key", "other", uri, "", false, 401},
      {"uri of another request", "demo-public-key", "", "/api/ombrix/v1.0/groups", "", false, 401},
      {"nonce never issued", "demo-public-key", "", uri, "00112233445566778899aabbccddeeff", false,
       401},
      {"replayed nonce count", "demo-public-key", "", uri, "", true, 401},
  };
  // Each case fetches its own challenge, so a count used in one case cannot affect the next.
  for (const auto& c : cases) {
    HttpCall probe;
    probe.url = base_ + "groups?pageNum=1";
    std::string challenge = Send(probe).Header("www-authenticate");
    std::string realm = c.realm_override.empty() ? Param(challenge, "realm") : c.realm_override;
    std::string nonce = c.nonce_override.empty() ? Param(challenge, "nonce") : c.nonce_override;
    // The response is computed over the same altered user, realm, uri or nonce that the header
    // states, so the digest agrees with its own header. A refusal therefore has to come from
    // checking that part itself, such as the uri against the request actually sent.
    std::string ha1 = Md5(c.user + ":" + realm + ":demo-private-key");
    std::string ha2 = Md5("GET:" + c.uri);
    std::string cnonce = "0123456789abcdef";
    // This is the qop=auth form: the count, the cnonce and the word auth are hashed between the
    // nonce and the second hash, and must equal what the header carries.
    std::string response = Md5(ha1 + ":" + nonce + ":00000001:" + cnonce + ":auth:" + ha2);
    HttpCall call;
    call.url = probe.url;
    call.authorization = "Digest username=\"" + c.user + "\", realm=\"" + realm + "\", nonce=\"" +
                         nonce + "\", uri=\"" + c.uri + "\", response=\"" + response +
                         "\", algorithm=\"MD5\", qop=auth, nc=00000001, cnonce=\"" + cnonce + "\"";
    // The very same header has to pass once first; otherwise the 401 below could have a cause
    // other than the repeated count.
    if (c.replay) {
      EXPECT_EQ(Send(call).status, 200) << c.name;
    }
    EXPECT_EQ(Send(call).status, c.want) << c.name;
  }
}

// An answer to `nonce` for GET `uri`, sent with the count `nc` but computed over `digest_nc`.
std::string Answer(const std::string& realm, const std::string& nonce, const std::string& uri,
                   const std::string& nc, const std::string& digest_nc) {
  // User and key are fixed to the accepted pair, so refusals in the reuse test come from the nonce
  // and its count, not from the credentials.
  std::string ha1 = Md5("demo-public-key:" + realm + ":demo-private-key");
  std::string ha2 = Md5("GET:" + uri);
  std::string cnonce = "fedcba9876543210";
  std::string response = Md5(ha1 + ":" + nonce + ":" + digest_nc + ":" + cnonce + ":auth:" + ha2);
  return "Digest username=\"demo-public-key\", realm=\"" + realm + "\", nonce=\"" + nonce +
         "\", uri=\"" + uri + "\", response=\"" + response +
         "\", algorithm=\"MD5\", qop=auth, nc=" + nc + ", cnonce=\"" + cnonce + "\"";
}

// One nonce answered again and again under each nonce policy: the status of each use in turn,
// and whether the refusal's fresh challenge says stale=true.
TEST_F(AuthTest, NonceReuseWithinItsBounds) {
  const std::string uri = "/api/ombrix/v1.0/groups";
  struct Use {
    const char* nc;
    const char* digest_nc;  // the count the response is computed over
    long status;
    bool stale;
  };
  // stale=true tells a client that only its nonce has run out and that it may retry with the fresh
  // one. It is expected when uses or lifetime are exhausted: with maxUses 2 the third count is
  // refused as stale, and with lifetimeMs 0 the first one already is. A replayed count, a
  // mismatched digest or a second use with reuse off gets a plain 401. Counts may arrive out of
  // order, as 1, 3, 2 does, so long as none repeats.
  struct Case {
    const char* name;
    nlohmann::json policy;
    std::vector<Use> uses;
  } cases[] = {
      {"counted reuse, out of order too",
       {{"maxUses", 100}, {"lifetimeMs", 300000}, {"reuse", true}},
       {{"00000001", "00000001", 200, false},
        {"00000003", "00000003", 200, false},
        {"00000002", "00000002", 200, false}}},
      {"a replayed count",
       {{"reuse", true}},
       {{"00000001", "00000001", 200, false}, {"00000001", "00000001", 401, false}}},
      {"a response over another count",
       {{"reuse", true}},
       {{"00000001", "00000001", 200, false}, {"00000003", "00000002", 401, false}}},
      {"used up",
       {{"maxUses", 2}},
       {{"00000001", "00000001", 200, false},
        {"00000002", "00000002", 200, false},
        {"00000003", "00000003", 401, true}}},
      {"expired", {{"maxUses", 100}, {"lifetimeMs", 0}}, {{"00000001", "00000001", 401, true}}},
      {"reuse off",
       {{"lifetimeMs", 300000}, {"reuse", false}},
       {{"00000001", "00000001", 200, false}, {"00000002", "00000002", 401, false}}},
  };
  for (const auto& c : cases) {
    // The policy is set before the probe, so the nonce is issued under it. ASSERT ends the test if
    // the policy is refused, because the statuses below would then say nothing about it.
    auto set = emu_.Control("PUT", "digest", c.policy);
    ASSERT_EQ(set.status, 200) << c.name << ": " << set.body.dump();
    HttpCall probe;
    probe.url = base_ + "groups";
    std::string challenge = Send(probe).Header("www-authenticate");
    EXPECT_EQ(challenge.find("stale"), std::string::npos) << challenge;
    // All uses answer the one challenge fetched above, so their order matters: each meets the
    // counts already spent by those before it.
    for (const auto& u : c.uses) {
      HttpCall call;
      call.url = probe.url;
      call.authorization =
          Answer(Param(challenge, "realm"), Param(challenge, "nonce"), uri, u.nc, u.digest_nc);
      HttpAnswer a = Send(call);
      EXPECT_EQ(a.status, u.status) << c.name << ", nc " << u.nc << ": " << a.body;
      // Only a refusal carries a new challenge to look at.
      if (a.status != 401) continue;
      std::string fresh = a.Header("www-authenticate");
      // A refused client must be offered a different nonce, since repeating the old one would
      // leave it stuck.
      EXPECT_NE(Param(fresh, "nonce"), Param(challenge, "nonce")) << c.name;
      EXPECT_EQ(fresh.find(", stale=true") != std::string::npos, u.stale)
          << c.name << ": " << fresh;
    }
  }
}

TEST_F(AuthTest, DigestAndLatencySettingsOfTheControlApi) {
  auto got = emu_.Control("GET", "digest");
  // Checks the starting values, so it has to come before the changes below.
  EXPECT_EQ(got.body, nlohmann::json({{"maxUses", 100}, {"lifetimeMs", 300000}, {"reuse", true}}));
  // A duration may also be given as text: "1m" is stored as 60000 ms.
  EXPECT_EQ(emu_.Control("PATCH", "digest", {{"lifetimeMs", "1m"}}).body.value("lifetimeMs", 0),
            60000);
  EXPECT_EQ(emu_.Control("GET", "latency").body, nlohmann::json({{"ms", 0}}));
  EXPECT_EQ(emu_.Control("PUT", "latency", {{"ms", 50}}).body, nlohmann::json({{"ms", 50}}));
  // In turn: a count below one, a number in place of a bool, a negative lifetime, an unknown key
  // and a body that is not an object.
  for (const nlohmann::json& bad :
       {nlohmann::json({{"maxUses", 0}}), nlohmann::json({{"reuse", 1}}),
        nlohmann::json({{"lifetimeMs", -1}}), nlohmann::json({{"uses", 3}}),
        nlohmann::json::array()}) {
    EXPECT_EQ(emu_.Control("PUT", "digest", bad).status, 400) << bad.dump();
  }
  for (const nlohmann::json& bad : {nlohmann::json({{"ms", -1}}), nlohmann::json({{"ms", "5"}}),
                                    nlohmann::json({{"ms", 60001}})}) {
    EXPECT_EQ(emu_.Control("PUT", "latency", bad).status, 400) << bad.dump();
  }
  // The refused bodies must have left the earlier 50 ms in place.
  EXPECT_EQ(emu_.Control("GET", "latency").body, nlohmann::json({{"ms", 50}}));
  // The latency holds back answers without changing them.
  EXPECT_EQ(Api("GET", "groups").status, 200);
}

TEST_F(AuthTest, ControlApiNeedsNoAuthentication) {
  HttpCall c;
  // The request sets no authorization, so the 200 shows that the control address answers without a
  // challenge.
  c.url = emu_.ControlUrl() + "health";
  EXPECT_EQ(Send(c).status, 200);
}

}  // namespace
}  // namespace ko::emulator::testing
