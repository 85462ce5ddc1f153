// The creates of projects, database users and whitelists when the answer is lost: the object
// already exists at the service (made by a first create), then the next create's answer comes
// back empty or cut short (recorded) or the connection is reset (named, with the import command).
#include <gtest/gtest.h>

#include "client/korvaneombrix/clusters.h"
#include "korvaneombrix/config.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

class LostCreateProviderTest : public ::testing::Test {
 protected:
  // Each test gets a harness of its own, so objects and armed faults do not carry over from one
  // test to the next.
  void SetUp() override {
    std::string err;
    h = ProviderHarness::Start(&err);
    ASSERT_TRUE(h) << err;
  }
  // Creates `config` once (the object the service made), then again with `fault` armed on
  // POST `path`.
  StateResult CreateTwice(const std::string& type, const Value& config, const std::string& path,
                          const nlohmann::json& fault, std::string* first_id) {
    StateResult first = h->Create(type, config);
    // EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(first.diags.ok()) << first.diags.text();
    *first_id = Attr(first.state, "id").as_string();
    // Works on a copy, because the faults passed in are constants shared by the tests.
    nlohmann::json f = fault;
    // Limiting the fault to POST leaves the GET requests that look for the object afterwards
    // untouched.
    f["method"] = "POST";
    f["path"] = path;
    std::string err;
    // The fault is armed only after the first create has gone through; armed earlier, it would hit
    // that one and no object would be known to exist.
    EXPECT_TRUE(h->emulator().AddFault(f, &err)) << err;
    return h->Create(type, config);
  }
  std::unique_ptr<ProviderHarness> h;
};

// A success status with no body given: the service accepted the create, but the answer names no
// object.
const nlohmann::json kEmpty2xx = {{"status", 200}};
// The connection breaks and no status arrives, so the provider cannot tell whether the service
// accepted the create.
const nlohmann::json kReset = {{"action", "reset"}};

TEST_F(LostCreateProviderTest, ProjectIsRecordedAfterAnEmpty2xxAndNamedAfterAReset) {
  const Value config = h->Config("korvaneombrix_project", {{"name", "p1"}, {"org_id", "org-1"}});
  std::string id;
  StateResult adopted = CreateTwice("korvaneombrix_project", config, "groups", kEmpty2xx, &id);
  ASSERT_TRUE(adopted.diags.ok()) << adopted.diags.text();
  // The second create must record the object made by the first one, not some other with the same
  // name.
  EXPECT_EQ(Attr(adopted.state, "id").as_string(), id);
  EXPECT_EQ(Attr(adopted.state, "name").as_string(), "p1");

  // Empties the emulator, as the name "p1" is still taken and the first create of the next round
  // would be refused. This is a control command, not the "reset" fault, and id is overwritten by
  // the call below.
  h->emulator().Control("POST", "reset");
  StateResult named = CreateTwice("korvaneombrix_project", config, "groups", kReset, &id);
  ASSERT_FALSE(named.diags.ok());
  EXPECT_TRUE(named.diags.Has("error creating project: "));
  EXPECT_TRUE(named.diags.Has("\"tofu import korvaneombrix_project.<name> " + id + "\""))
      << named.diags.text();
  EXPECT_TRUE(named.state.is_null());  // never adopted silently
}

TEST_F(LostCreateProviderTest, ProjectIsRecordedAfterA2xxCutShort) {
  std::string err;
  // Here the object is made by the very create whose answer is cut, so CreateTwice is not needed.
  ASSERT_TRUE(h->emulator().AddFault(
      {{"method", "POST"}, {"path", "groups"}, {"action", "cut"}, {"cutAt", 10}}, &err))
      << err;
  StateResult adopted =
      h->Create("korvaneombrix_project",
                h->Config("korvaneombrix_project", {{"name", "p1"}, {"org_id", "o"}}));
  ASSERT_TRUE(adopted.diags.ok()) << adopted.diags.text();
  EXPECT_EQ(Attr(adopted.state, "name").as_string(), "p1");
  // There is no earlier create to compare with, so the check is that a full identifier of 24
  // characters was recovered rather than a piece of the cut answer.
  EXPECT_EQ(Attr(adopted.state, "id").as_string().size(), 24u);
}

TEST_F(LostCreateProviderTest, DatabaseUserAndWhitelist) {
  Diags d;
  const std::string project = h->CreateProject("lost", &d);
  ASSERT_TRUE(d.ok()) << d.text();
  const Value user = h->Config("korvaneombrix_database_user", {{"project_id", project},
                                                               {"username", "app"},
                                                               {"database_name", "admin"},
                                                               {"password", "pw-1"}});
  std::string id;
  // The star in the path stands for the project's identifier.
  StateResult adopted =
      CreateTwice("korvaneombrix_database_user", user, "groups/*/databaseUsers", kEmpty2xx, &id);
  ASSERT_TRUE(adopted.diags.ok()) << adopted.diags.text();
  EXPECT_EQ(Attr(adopted.state, "id").as_string(), id);
  // The fault was used up inside CreateTwice, so this create gets the service's own refusal.
  StateResult named = h->Create("korvaneombrix_database_user", user);  // the service says 409
  ASSERT_FALSE(named.diags.ok());
  // The user exists by now, so the fault is armed directly and one more create is enough.
  ASSERT_TRUE(h->emulator().AddFault(
      {{"method", "POST"}, {"path", "groups/*/databaseUsers"}, {"action", "reset"}}));
  named = h->Create("korvaneombrix_database_user", user);
  EXPECT_TRUE(
      named.diags.Has("\"tofu import korvaneombrix_database_user.<name> " + project + "-app\""))
      << named.diags.text();

  const Value wl =
      h->Config("korvaneombrix_project_ip_whitelist",
                {{"project_id", project},
                 {"whitelist", ValueList{Value(ValueMap{{"cidr_block", Value("10.4.0.0/16")}})}}});
  // Reuses id, which from here on is the whitelist's and no longer the user's.
  adopted =
      CreateTwice("korvaneombrix_project_ip_whitelist", wl, "groups/*/whitelist", kEmpty2xx, &id);
  ASSERT_TRUE(adopted.diags.ok()) << adopted.diags.text();
  EXPECT_EQ(Attr(adopted.state, "id").as_string(), id);
  ASSERT_TRUE(h->emulator().AddFault(
      {{"method", "POST"}, {"path", "groups/*/whitelist"}, {"action", "reset"}}));
  named = h->Create("korvaneombrix_project_ip_whitelist", wl);
  // A whitelist is imported by its project alone, so nothing follows the project's identifier,
  // unlike the user's "-app".
  EXPECT_TRUE(named.diags.Has("korvaneombrix_project_ip_whitelist.<name> " + project))
      << named.diags.text();
}

}  // namespace
}  // namespace kotest

namespace kotest {
namespace {

// A create refused with 409 because the object exists names it and gives the exact import
// command; nothing is recorded.
TEST(AlreadyExists, CreateNamesTheObjectAndItsImportCommand) {
  std::string err;
  auto h = ProviderHarness::Start(&err);
  ASSERT_TRUE(h) << err;
  Diags made;
  // This project serves twice: it is the object that already exists in the first case and the
  // parent of the objects in the others.
  const std::string p = h->CreateProject("taken", &made);
  ASSERT_TRUE(made.ok()) << made.text();
  struct Case {
    const char* type;
    ValueMap config;
    std::string what, import;  // the object named, and the end of its import command
  };
  // The container's identifier is chosen by the service and not known here, so both of its texts
  // stop just before it: "(id " and the project with a hyphen.
  const std::vector<Case> cases = {
      {"korvaneombrix_project",
       {{"name", "taken"}, {"org_id", "5f0a0d0e0c0b0a0908070605"}},
       "project \"taken\" (id " + p + ")",
       "korvaneombrix_project.<name> " + p},
      {"korvaneombrix_database_user",
       {{"project_id", p},
        {"username", "app-reader"},
        {"database_name", "admin"},
        {"password", "x-Passw0rd"}},
       "database user \"app-reader\" of project " + p,
       "korvaneombrix_database_user.<name> " + p + "-app-reader"},
      {"korvaneombrix_cluster",
       {{"project_id", p},
        {"name", "orders-prod"},
        {"provider_name", "AWS"},
        {"provider_instance_size_name", "M10"},
        {"provider_region_name", "US_EAST_1"}},
       "cluster \"orders-prod\" of project " + p,
       "korvaneombrix_cluster.<name> " + p + "-orders-prod"},
      {"korvaneombrix_network_container",
       {{"project_id", p}, {"provider_name", "GCP"}, {"ombrix_cidr_block", "192.168.192.0/18"}},
       "a GCP network container of project " + p + " (id ",
       "korvaneombrix_network_container.<name> " + p + "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const Value config = h->Config(c.type, c.config);
    if (std::string(c.type) == "korvaneombrix_cluster") {
      // Made through the API, so that no create wait runs.
      korvaneombrix::Config conf{"demo-public-key", "demo-private-key", h->emulator().BaseUrl()};
      auto client = conf.NewClient();
      ASSERT_FALSE(client.err) << client.err.message();
      // Only the name is set, since it is the name that the create below must collide with; the
      // other settings of the configuration play no part in making this object.
      korvaneombrix::Cluster k;
      k.name = "orders-prod";
      korvaneombrix::Client* api = client.value.get();
      ASSERT_FALSE(api->clusters->Create(base::Context::Background(), p, k).err);
    } else if (std::string(c.type) != "korvaneombrix_project") {
      // The user and the container are made by the provider itself. The project is left out
      // because CreateProject has already made it, and another create would fail here.
      StateResult first = h->Create(c.type, config);
      ASSERT_TRUE(first.diags.ok()) << first.diags.text();
    }
    // In each case this is the create under test: the object exists and is in no state the
    // provider was given.
    StateResult again = h->Create(c.type, config);
    EXPECT_TRUE(again.diags.Has(c.what)) << again.diags.text();
    EXPECT_TRUE(again.diags.Has("already exists at the service and is not in this state"))
        << again.diags.text();
    EXPECT_TRUE(again.diags.Has("\"tofu import " + c.import)) << again.diags.text();
    // The advice is added to the service's refusal and does not replace it, so the status stays
    // readable.
    EXPECT_TRUE(again.diags.Has("409")) << again.diags.text();
    EXPECT_TRUE(again.state.is_null()) << Show(again.state);
  }
}

}  // namespace
}  // namespace kotest
