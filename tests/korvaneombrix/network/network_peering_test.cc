// korvaneombrix_network_peering and its data sources through the plugin
// protocol against the emulator; the waits run in virtual time.
#include <gtest/gtest.h>

#include <thread>

#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/network/network_peering.h"
#include "tests/korvaneombrix/network/network_fixture.h"
#include "tests/korvaneombrix/wait_started_clock.h"

namespace kotest {
namespace {

using nlohmann::json;

// Drives the peering resource and its data sources through the harness `h` and checks three
// things: the diagnostics, the returned state and the requests in the emulator's journal. SetUp
// makes the containers first, because each peering configuration names one by id. Tests that count
// requests or match a body clear the journal just before the step under test, so earlier traffic
// does not mix in. The shared `clock` shows how much virtual time a wait used, and one test
// restarts the harness on a real clock to interrupt a wait. The last test calls the provider
// derivation directly, without the harness.
const char* kType = "korvaneombrix_network_peering";

// Fixture that adds one container per provider to the base network fixture, and builds complete
// peering configurations that tests alter through `extra`.
class PeeringTest : public NetworkTest {
 protected:
  // The base must run first, since AddContainers uses `h` and `project`. The wrappers are needed
  // because a fatal assertion inside a called function returns from that function alone, and the
  // test would go on with a half-built fixture.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(NetworkTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(AddContainers());
  }
  // One container for each provider.
  void AddContainers() {
    // The second member of each pair is the region. GCP has an empty one, and it is not used.
    for (const auto& [provider, region] : std::vector<std::pair<std::string, std::string>>{
             {"AWS", "US_EAST_1"}, {"GCP", ""}, {"AZURE", "US_EAST_2"}}) {
      ValueMap attrs{{"project_id", project},
                     {"ombrix_cidr_block", "192.168.0.0/21"},
                     {"provider_name", provider}};
      // The region goes under a different attribute for each provider: `region_name` for AWS,
      // `region` for AZURE. A GCP container is created without either.
      if (provider == "AWS") attrs["region_name"] = region;
      if (provider == "AZURE") attrs["region"] = region;
      StateResult c = h->Create("korvaneombrix_network_container",
                                h->Config("korvaneombrix_network_container", attrs));
      ASSERT_TRUE(c.diags.ok()) << c.diags.text();
      // Keyed by provider name, so PeerConfig can look the container up with the same string it
      // writes to `provider_name`.
      containers[provider] = Attr(c.state, "container_id").as_string();
    }
  }
  // A configuration with every attribute that `provider` needs, plus `extra`.
  Value PeerConfig(const std::string& provider, ValueMap extra = {}) {
    // `provider` must be one that AddContainers handled. For another name, operator[] would
    // quietly add an empty container id, and the last branch below would give it the AZURE
    // attributes.
    ValueMap attrs{{"project_id", project},
                   {"container_id", containers[provider]},
                   {"provider_name", provider}};
    if (provider == "AWS") {
      attrs.insert({{"accepter_region_name", "us-east-1"},
                    {"aws_account_id", "123456789012"},
                    {"route_table_cidr_block", "10.0.0.0/24"},
                    {"vpc_id", "vpc-0abc"}});
    } else if (provider == "GCP") {
      attrs.insert({{"gcp_project_id", "my-gcp"}, {"network_name", "default"}});
    } else {
      attrs.insert({{"ombrix_cidr_block", "192.168.0.0/21"},
                    {"azure_directory_id", "dir"},
                    {"azure_subscription_id", "sub"},
                    {"resource_group_name", "rg"},
                    {"vnet_name", "vnet"}});
    }
    // Assignment, not insert, so that an entry in `extra` replaces the default of the same name.
    // For example, {"vpc_id", ""} turns the valid "vpc-0abc" into an empty value, which is how the
    // rule tests take a required attribute away.
    for (auto& [k, v] : extra) attrs[k] = v;
    return h->Config(kType, attrs);
  }
  // The resource's state id packs several parts, and requests and Force need the connection's own
  // identifier out of it. The single data source differs: its `id` is that identifier alone.
  std::string PeerId(const StateResult& s) {
    return korvaneombrix::DecodeStateID(Attr(s.state, "id").as_string())["peer_id"];
  }
  std::map<std::string, std::string> containers;
};

// Each rule fails at plan time (validate) and again at create, where values that were not
// known at plan time meet it; neither sends anything.
TEST_F(PeeringTest, RulesFailAtPlanAndCreateSendNothing) {
  struct Case {
    std::string provider;
    ValueMap extra;
    std::string error;
  };
  // A default Value is an attribute left out. The rows mix it with empty strings because both have
  // to count as missing.
  const Value none;
  const std::vector<Case> cases = {
      {"AWS",
       {{"accepter_region_name", "moon-1"}, {"vpc_id", ""}},
       "`vpc_id` must be set when `provider_name` is `AWS`"},
      {"AWS",
       {{"accepter_region_name", "US-EASST-1"}},
       "`accepter_region_name` = \"US-EASST-1\" is not a region the service knows; did you "
       "mean \"us-east-1\"?"},
      {"AWS",
       {{"accepter_region_name", none},
        {"aws_account_id", none},
        {"route_table_cidr_block", ""},
        {"vpc_id", none}},
       "`accepter_region_name`, `aws_account_id`, `route_table_cidr_block` and `vpc_id` must be "
       "set when `provider_name` is `AWS`"},
      {"AWS",
       {{"route_table_cidr_block", "10.10.0.0/166"}},
       "`route_table_cidr_block` = \"10.10.0.0/166\" is not a CIDR block"},
      {"AZURE",
       {{"ombrix_cidr_block", "192.168.240.0"}},
       "`ombrix_cidr_block` = \"192.168.240.0\" is not a CIDR block"},
      {"AWS", {{"vpc_id", ""}}, "`vpc_id` must be set when `provider_name` is `AWS`"},
      {"AWS",
       {{"aws_account_id", Value()}, {"vpc_id", ""}},
       "`aws_account_id` and `vpc_id` must be set when `provider_name` is `AWS`"},
      {"GCP", {{"network_name", ""}}, "`network_name` must be set when `provider_name` is `GCP`"},
      {"AZURE",
       {{"ombrix_cidr_block", Value()}, {"vnet_name", ""}},
       "`ombrix_cidr_block` and `vnet_name` must be set when `provider_name` is `AZURE`"},
      {"AZURE",
       {{"resource_group_name", ""}},
       "`resource_group_name` must be set when `provider_name` is `AZURE`"},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so the check for POST requests below speaks for this row's validate
    // and create together.
    h->emulator().ClearJournal();
    Diags planned = h->Validate(kType, PeerConfig(c.provider, c.extra));
    EXPECT_TRUE(planned.Has(c.error)) << c.error << " / " << planned.text();
    // Create gets the same configuration although validation has just refused it, which shows that
    // it applies the rule by itself.
    StateResult r = h->Create(kType, PeerConfig(c.provider, c.extra));
    EXPECT_TRUE(r.diags.Has(c.error)) << c.error << " / " << r.diags.text();
    EXPECT_TRUE(h->Requests("POST", "groups/*/peers").empty()) << c.error;
  }
  // Values known only after apply are not missing; the provider's default is AWS.
  const Value later = Value::Unknown();
  // An unknown region or CIDR block has no text yet to compare with the region list or the CIDR
  // form, so those rules have to let it pass too.
  EXPECT_TRUE(h->Validate(kType, PeerConfig("AWS", {{"container_id", later},
                                                    {"accepter_region_name", later},
                                                    {"vpc_id", later},
                                                    {"route_table_cidr_block", later}}))
                  .ok());
  // `vpc_id` is removed as well, because a complete configuration would pass and show nothing
  // about which provider's rules were applied.
  Diags defaulted =
      h->Validate(kType, PeerConfig("AWS", {{"provider_name", none}, {"vpc_id", none}}));
  EXPECT_TRUE(defaulted.Has("`vpc_id` must be set when `provider_name` is `AWS`"))
      << defaulted.text();
}

// Compares the whole request body for each provider, so an attribute too many fails the test just
// as a missing one does.
TEST_F(PeeringTest, CreateBodiesPerProvider) {
  // The region is given in upper case with underscores, and the expected body has it as
  // "us-east-1": the spelling is converted before it is sent.
  const ValueMap aws_extra{{"accepter_region_name", "US_EAST_1"}};
  // Attributes that belong to other providers, set on the GCP row. They must neither cause an
  // error nor reach the body.
  const ValueMap foreign{{"vpc_id", "vpc-x"}, {"aws_account_id", "1"}, {"vnet_name", ""}};
  struct Case {
    std::string provider;
    ValueMap extra;
    json body;
  };
  const std::vector<Case> cases = {
      {"AWS",
       aws_extra,
       {{"accepterRegionName", "us-east-1"},
        {"awsAccountId", "123456789012"},
        {"containerId", containers["AWS"]},
        {"providerName", "AWS"},
        {"routeTableCidrBlock", "10.0.0.0/24"},
        {"vpcId", "vpc-0abc"}}},
      {"GCP",
       foreign,
       {{"containerId", containers["GCP"]},
        {"providerName", "GCP"},
        {"gcpProjectId", "my-gcp"},
        {"networkName", "default"}}},
      {"AZURE",
       {{"vpc_id", "vpc-x"}},
       {{"containerId", containers["AZURE"]},
        {"providerName", "AZURE"},
        {"ombrixCidrBlock", "192.168.0.0/21"},
        {"azureDirectoryId", "dir"},
        {"azureSubscriptionId", "sub"},
        {"resourceGroupName", "rg"},
        {"vnetName", "vnet"}}},
  };
  for (const auto& c : cases) {
    h->emulator().ClearJournal();
    StateResult r = h->Create(kType, PeerConfig(c.provider, c.extra));
    ASSERT_TRUE(r.diags.ok()) << r.diags.text();
    EXPECT_EQ(OnlyBody("POST", "groups/*/peers"), c.body);
    // The comparison above is between parsed JSON values, where trailing white space is lost. The
    // final newline has to be checked on the raw text.
    EXPECT_EQ(h->Requests("POST", "groups/*/peers")[0]["body"].get<std::string>().back(), '\n');
  }
}

TEST_F(PeeringTest, AwsLifecycle) {
  // Only the changed member is sent, then the wait runs. The import takes the provider from the
  // record, whatever the third part of the identifier says.
  Value moved = PeerConfig("AWS", {{"accepter_region_name", "US_EAST_1"}, {"vpc_id", "vpc-0def"}});
  LifecycleRun run = h->RunLifecycle(
      {.type = kType,
       .config = PeerConfig("AWS", {{"accepter_region_name", "US_EAST_1"}}),
       .change = {.config = moved},
       .import_id = "{project_id}-{peer_id}-GCP",
       .import_respelled = {"accepter_region_name"},
       .after_create =
           [&](LifecycleRun& r) {
             EXPECT_EQ(Attr(r.created.state, "peer_id"), Value(PeerId(r.created)));
             // State keeps the spelling from the configuration, even though "us-east-1" is what
             // goes to the service. Storing the service's form would make the state disagree with
             // the configuration.
             EXPECT_EQ(Attr(r.created.state, "accepter_region_name"), Value("US_EAST_1"));
             // An AWS connection has no such value, and it is stored as an empty string, not null.
             EXPECT_EQ(Attr(r.created.state, "ombrix_gcp_project_id"), Value(""));
             // Thirty virtual seconds is the delay before the create wait first polls. The exact
             // match also shows that the first poll was enough, as further waiting would have
             // moved the clock on.
             EXPECT_EQ(clock.Elapsed(), std::chrono::seconds(30));
           },
       .before_update =
           [&](LifecycleRun& r) {
             EXPECT_EQ(Attr(r.refreshed.state, "status_name"), Value("AVAILABLE"));
             // Drops the requests of the create and the refresh, so that the body check after the
             // update finds the PATCH by itself.
             h->emulator().ClearJournal();
           },
       .after_update =
           [&](LifecycleRun&) {
             EXPECT_EQ(OnlyBody("PATCH", "groups/*/peers/*"), json({{"vpcId", "vpc-0def"}}));
           },
       .after_import =
           [&](LifecycleRun& r) {
             EXPECT_EQ(Attr(r.imported.state, "provider_name"), Value("AWS"));
             // An import has no configuration whose spelling it could keep, so the region appears
             // as the service writes it.
             EXPECT_EQ(Attr(r.imported.state, "accepter_region_name"), Value("us-east-1"));
             ExpectRespelling(kType, r.imported, moved, "accepter_region_name");
             // The project and peer parts are correct and the provider part is left off. All three
             // are required, even though the provider's value is then taken from the record.
             StateResult short_id = h->Import(kType, project + "-" + PeerId(r.updated));
             EXPECT_TRUE(
                 short_id.diags.Has("import format error: to import a peer, use the format "
                                    "{project_id}-{peer_id}-{provider_name}"))
                 << short_id.diags.text();
             // The lifecycle's destroy runs after this hook. Clearing here leaves its DELETE in
             // the journal to be counted below.
             h->emulator().ClearJournal();
           }});
  ASSERT_TRUE(run.complete);
  const std::string id = PeerId(run.updated);
  EXPECT_EQ(h->Requests("DELETE", "groups/*/peers/" + id).size(), 1u);
  // Gone: the read clears the identifier, a second destroy succeeds.
  const StateResult& last = run.updated;
  // `last` was taken before the destroy, so it still names the deleted connection, like a state
  // whose resource was removed elsewhere.
  StateResult gone = h->Read(kType, last.state, last.priv);
  ASSERT_TRUE(gone.diags.ok()) << gone.diags.text();
  EXPECT_TRUE(gone.state.is_null()) << Show(gone.state);
  EXPECT_TRUE(h->Destroy(kType, last.state, last.priv).diags.ok());
}

// For a GCP connection, two attributes are filled from its container, so a refresh depends on a
// second request that can fail separately.
TEST_F(PeeringTest, GcpReadsItsContainer) {
  Value config = PeerConfig("GCP");
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  EXPECT_FALSE(Attr(created.state, "ombrix_gcp_project_id").as_string().empty());
  EXPECT_FALSE(Attr(created.state, "ombrix_vpc_name").as_string().empty());
  // The values taken from the container are not in the configuration, and they must not show up as
  // a planned change.
  ExpectNoChange(kType, created, config);
  // The container read's failure is returned as the client's text.
  std::string err;
  // Added after the create, which needs the container read to succeed. From here on a refresh gets
  // the connection but not its container.
  ASSERT_TRUE(h->emulator().AddFault({{"method", "GET"},
                                      {"path", "groups/*/containers/*"},
                                      {"status", 500},
                                      {"json", {{"detail", "boom"}}}},
                                     &err))
      << err;
  StateResult read = h->Read(kType, created.state, created.priv);
  ASSERT_EQ(read.diags.errors.size(), 1u) << read.diags.text();
  // The text must begin with "GET ", so no prefix of the resource's own is put before the client's
  // message.
  EXPECT_EQ(read.diags.errors[0].find("GET "), 0u) << read.diags.text();
}

TEST_F(PeeringTest, UpdateAndDeleteWaitsUseTheContainer) {
  StateResult created = h->Create(kType, PeerConfig("AZURE"));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  const std::string id = PeerId(created);
  // Puts the connection in the status in which the waits also look at the container.
  Force({{"kind", "peer"}, {"id", id}, {"set", {{"status", "WAITING_FOR_USER"}}}});
  // A change of a read-back attribute only: no request, and the wait still runs.
  h->emulator().ClearJournal();
  Value config = PeerConfig("AZURE", {{"ombrix_vpc_name", "mine"}});
  PlanResult plan = h->Plan(kType, created.state, config, created.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  StateResult updated = h->Apply(kType, created.state, plan.planned, config, plan.priv);
  EXPECT_TRUE(h->Requests("PATCH", "groups/*/peers/*").empty());
  // Exactly one container read: the update wait ended at its first poll, with the connection still
  // in WAITING_FOR_USER.
  EXPECT_EQ(h->Requests("GET", "groups/*/containers/" + containers["AZURE"]).size(), 1u);
  ASSERT_TRUE(updated.diags.ok()) << updated.diags.text();
  // The configured value survives the read that follows the wait.
  EXPECT_EQ(Attr(updated.state, "ombrix_vpc_name"), Value("mine"));

  // The delete wait reads the container too while the connection waits for the user.
  Force({{"kind", "container"}, {"id", containers["AZURE"]}, {"set", {{"provisioned", true}}}});
  std::string err;
  // The fault answers the DELETE with 202 in place of the emulator's own handling. The connection
  // therefore never becomes DELETED, and the wait runs to its timeout, which costs virtual time
  // only.
  ASSERT_TRUE(h->emulator().AddFault(
      {{"method", "DELETE"}, {"path", "groups/*/peers/*"}, {"status", 202}, {"body", ""}}, &err))
      << err;
  h->emulator().ClearJournal();
  StateResult destroyed = h->Destroy(kType, updated.state, updated.priv);
  EXPECT_TRUE(destroyed.diags.Has("error deleting Korvane Network Peering Connection (" + id +
                                  "): timeout while waiting for state to become 'DELETED'"))
      << destroyed.diags.text();
  // The number of polls before the timeout is not the point here, so the test asks for at least
  // one container read and not for an exact count.
  EXPECT_FALSE(h->Requests("GET", "groups/*/containers/" + containers["AZURE"]).empty());
}

// An update sends the change, polls first after one minute, and a failed wait names the update.
TEST_F(PeeringTest, UpdateWaitsAMinuteAndFailsAsAnUpdate) {
  StateResult created = h->Create(kType, PeerConfig("AWS"));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  // Plans and applies a new account id from a given state. It uses EXPECT and not ASSERT because a
  // fatal assertion can't be used in a function that returns a value.
  auto update = [&](const StateResult& from, const std::string& account) {
    Value config = PeerConfig("AWS", {{"aws_account_id", account}});
    PlanResult plan = h->Plan(kType, from.state, config, from.priv);
    EXPECT_TRUE(plan.diags.ok()) << plan.diags.text();
    return h->Apply(kType, from.state, plan.planned, config, plan.priv);
  };
  h->emulator().ClearJournal();
  // The create has already moved the clock, so the update's wait is measured as a difference.
  const auto before = clock.Elapsed();
  StateResult updated = update(created, "210987654321");
  ASSERT_TRUE(updated.diags.ok()) << updated.diags.text();
  EXPECT_EQ(OnlyBody("PATCH", "groups/*/peers/*"), json({{"awsAccountId", "210987654321"}}));
  EXPECT_EQ(clock.Elapsed() - before, std::chrono::minutes(1));
  EXPECT_EQ(h->Requests("GET", "groups/*/peers/*").size(), 2u) << "the poll and the read";

  std::string err;
  // Added after the first update has succeeded. From now on each read of the connection reports
  // FAILED, so the second update's wait stops on it.
  ASSERT_TRUE(
      h->emulator().AddFault({{"method", "GET"},
                              {"path", "groups/*/peers/*"},
                              {"status", 200},
                              {"json", {{"id", PeerId(created)}, {"statusName", "FAILED"}}}},
                             &err))
      << err;
  // Starts from the first update's state with another account id, so there is a real change to
  // send before the wait fails.
  StateResult failed = update(updated, "333333333333");
  EXPECT_TRUE(failed.diags.Has(
      "error updating Korvane Network Peering Connection: unexpected state 'FAILED'"))
      << failed.diags.text();
}

// A state whose id lacks the connection's identifier fails at once: no request, no wait.
TEST_F(PeeringTest, StateWithoutAPeerIdFailsBeforeAnyWait) {
  StateResult created = h->Create(kType, PeerConfig("AWS"));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  ValueMap m = created.state.as_map();
  // Rebuilds the id with an empty peer part and leaves the other attributes alone, so nothing but
  // the identifier can cause the failure.
  m["id"] = korvaneombrix::PeerStateID(project, "", "AWS");
  const Value broken(m);
  h->emulator().ClearJournal();
  const auto before = clock.Elapsed();

  Value config = PeerConfig("AWS", {{"vpc_id", "vpc-0fed"}});
  PlanResult plan = h->Plan(kType, broken, config, created.priv);
  // Planning accepts the broken id. The error comes from the apply.
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  StateResult updated = h->Apply(kType, broken, plan.planned, config, plan.priv);
  // The parentheses in the message are empty because they would hold the missing identifier.
  EXPECT_TRUE(updated.diags.Has(
      "error updating Korvane Network Peering Connection (): `peer_id` is missing from the "
      "resource id"))
      << updated.diags.text();
  StateResult destroyed = h->Destroy(kType, broken, created.priv);
  EXPECT_TRUE(destroyed.diags.Has(
      "error deleting Korvane Network Peering Connection (): `peer_id` is missing from the "
      "resource id"))
      << destroyed.diags.text();
  // An unchanged clock shows that neither the update nor the destroy entered its wait, since even
  // a first poll comes after a delay.
  EXPECT_EQ(clock.Elapsed(), before);
  EXPECT_TRUE(h->Requests("PATCH", "groups/*/peers/*").empty());
  EXPECT_TRUE(h->Requests("DELETE", "groups/*/peers/*").empty());
}

// The service has accepted the connection by the time the wait fails. If the state were dropped
// with the error, the connection would exist with nothing left to refresh or destroy it by.
TEST_F(PeeringTest, FailedWaitKeepsTheConnectionRecorded) {
  std::string err;
  // Every read of the connection reports a status no wait knows.
  ASSERT_TRUE(h->emulator().AddFault({{"method", "GET"},
                                      {"path", "groups/*/peers/*"},
                                      {"status", 200},
                                      {"json", {{"id", "x"}, {"statusName", "FAILED"}}}},
                                     &err))
      << err;
  StateResult r = h->Create(kType, PeerConfig("AWS"));
  EXPECT_TRUE(
      r.diags.Has("error creating Korvane Network Peering Connection: unexpected state "
                  "'FAILED'"))
      << r.diags.text();
  ASSERT_FALSE(r.state.is_null());
  EXPECT_FALSE(PeerId(r).empty());
}

TEST_F(PeeringTest, StopEndsTheCreateWait) {
  WaitStartedClock real;  // the real 30-second delay
  // Replaces the harness that SetUp started. The containers belonged to the old one, so they are
  // made again and their ids overwritten before PeerConfig reads them.
  ASSERT_NO_FATAL_FAILURE(Start(&real));
  ASSERT_NO_FATAL_FAILURE(AddContainers());
  StateResult r;
  // Create blocks for as long as the wait lasts, so it runs on its own thread while this one sends
  // Stop. `r` is written there and must not be read before the join.
  std::thread apply([&] { r = h->Create(kType, PeerConfig("GCP")); });
  // Stop once the wait has begun: the connection is then accepted and its id read.
  EXPECT_TRUE(real.AwaitWait());
  grpc::ClientContext ctx;
  tfplugin5::Stop::Request req;
  tfplugin5::Stop::Response resp;
  ASSERT_TRUE(h->stub().Stop(&ctx, req, &resp).ok());
  apply.join();
  EXPECT_TRUE(r.diags.Has("interrupted")) << r.diags.text();
  // An interrupted create keeps its state just as a failed wait does, so a later run can still
  // find the connection.
  ASSERT_FALSE(r.state.is_null());
  EXPECT_FALSE(PeerId(r).empty());
  // `real` is a local and ends with this function, while the fixture member `h` would live on
  // until the fixture is destroyed.
  h.reset();  // before the clock it waits on
}

TEST_F(PeeringTest, DataSources) {
  StateResult gcp = h->Create(kType, PeerConfig("GCP"));
  StateResult azure = h->Create(kType, PeerConfig("AZURE"));
  ASSERT_TRUE(gcp.diags.ok() && azure.diags.ok()) << gcp.diags.text() << azure.diags.text();
  // The record's own providerName does not count: the vnet name makes it AZURE.
  Force({{"kind", "peer"}, {"id", PeerId(azure)}, {"set", {{"providerName", "GCP"}}}});

  StateResult listed =
      h->ReadData("korvaneombrix_network_peerings",
                  h->Config("korvaneombrix_network_peerings", {{"project_id", project}}, true));
  ASSERT_TRUE(listed.diags.ok()) << listed.diags.text();
  const auto& results = Attr(listed.state, "results").as_list();
  ASSERT_EQ(results.size(), 2u);
  // The checks go by position: the GCP connection was created first and is expected first in the
  // list.
  EXPECT_EQ(Attr(results[0], "peering_id"), Value(PeerId(gcp)));
  EXPECT_EQ(Attr(results[0], "provider_name"), Value("GCP"));
  // A GCP connection has no accepter region, and the list gives it as an empty string, not null.
  EXPECT_EQ(Attr(results[0], "accepter_region_name"), Value(""));
  EXPECT_EQ(Attr(results[1], "provider_name"), Value("AZURE"));

  auto one = [&](const std::string& id) {
    return h->ReadData("korvaneombrix_network_peering",
                       h->Config("korvaneombrix_network_peering",
                                 {{"project_id", project}, {"peering_id", id}}, true));
  };
  StateResult single = one(PeerId(azure));
  ASSERT_TRUE(single.diags.ok()) << single.diags.text();
  EXPECT_EQ(Attr(single.state, "id"), Value(PeerId(azure)));
  EXPECT_EQ(Attr(single.state, "ombrix_id"), Value(PeerId(azure)));
  EXPECT_EQ(Attr(single.state, "provider_name"), Value("AZURE"));
  EXPECT_EQ(Attr(single.state, "vnet_name"), Value("vnet"));
  // An identifier that matches no connection is not an error for the data source. It returns a
  // state with an empty `id`.
  StateResult none = one("0123456789abcdef01234567");
  ASSERT_TRUE(none.diags.ok()) << none.diags.text();
  EXPECT_TRUE(Attr(none.state, "id").as_string().empty());
}

TEST_F(PeeringTest, ListsReadEveryPage) {
  // One item per page makes each list longer than a page, so a reader that stopped after the first
  // page would return a single result.
  if (h->emulator().Control("PUT", "paging", {{"pageSize", 1}}).status != 200)
    GTEST_SKIP() << "the emulator cannot change its page size";
  ASSERT_TRUE(h->Create(kType, PeerConfig("GCP")).diags.ok());
  ASSERT_TRUE(h->Create(kType, PeerConfig("AZURE")).diags.ok());
  StateResult peers =
      h->ReadData("korvaneombrix_network_peerings",
                  h->Config("korvaneombrix_network_peerings", {{"project_id", project}}, true));
  ASSERT_TRUE(peers.diags.ok()) << peers.diags.text();
  EXPECT_EQ(Attr(peers.state, "results").as_list().size(), 2u);
  StateResult listed =
      h->ReadData("korvaneombrix_network_containers",
                  h->Config("korvaneombrix_network_containers", {{"project_id", project}}, true));
  ASSERT_TRUE(listed.diags.ok()) << listed.diags.text();
  EXPECT_EQ(Attr(listed.state, "results").as_list().size(), 3u);
  // Three containers at one per page take three list requests. A fourth would mean that an empty
  // page was fetched after the last one.
  EXPECT_EQ(h->Requests("GET", "groups/*/containers").size(), 3u);
}

// The vnet name is looked at first, then the network name, and a record with neither is AWS. The
// first row has both names and gives AZURE, which fixes that order. In each row `declared` differs
// from `want`, so code that trusted the record's own provider would fail all three.
TEST(PeerProviderName, DerivedFromTheRecord) {
  struct Case {
    std::string vnet, network, declared, want;
  };
  for (const Case& c : std::vector<Case>{
           {"v", "n", "AWS", "AZURE"}, {"", "n", "AZURE", "GCP"}, {"", "", "GCP", "AWS"}}) {
    korvaneombrix::Peer p;
    p.vnet_name = c.vnet;
    p.network_name = c.network;
    p.provider_name = c.declared;
    EXPECT_EQ(korvaneombrix::PeerProviderName(p), c.want) << c.declared;
  }
}

}  // namespace
}  // namespace kotest
