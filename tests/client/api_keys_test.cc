/*
 * Checks the organization key, project key and whitelist calls of the client against a fake
 * transport. The path and argument tests are tables whose rows hold a label, a lambda that makes
 * one call and the expected outcome, and shared helpers run them. The body and answer tests call
 * through client_ and compare the JSON that was sent, or the records decoded from a prepared
 * reply. Requests pile up in transport_, so a test that reads several bodies clears them between
 * calls, and each reply is set before the call that uses it.
 */
#include "client/korvaneombrix/api_keys.h"
#include "client/korvaneombrix/project_api_key.h"
#include "client/korvaneombrix/whitelist_api_keys.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix::testing {
namespace {

using APIKeysTest = FamilyTest;
using Reqs = std::vector<WhitelistAPIKeysReq>;

TEST_F(APIKeysTest, Paths) {
  // Static storage lets the lambdas below name these inputs without capturing them.
  static const APIKeyInput kInput{};
  static const AssignAPIKey kAssign{};
  static const Reqs kReqs{};
  ExpectLines({
      {"list", [](Client& c) { return Of(c.api_keys->List(Bg(), "o1", nullptr)); },
       "GET orgs/o1/apiKeys"},
      {"get", [](Client& c) { return Of(c.api_keys->Get(Bg(), "o1", "a/b")); },
       "GET orgs/o1/apiKeys/a%2Fb"},
      {"update", [](Client& c) { return Of(c.api_keys->Update(Bg(), "o1", "a/b", kInput)); },
       "PATCH orgs/o1/apiKeys/a%2Fb"},
      {"create", [](Client& c) { return Of(c.api_keys->Create(Bg(), "o 1", kInput)); },
       "POST orgs/o%201/apiKeys"},
      {"delete", [](Client& c) { return Of(c.api_keys->Delete(Bg(), "o1", "k1")); },
       "DELETE orgs/o1/apiKeys/k1"},
      {"project list", [](Client& c) { return Of(c.project_api_keys->List(Bg(), "p1", nullptr)); },
       "GET groups/p1/apiKeys"},
      {"project create",
       [](Client& c) { return Of(c.project_api_keys->Create(Bg(), "p1", kInput)); },
       "POST groups/p1/apiKeys"},
      {"assign",
       [](Client& c) { return Of(c.project_api_keys->Assign(Bg(), "p1", "k/1", &kAssign)); },
       "PATCH groups/p1/apiKeys/k%2F1"},
      {"unassign", [](Client& c) { return Of(c.project_api_keys->Unassign(Bg(), "p1", "k1")); },
       "DELETE groups/p1/apiKeys/k1"},
      {"wl list", [](Client& c) { return Of(c.whitelist_api_keys->List(Bg(), "o1", "k1")); },
       "GET orgs/o1/apiKeys/k1/whitelist"},
      {"wl get",
       [](Client& c) { return Of(c.whitelist_api_keys->Get(Bg(), "o1", "k1", "10.0.0.0/8")); },
       "GET orgs/o1/apiKeys/k1/whitelist/10.0.0.0%2F8"},
      {"wl create",
       [](Client& c) { return Of(c.whitelist_api_keys->Create(Bg(), "o1", "k 1", kReqs)); },
       "POST orgs/o1/apiKeys/k%201/whitelist"},
      {"wl delete",
       [](Client& c) { return Of(c.whitelist_api_keys->Delete(Bg(), "o1", "k1", "1.2.3.4")); },
       "DELETE orgs/o1/apiKeys/k1/whitelist/1.2.3.4"},
  });
}

TEST_F(APIKeysTest, ArgumentChecksMakeNoRequest) {
  static const Reqs kReqs{};
  // Each row names the argument the error must blame. The name belongs to the method: for the same
  // key id, Get reports "name" and Delete reports "apiKeyID". Rows with two empty arguments fix
  // the order of the checks: Unassign("", "") must report groupID, so the project is checked
  // before the key.
  ExpectArgErrors({
      {"get", [](Client& c) { return Of(c.api_keys->Get(Bg(), "o1", "")); }, "name", "must be set"},
      {"delete", [](Client& c) { return Of(c.api_keys->Delete(Bg(), "o1", "")); }, "apiKeyID",
       "must be set"},
      {"assign no project",
       [](Client& c) { return Of(c.project_api_keys->Assign(Bg(), "", "k", nullptr)); }, "groupID",
       "must be set"},
      {"assign no key",
       [](Client& c) { return Of(c.project_api_keys->Assign(Bg(), "p1", "", nullptr)); }, "keyID",
       "must be set"},
      {"unassign no project",
       [](Client& c) { return Of(c.project_api_keys->Unassign(Bg(), "", "")); }, "groupID",
       "must be set"},
      {"unassign no key",
       [](Client& c) { return Of(c.project_api_keys->Unassign(Bg(), "p1", "")); }, "keyID",
       "must be set"},
      {"wl list no org", [](Client& c) { return Of(c.whitelist_api_keys->List(Bg(), "", "")); },
       "orgID", "must be set"},
      {"wl list no key", [](Client& c) { return Of(c.whitelist_api_keys->List(Bg(), "o1", "")); },
       "apiKeyID", "must be set"},
      {"wl get no address",
       [](Client& c) { return Of(c.whitelist_api_keys->Get(Bg(), "o1", "k1", "")); }, "ipAddress",
       "must be set"},
      {"wl delete no address",
       [](Client& c) { return Of(c.whitelist_api_keys->Delete(Bg(), "o1", "k1", "")); },
       "ipAddress", "must be set"},
      {"wl delete no key",
       [](Client& c) { return Of(c.whitelist_api_keys->Delete(Bg(), "o1", "", "")); }, "apiKeyID",
       "must be set"},
      {"wl create no org",
       [](Client& c) { return Of(c.whitelist_api_keys->Create(Bg(), "", "k1", {})); }, "orgID",
       "must be set"},
  });
}

// Bodies are compared byte for byte, including the newline that ends each one.
TEST_F(APIKeysTest, Bodies) {
  // Each entry sets a different field, which shows that the unset one is left out of the JSON
  // instead of being sent as an empty string.
  Reqs two(2);
  two[0].ip_address = "1.2.3.4";
  two[1].cidr_block = "10.0.0.0/8";
  ASSERT_FALSE(client_->whitelist_api_keys->Create(ctx(), "o1", "k1", two).err);
  EXPECT_EQ(Sent().body, R"([{"ipAddress":"1.2.3.4"},{"cidrBlock":"10.0.0.0/8"}])"
                         "\n");

  transport_->requests.clear();
  // An empty list still goes out as the array [], not as null or an empty body.
  Reqs none;
  ASSERT_FALSE(client_->whitelist_api_keys->Create(ctx(), "o1", "k1", none).err);
  EXPECT_EQ(Sent().body, "[]\n");

  transport_->requests.clear();
  // An assignment without roles still writes the key, as "roles":[].
  AssignAPIKey assign;
  ASSERT_FALSE(client_->project_api_keys->Assign(ctx(), "p1", "k1", &assign).err);
  EXPECT_EQ(Sent().body, R"({"roles":[]})"
                         "\n");

  // An absent assignment is not checked; it goes out as JSON null rather than crashing.
  transport_->requests.clear();
  ASSERT_FALSE(client_->project_api_keys->Assign(ctx(), "p1", "k1", nullptr).err);
  EXPECT_EQ(Sent().body, "null\n");

  transport_->requests.clear();
  // Here only the field that was set is written.
  APIKeyInput input;
  input.desc = "ci";
  ASSERT_FALSE(client_->api_keys->Create(ctx(), "o1", input).err);
  EXPECT_EQ(Sent().body, R"({"desc":"ci"})"
                         "\n");
}

// Both lists arrive in an envelope but are returned differently. The key list hands back the bare
// results and puts the links on the response, while the whitelist list returns the envelope
// itself, with total_count beside results.
TEST_F(APIKeysTest, Answers) {
  Answer(200, R"({"links":[{"rel":"self","href":"h"}],
                  "results":[{"id":"k1","publicKey":"pub","roles":[{"roleName":"ORG_OWNER"}]}],
                  "totalCount":1})");
  auto keys = client_->api_keys->List(ctx(), "o1", nullptr);
  ASSERT_FALSE(keys.err) << keys.err.message();
  // This has to be an ASSERT: the next line indexes element 0, which an empty vector does not
  // have.
  ASSERT_EQ(keys.value.size(), 1u);
  EXPECT_EQ(keys.value[0].roles.at(0).role_name, "ORG_OWNER");
  EXPECT_EQ(keys.resp->links.size(), 1u);

  Answer(200, R"({"results":[{"ipAddress":"1.2.3.4","count":3}],"totalCount":1})");
  auto wl = client_->whitelist_api_keys->List(ctx(), "o1", "k1");
  ASSERT_FALSE(wl.err) << wl.err.message();
  EXPECT_EQ(wl.value.total_count, 1);
  EXPECT_EQ(wl.value.results.at(0).count, 3);
  // The second reply has no "links" key, which must give an empty list and no error.
  EXPECT_TRUE(wl.resp->links.empty());

  // The assignment answer is not decoded.
  Answer(200, "not json");
  AssignAPIKey assign{{"GROUP_READ_ONLY"}};
  // The reply would fail a JSON parse, so the absence of an error proves that the body was left
  // alone. The caller still gets the response.
  RespErr assigned = client_->project_api_keys->Assign(ctx(), "p1", "k1", &assign);
  EXPECT_FALSE(assigned.err) << assigned.err.message();
  ASSERT_NE(assigned.resp, nullptr);
}

}  // namespace
}  // namespace korvaneombrix::testing
