// korvaneombrix_network_container and its data sources through the plugin
// protocol against the emulator; the delete wait runs in virtual time.
#include <gtest/gtest.h>

#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/network/network_container.h"
#include "tests/korvaneombrix/network/network_fixture.h"

namespace kotest {
namespace {

using nlohmann::json;

// Takes the container resource through validate, plan, create, read, update, import and destroy,
// and checks both what the emulator received and what ended up in the state. Steps return a state
// and private data that later ones need, so a test passes them on in order. Requests are read from
// the emulator's journal, which is cleared before a step whose requests are to be counted alone.
// Changes behind the provider's back are made with Force, and waits run on the fixture's virtual
// clock, where elapsed time can be compared exactly.
const char* kType = "korvaneombrix_network_container";

class ContainerTest : public NetworkTest {
 protected:
  Value ContainerConfig(ValueMap attrs) {
    // Assigned, not inserted: a project_id passed in is replaced by the fixture's project, whereas
    // a CIDR block passed in is kept.
    attrs["project_id"] = project;
    // The default block is aligned for its /21 prefix: the third octet must be a multiple of 8,
    // and 208 is 26 * 8. An address with host bits set would be refused by validation.
    if (!attrs.count("ombrix_cidr_block")) attrs["ombrix_cidr_block"] = "192.168.208.0/21";
    return h->Config(kType, attrs);
  }
  std::string ContainerId(const StateResult& s) {
    // The state's `id` packs project and container into one string; this takes the container's
    // part out, which is what the service uses in its paths.
    return korvaneombrix::DecodeStateID(Attr(s.state, "id").as_string())["container_id"];
  }
};

// Each rule fails at plan time (validate) and again at create, where values that were not
// known at plan time meet it; neither sends anything.
TEST_F(ContainerTest, RulesFailAtPlanAndCreateSendNothing) {
  struct Case {
    ValueMap attrs;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{}, "`region_name` must be set when `provider_name` is AWS"},
      {{{"region_name", "moon-1"}},
       "`region_name` = \"moon-1\" is not a region the service knows (regions are written like"},
      {{{"region_name", "us-easst-1"}},
       "`region_name` = \"us-easst-1\" is not a region the service knows; did you mean "
       "\"US_EAST_1\"?"},
      {{{"provider_name", "AZURE"}, {"region_name", "US_EAST_1"}},
       "`region` must be set when `provider_name` is AZURE"},
      {{{"provider_name", "AZURE"}, {"region", "moon-1"}},
       "`region` = \"moon-1\" is not a region the service knows"},
      {{{"region_name", "US_EAST_1"}, {"ombrix_cidr_block", "10.10.0.0/166"}},
       "`ombrix_cidr_block` = \"10.10.0.0/166\" is not a CIDR block (an IPv4 address"},
      {{{"region_name", "US_EAST_1"}, {"ombrix_cidr_block", "192.168.240.0"}},
       "`ombrix_cidr_block` = \"192.168.240.0\" is not a CIDR block (the \"/\" and prefix "
       "length are missing"},
      {{{"region_name", "US_EAST_1"}, {"ombrix_cidr_block", "192.168.248.5/21"}},
       "`ombrix_cidr_block` = \"192.168.248.5/21\" has host bits set; the block it denotes is "
       "\"192.168.248.0/21\""},
      {{{"region_name", "US_EAST_1"}, {"ombrix_cidr_block", "fd00:1::/48"}},
       "`ombrix_cidr_block` = \"fd00:1::/48\" is not a CIDR block (an IPv4 address"},
  };
  for (const auto& c : cases) {
    h->emulator().ClearJournal();
    Diags planned = h->Validate(kType, ContainerConfig(c.attrs));
    EXPECT_TRUE(planned.Has(c.error)) << c.error << " / " << planned.text();
    // Create is called on the same configuration although Validate has just refused it, so the
    // check at create has to catch it by itself.
    StateResult r = h->Create(kType, ContainerConfig(c.attrs));
    EXPECT_TRUE(r.diags.Has(c.error)) << c.error << " / " << r.diags.text();
    EXPECT_TRUE(h->Requests("POST", "groups/*/containers").empty());
  }
  // Values known only after apply break no rule.
  EXPECT_TRUE(h->Validate(kType, ContainerConfig({{"project_id", Value::Unknown()},
                                                  {"region_name", Value::Unknown()},
                                                  {"ombrix_cidr_block", Value::Unknown()}}))
                  .ok());
  // Provider names are matched exactly, unlike regions, which are accepted in other spellings such
  // as "us-east-1".
  Diags lower = h->Validate(kType, ContainerConfig({{"provider_name", "aws"}}));
  EXPECT_TRUE(lower.Has("expected provider_name to be one of")) << lower.text();
}

TEST_F(ContainerTest, CreateBodiesPerProvider) {
  struct Case {
    ValueMap attrs;
    json body;
  };
  // The provider decides which region goes into the body: AWS sends region_name, AZURE sends
  // region and GCP sends neither, though both are written in its case. The binding's Expand fills
  // in both, so the choice is made outside it. The region is sent in the service's spelling, as in
  // "us-east-2" to "US_EAST_2".
  const std::vector<Case> cases = {
      {{{"region_name", "us-east-1"}, {"region", "US_EAST_2"}},
       {{"ombrixCidrBlock", "192.168.208.0/21"},
        {"providerName", "AWS"},
        {"regionName", "US_EAST_1"}}},
      {{{"provider_name", "GCP"}, {"region_name", "us-east-1"}, {"region", "US_EAST_2"}},
       {{"ombrixCidrBlock", "192.168.208.0/21"}, {"providerName", "GCP"}}},
      {{{"provider_name", "AZURE"}, {"region", "us-east-2"}},
       {{"ombrixCidrBlock", "192.168.208.0/21"},
        {"providerName", "AZURE"},
        {"region", "US_EAST_2"}}},
  };
  for (const auto& c : cases) {
    // OnlyBody expects a single match; without this the second case would find two POSTs.
    h->emulator().ClearJournal();
    StateResult r = h->Create(kType, ContainerConfig(c.attrs));
    ASSERT_TRUE(r.diags.ok()) << r.diags.text();
    EXPECT_EQ(OnlyBody("POST", "groups/*/containers"), c.body);
  }
}

TEST_F(ContainerTest, Lifecycle) {
  // The region written in another spelling than the service's is stored as written; the import
  // records the service's, and the configuration then plans an update of the spelling alone.
  // A CIDR change is an update in place; the import goes by "{project_id}-{container_id}".
  Value wider =
      ContainerConfig({{"region_name", "us-east-1"}, {"ombrix_cidr_block", "10.8.0.0/21"}});
  // The hooks run between the steps create, update, import and destroy, in that order, so a
  // ClearJournal in one hook limits what a later check sees. import_respelled names the attribute
  // whose imported value differs from the stored one: "us-east-1" comes back as "US_EAST_1".
  LifecycleRun run = h->RunLifecycle(
      {.type = kType,
       .config = ContainerConfig({{"region_name", "us-east-1"}}),
       .change = {.config = wider},
       .import_id = "{project_id}-{container_id}",
       .import_respelled = {"region_name"},
       .after_create =
           [&](LifecycleRun& r) {
             EXPECT_EQ(Attr(r.created.state, "container_id"), Value(ContainerId(r.created)));
             EXPECT_EQ(Attr(r.created.state, "region_name"), Value("us-east-1"));
             EXPECT_EQ(Attr(r.created.state, "provisioned"), Value(false));
             // A region that was not written ends as an empty string, not null.
             EXPECT_EQ(Attr(r.created.state, "region"), Value(""));
             EXPECT_FALSE(Attr(r.created.state, "vpc_id").as_string().empty());
           },
       .before_update = [&](LifecycleRun&) { h->emulator().ClearJournal(); },
       .after_update =
           [&](LifecycleRun& r) {
             // The CIDR travels with the provider name.
             EXPECT_EQ(OnlyBody("PATCH", "groups/*/containers/*"),
                       json({{"ombrixCidrBlock", "10.8.0.0/21"}, {"providerName", "AWS"}}));
             // A region the table does not hold sends no request.
             h->emulator().ClearJournal();
             Value nowhere =
                 ContainerConfig({{"region_name", "moon-1"}, {"ombrix_cidr_block", "10.8.0.0/21"}});
             PlanResult plan = h->Plan(kType, r.updated.state, nowhere, r.updated.priv);
             // The plan has to succeed for Apply to be reached. What Apply returns is dropped, as
             // the missing PATCH is all this step looks at.
             ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
             h->Apply(kType, r.updated.state, plan.planned, nowhere, plan.priv);
             EXPECT_TRUE(h->Requests("PATCH", "groups/*/containers/*").empty());
           },
       .after_import =
           [&](LifecycleRun& r) {
             EXPECT_EQ(Attr(r.imported.state, "ombrix_cidr_block"), Value("10.8.0.0/21"));
             EXPECT_EQ(Attr(r.imported.state, "provider_name"), Value("AWS"));
             EXPECT_EQ(Attr(r.imported.state, "region_name"), Value("US_EAST_1"));
             // Applying the spelling change updates the state but sends nothing, because both
             // spellings denote the same region of the service.
             ExpectRespelling(kType, r.imported, wider, "region_name");
             h->emulator().ClearJournal();
           }});
  ASSERT_TRUE(run.complete);

  // A free container: one delete, without Content-Type, at the first poll after two minutes.
  const std::string id = ContainerId(run.updated);
  auto deletes = h->Requests("DELETE", "groups/*/containers/" + id);
  ASSERT_EQ(deletes.size(), 1u);
  for (auto& [k, v] : deletes[0]["headers"].items()) EXPECT_NE(k, "Content-Type") << v;
  // The clock covers the whole test: the two minutes of the delete are the only virtual time
  // spent, so create, update and import have not waited.
  EXPECT_EQ(clock.Elapsed(), std::chrono::minutes(2));

  // Gone: a read clears the identifier; a second delete ends at its first poll.
  const StateResult& last = run.updated;
  StateResult gone = h->Read(kType, last.state, last.priv);
  ASSERT_TRUE(gone.diags.ok()) << gone.diags.text();
  EXPECT_TRUE(gone.state.is_null()) << Show(gone.state);
  StateResult again = h->Destroy(kType, last.state, last.priv);
  ASSERT_TRUE(again.diags.ok()) << again.diags.text();
}

// A block changed at the service shows in the next refresh, and the plan brings the written
// block back with an update; the provider is read back too.
TEST_F(ContainerTest, ChangesMadeAtTheServiceAreReadBack) {
  const Value config = ContainerConfig({{"region_name", "US_EAST_1"}});
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  Force({{"kind", "container"},
         {"id", ContainerId(created)},
         {"set", {{"ombrixCidrBlock", "10.9.0.0/21"}}}});
  StateResult read = h->Read(kType, created.state, created.priv);
  ASSERT_TRUE(read.diags.ok()) << read.diags.text();
  EXPECT_EQ(Attr(read.state, "ombrix_cidr_block"), Value("10.9.0.0/21"));

  PlanResult plan = h->Plan(kType, read.state, config, read.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  EXPECT_TRUE(plan.requires_replace.empty());
  EXPECT_EQ(Attr(plan.planned, "ombrix_cidr_block"), Value("192.168.208.0/21"));
  h->emulator().ClearJournal();
  StateResult applied = h->Apply(kType, read.state, plan.planned, config, plan.priv);
  ASSERT_TRUE(applied.diags.ok()) << applied.diags.text();
  EXPECT_EQ(OnlyBody("PATCH", "groups/*/containers/*"),
            json({{"ombrixCidrBlock", "192.168.208.0/21"}, {"providerName", "AWS"}}));
  EXPECT_EQ(Attr(applied.state, "ombrix_cidr_block"), Value("192.168.208.0/21"));

  // The read must take the provider from the record and not keep the AWS of the state. No plan
  // follows; a changed provider would force a replacement.
  Force({{"kind", "container"}, {"id", ContainerId(created)}, {"set", {{"providerName", "GCP"}}}});
  StateResult moved = h->Read(kType, applied.state, applied.priv);
  ASSERT_TRUE(moved.diags.ok()) << moved.diags.text();
  EXPECT_EQ(Attr(moved.state, "provider_name"), Value("GCP"));
}

// A create refused because the container exists names it, found on whichever page it is.
TEST_F(ContainerTest, ExistingContainerIsFoundOnAnyPage) {
  // One container per page, so that a search which reads only the first page misses the second
  // container.
  if (h->emulator().Control("PUT", "paging", {{"pageSize", 1}}).status != 200)
    GTEST_SKIP() << "the emulator cannot change its page size";
  // The GCP container is created first and takes page one, which puts the AWS container on page
  // two.
  ASSERT_TRUE(h->Create(kType, ContainerConfig({{"provider_name", "GCP"}})).diags.ok());
  StateResult aws = h->Create(kType, ContainerConfig({{"region_name", "US_EAST_1"}}));
  ASSERT_TRUE(aws.diags.ok()) << aws.diags.text();
  StateResult again = h->Create(
      kType, ContainerConfig({{"region_name", "US_EAST_1"}, {"ombrix_cidr_block", "10.8.0.0/21"}}));
  EXPECT_TRUE(again.diags.Has("(id " + ContainerId(aws) + ")")) << again.diags.text();
  // Counted over the whole test, as the journal is not cleared: one listing for each of the two
  // pages, and none by the creates that succeeded.
  EXPECT_EQ(h->Requests("GET", "groups/*/containers").size(), 2u);
}

TEST_F(ContainerTest, DeleteWaitsWhileAPeeringUsesTheContainer) {
  StateResult created =
      h->Create(kType, ContainerConfig({{"provider_name", "AZURE"}, {"region", "US_EAST_2"}}));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  // provisioned marks the container as in use, and nothing in the test resets it, so the wait can
  // only run out.
  Force({{"kind", "container"}, {"id", ContainerId(created)}, {"set", {{"provisioned", true}}}});
  StateResult destroyed = h->Destroy(kType, created.state, created.priv);
  EXPECT_TRUE(destroyed.diags.Has("error deleting Korvane Network Peering Container (" +
                                  ContainerId(created) + "): timeout while waiting for state"))
      << destroyed.diags.text();
  EXPECT_TRUE(h->Requests("DELETE", "groups/*/containers/*").empty());
  // The state survives the failed delete, so a later destroy can try again with the same id.
  EXPECT_EQ(destroyed.state, created.state);
}

// A state whose id lacks the container's identifier fails the delete at once, without the
// two-minute wait.
TEST_F(ContainerTest, StateWithoutAContainerIdFailsBeforeTheWait) {
  StateResult created = h->Create(kType, ContainerConfig({{"region_name", "US_EAST_1"}}));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  // Only `id` is replaced; the container_id attribute keeps its value. The expected error
  // therefore shows that the delete takes the identifier from the packed id, and the parentheses
  // in the message are empty for the same reason.
  ValueMap m = created.state.as_map();
  m["id"] = korvaneombrix::ContainerStateID(project, "");
  const auto before = clock.Elapsed();
  StateResult destroyed = h->Destroy(kType, Value(m), created.priv);
  EXPECT_TRUE(destroyed.diags.Has(
      "error deleting Korvane Network Peering Container (): `container_id` is missing from the "
      "resource id"))
      << destroyed.diags.text();
  EXPECT_EQ(clock.Elapsed(), before);
}

TEST_F(ContainerTest, ImportFormats) {
  StateResult bad = h->Import(kType, project);
  EXPECT_TRUE(
      bad.diags.Has("import format error: to import a container, use the format "
                    "{project_id}-{container_id}"))
      << bad.diags.text();
  // Each part must have the form of the service's ids; nothing is read before.
  h->emulator().ClearJournal();
  const std::string form =
      "import format error: to import a container, use the format {project_id}-{container_id}; ";
  // The id is split at the first dash, so "c1-x" as a whole is taken for the container. In the
  // second entry the container part is well formed and the project part is what fails.
  const std::pair<std::string, std::string> bad_parts[] = {
      {project + "-c1-x", "container_id \"c1-x\" is not 24 hexadecimal digits"},
      {"orders-0123456789abcdef01234567", "project_id \"orders\" is not 24 hexadecimal digits"},
  };
  for (const auto& [id, why] : bad_parts) {
    StateResult r = h->Import(kType, id);
    EXPECT_TRUE(r.diags.Has(form + why)) << r.diags.text();
  }
  EXPECT_TRUE(h->Requests("GET", "groups/*/containers/*").empty());
  // A well-formed identifier of no container is looked up once.
  StateResult missing = h->Import(kType, project + "-0123456789abcdef01234567");
  EXPECT_TRUE(missing.diags.Has("couldn't import container 0123456789abcdef01234567 in project " +
                                project + ", error: "))
      << missing.diags.text();
  EXPECT_EQ(h->Requests("GET", "groups/" + project + "/containers/*").size(), 1u);
}

TEST_F(ContainerTest, ReadOfAnAnswerForAnotherContainerKeepsTheState) {
  StateResult created = h->Create(kType, ContainerConfig({{"provider_name", "GCP"}}));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  std::string err;
  // The answer is a success with an empty object, so it looks like neither a failure nor a missing
  // container: Read has to notice by itself that the record is not the one asked for.
  ASSERT_TRUE(h->emulator().AddFault({{"method", "GET"},
                                      {"path", "groups/*/containers/*"},
                                      {"status", 200},
                                      {"json", json::object()}},
                                     &err))
      << err;
  StateResult read = h->Read(kType, created.state, created.priv);
  EXPECT_TRUE(read.diags.Has("did not describe it")) << read.diags.text();
}

TEST_F(ContainerTest, DataSources) {
  StateResult empty =
      h->ReadData("korvaneombrix_network_containers",
                  h->Config("korvaneombrix_network_containers", {{"project_id", project}}, true));
  ASSERT_TRUE(empty.diags.ok()) << empty.diags.text();
  EXPECT_TRUE(Attr(empty.state, "results").as_list().empty()) << Show(empty.state);
  // rfind with start 0 can only match at the beginning, so a result of 0 means the id starts with
  // this prefix.
  EXPECT_EQ(Attr(empty.state, "id").as_string().rfind("ostrell-", 0), 0u);

  StateResult aws = h->Create(kType, ContainerConfig({{"region_name", "EU_WEST_1"}}));
  StateResult gcp = h->Create(kType, ContainerConfig({{"provider_name", "GCP"}}));
  ASSERT_TRUE(aws.diags.ok() && gcp.diags.ok()) << aws.diags.text() << gcp.diags.text();

  StateResult listed =
      h->ReadData("korvaneombrix_network_containers",
                  h->Config("korvaneombrix_network_containers", {{"project_id", project}}, true));
  ASSERT_TRUE(listed.diags.ok()) << listed.diags.text();
  const auto& results = Attr(listed.state, "results").as_list();
  // The results are expected in order of creation, AWS and then GCP, and the checks by index below
  // rely on it.
  ASSERT_EQ(results.size(), 2u);
  // Here `id` is the service's bare identifier, not the packed one a resource keeps in its state.
  EXPECT_EQ(Attr(results[0], "id"), Value(ContainerId(aws)));
  EXPECT_EQ(Attr(results[0], "region_name"), Value("EU_WEST_1"));
  EXPECT_EQ(Attr(results[1], "provider_name"), Value("GCP"));
  EXPECT_EQ(Attr(results[1], "provisioned"), Value(false));

  auto one = [&](const std::string& id) {
    return h->ReadData("korvaneombrix_network_container",
                       h->Config("korvaneombrix_network_container",
                                 {{"project_id", project}, {"container_id", id}}, true));
  };
  StateResult single = one(ContainerId(gcp));
  ASSERT_TRUE(single.diags.ok()) << single.diags.text();
  EXPECT_EQ(Attr(single.state, "id"), Value(ContainerId(gcp)));
  EXPECT_FALSE(Attr(single.state, "network_name").as_string().empty());
  // A container that does not exist: no error and no identifier.
  StateResult none = one("0123456789abcdef01234567");
  ASSERT_TRUE(none.diags.ok()) << none.diags.text();
  EXPECT_TRUE(Attr(none.state, "id").is_null() || Attr(none.state, "id") == Value(""));
}

}  // namespace
}  // namespace kotest
