// Fault injection and the request journal.
#include "tests/emulator/fixture.h"

namespace ko::emulator::testing {
namespace {

using ControlTest = EmulatorTest;

TEST_F(ControlTest, FaultsAnswerTheNextMatchingRequestsOnly) {
  std::string p = CreateProject("f");
  struct Case {
    const char* name;
    nlohmann::json fault;
    long want_status;
    // Status and body are compared just for cases that expect CURLE_OK; the two broken-connection
    // cases give 0 and "" as fillers.
    CURLcode want_code;
    std::string want_body;
  } cases[] = {
      {"json error",
       {{"status", 503}, {"json", {{"error", 503}, {"reason", "Busy"}}}},
       503,
       CURLE_OK,
       R"({"error":503,"reason":"Busy"})"},
      {"body that is not JSON",
       {{"status", 500}, {"body", "<html>oops</html>"}},
       500,
       CURLE_OK,
       "<html>oops</html>"},
      {"empty 2xx", {{"status", 204}}, 204, CURLE_OK, ""},
      {"closed connection", {{"action", "close"}}, 0, CURLE_GOT_NOTHING, ""},
      {"reset connection", {{"action", "reset"}}, 0, CURLE_RECV_ERROR, ""},
  };
  // Takes the cases by non-const reference because the method and path common to all of them are
  // added to each fault here.
  for (auto& c : cases) {
    c.fault["method"] = "GET";
    c.fault["path"] = "groups/*";
    std::string error;
    ASSERT_TRUE(emu_.AddFault(c.fault, &error)) << c.name << ": " << error;
    HttpAnswer hit = Api("GET", "groups/" + p);
    EXPECT_EQ(hit.code, c.want_code) << c.name << ": " << hit.error;
    if (c.want_code == CURLE_OK) {
      EXPECT_EQ(hit.status, c.want_status) << c.name;
      EXPECT_EQ(hit.body, c.want_body) << c.name;
    }
    if (c.want_code == CURLE_RECV_ERROR) {
      // A receive error can have several causes, so curl's message is checked too. This separates
      // a true reset from the plain close, which curl reports as CURLE_GOT_NOTHING.
      EXPECT_NE(hit.error.find("reset by peer"), std::string::npos) << hit.error;
    }
    // Used up: the next request is served normally; other paths were never affected.
    EXPECT_EQ(Api("GET", "groups/" + p).status, 200) << c.name;
  }
  EXPECT_EQ(Api("GET", "groups").status, 200);
}

TEST_F(ControlTest, CutAnswerIsServedThenDroppedPartWay) {
  std::string error;
  // cutAt counts bytes of the body. The headers arrive whole, so curl knows the status 201 and the
  // announced length, and reports a partial file when only 5 bytes follow.
  ASSERT_TRUE(emu_.AddFault(
      {{"method", "POST"}, {"path", "groups"}, {"action", "cut"}, {"cutAt", 5}}, &error))
      << error;
  HttpAnswer cut = Api("POST", "groups", R"({"name":"cut","orgId":"5f0a0d0e0c0b0a0908070605"})");
  EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE) << cut.error;
  EXPECT_EQ(cut.status, 201);
  EXPECT_EQ(cut.body.size(), 5u) << cut.body;
  // The service did its work: only the answer was lost.
  EXPECT_EQ(Api("GET", "groups/byName/cut").status, 200);
  nlohmann::json journal = emu_.Journal();
  bool recorded = false;
  // Searches the journal and does not take a fixed entry, because the login round and the later
  // GET are recorded as well.
  for (const auto& r : journal) {
    recorded = recorded || (r["method"] == "POST" && r["status"] == 201 && r.contains("fault"));
  }
  EXPECT_TRUE(recorded) << journal.dump();

  // By default half of the body arrives.
  std::string p = CreateProject("half");
  // Reads the full body first, as the reference for the cut one. The division rounds down: of 101
  // bytes, 50 would arrive.
  std::string whole = Api("GET", "groups/" + p).body;
  ASSERT_TRUE(emu_.AddFault({{"method", "GET"}, {"path", "groups/*"}, {"action", "cut"}}, &error));
  HttpAnswer half = Api("GET", "groups/" + p);
  EXPECT_EQ(half.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(half.body, whole.substr(0, whole.size() / 2));
}

TEST_F(ControlTest, FaultBeforeAuthAndOverHttp) {
  HttpCall add;
  add.method = "POST";
  add.url = emu_.ControlUrl() + "faults";
  // No method is given, and the fault still hits the GET below. beforeAuth is needed because that
  // GET carries no credentials and would otherwise meet the emulator's own challenge.
  add.body = R"({"path":"groups","beforeAuth":true,"status":401,
                 "headers":{"WWW-Authenticate":"Digest realm=\"x\", nonce=\"n\", qop=\"auth-int\""}})";
  ASSERT_EQ(Send(add).status, 201);
  HttpCall plain;
  plain.url = base_ + "groups";
  HttpAnswer a = Send(plain);
  EXPECT_EQ(a.status, 401);
  // The emulator's own challenge offers qop "auth", so "auth-int" can only come from the injected
  // header.
  EXPECT_NE(a.Header("www-authenticate").find("auth-int"), std::string::npos);
  // An unknown action is refused when the fault is added, not when a request would meet it.
  add.body = R"({"action":"teleport"})";
  EXPECT_EQ(Send(add).status, 400);
}

TEST_F(ControlTest, JournalKeepsRequestsWithoutTheAuthorizationValue) {
  std::string p = CreateProject("j");
  // Drops whatever creating the project recorded, so that the count below covers the whitelist
  // call alone.
  emu_.ClearJournal();
  Api("POST", "groups/" + p + "/whitelist", R"([{"ipAddress":"1.2.3.4"}])");
  nlohmann::json journal = emu_.Journal();
  ASSERT_EQ(journal.size(), 2u);  // the challenge round and the authenticated request
  // These references point into the local `journal`, so it must stay unchanged while they are
  // used.
  const nlohmann::json& first = journal[0];
  const nlohmann::json& second = journal[1];
  EXPECT_FALSE(first["authenticated"].get<bool>());
  EXPECT_FALSE(first["headers"].contains("Authorization"));
  EXPECT_EQ(first["status"], 401);
  EXPECT_TRUE(second["authenticated"].get<bool>());
  EXPECT_EQ(second["method"], "POST");
  EXPECT_EQ(second["path"], "/api/ombrix/v1.0/groups/" + p + "/whitelist");
  EXPECT_EQ(second["body"], R"([{"ipAddress":"1.2.3.4"}])");
  EXPECT_EQ(second["status"], 201);
  // The header's presence is kept but its value is replaced. The parsed digest still names the
  // user, without the response hash.
  EXPECT_EQ(second["headers"]["Authorization"], "[redacted]");
  EXPECT_EQ(second["digest"]["username"], "demo-public-key");
  EXPECT_EQ(second["digest"].count("response"), 0u);

  emu_.Reset();
  // Must be checked before the next request, which would add entries again. The 404 then shows
  // that Reset drops the stored projects along with the journal.
  EXPECT_TRUE(emu_.Journal().empty());
  EXPECT_EQ(Api("GET", "groups/" + p).status, 404);
}

}  // namespace
}  // namespace ko::emulator::testing
