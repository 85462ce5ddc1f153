// korvaneombrix_cluster driven through the plugin protocol against the emulator; its waits run
// in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "korvaneombrix/cluster/wait.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/provider.h"
#include "plugin/msgpack_codec.h"
#include "plugin/timeouts.h"
#include "plugin/type.h"
#include "plugin/virtual_clock.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

using nlohmann::json;
using std::chrono::minutes;
using std::chrono::seconds;

const char* kType = "korvaneombrix_cluster";

// One region of a zone as the host sends it: counts left out are null.
Value Region(const std::string& name, Value electable) {
  return ValueMap{{"region_name", name},
                  {"electable_nodes", electable},
                  {"priority", Value()},
                  {"read_only_nodes", Value()},
                  {"analytics_nodes", Value()}};
}

// One zone as the host sends it: id and zone name left out.
Value Zone(ValueList regions) {
  return ValueMap{{"id", Value()},
                  {"num_shards", 1},
                  {"zone_name", Value()},
                  {"regions_config", Value(std::move(regions))}};
}

// A text value's text; "" for anything else.
std::string Text(const Value& v) { return v.kind() == Value::Kind::String ? v.as_string() : ""; }

// A list of one map, the form in which the host sends the `timeouts` block. `create` is passed on
// as text, so a test can write "90m" as well as "soon", which is no duration.
Value Timeouts(const std::string& create) {
  return ValueList{ValueMap{{"create", create}, {"update", Value()}, {"delete", Value()}}};
}

// `v` with the elements of every `regions_config` set in one order, since sets have none.
Value Canon(const Value& v) {
  // Works from the leaves up: nested values are put in order before the list that holds them is
  // sorted, so the `Show` text used as the sort key does not depend on the order of any inner set.
  if (v.kind() == Value::Kind::Map) {
    ValueMap out;
    for (const auto& [k, e] : v.as_map()) out[k] = Canon(e);
    return out;
  }
  // Scalars, nulls and unknown values come back as they are.
  if (v.kind() != Value::Kind::List) return v;
  ValueList out;
  for (const auto& e : v.as_list()) out.push_back(Canon(e));
  // A `regions_config` set is known by its content, as `Value` has one List kind for lists and
  // sets: each element must be a map with a `region_name` key. Other lists, such as the zones of
  // `replication_specs`, keep their order, because order counts there. `all_of` is true for an
  // empty list, hence the first test.
  const bool regions = !out.empty() && std::all_of(out.begin(), out.end(), [](const Value& e) {
    return e.kind() == Value::Kind::Map && e.as_map().count("region_name");
  });
  // Regions sent as US_WEST_2, US_EAST_1 and as US_EAST_1, US_WEST_2 give the same list after this
  // sort, so comparing two results of Canon ignores only set order.
  if (regions)
    std::sort(out.begin(), out.end(),
              [](const Value& a, const Value& b) { return Show(a) < Show(b); });
  return out;
}

// The served schema of the cluster, with the implicit `id`.
const plugin::SchemaMap& ServedClusterSchema() {
  static const plugin::SchemaMap m =
      plugin::WithImplicitId(plugin::ServedSchema(*korvaneombrix::Provider()->resources.at(kType)));
  return m;
}

// Where a plan breaks the host's rules for the attributes of `m`: a written value plans as
// written (or as the prior value), a value nobody wrote only where the host lets the provider
// choose it (computed, or with a default), and a block's count follows the configuration, its
// elements checked against the prior element at the same position; "" when it keeps them.
std::string PlanProblems(const plugin::SchemaMap& m, const Value& config, const Value& prior,
                         const Value& planned, const std::string& path = "") {
  std::string out;
  for (const auto& [name, s] : m) {
    const Value& c = Attr(config, name);
    const Value& p = Attr(prior, name);
    const Value& v = Attr(planned, name);
    const std::string where = path + name;
    if (plugin::IsBlock(plugin::ShapeOf(s))) {
      if (c.is_unknown()) continue;
      if (v.kind() != Value::Kind::List || v.as_list().size() != c.as_list().size()) {
        out += where + " planned " + Show(v) + " for " + Show(c) + "; ";
        continue;
      }
      if (s.type != plugin::Kind::List) continue;  // the host cannot pair set elements
      const auto& nested = plugin::NestedResource(s)->schema;
      for (size_t i = 0; i < c.as_list().size(); ++i) {
        const Value& pe = i < p.as_list().size() ? p.as_list()[i] : Value::Null();
        out += PlanProblems(nested, c.as_list()[i], pe, v.as_list()[i],
                            where + "." + std::to_string(i) + ".");
      }
      continue;
    }
    if (v == c || (!p.is_null() && !c.is_null() && v == p)) continue;
    const bool chosen = s.computed || s.default_value || s.default_func;
    if (chosen && (c.is_null() || (!s.optional && !s.required))) continue;
    out += where + " planned " + Show(v) + " for " + Show(c) + "; ";
  }
  return out;
}

std::string PlanProblems(const Value& config, const Value& prior, const Value& planned) {
  return PlanProblems(ServedClusterSchema(), config, prior, planned);
}

// Each error of the validation of `config` as "message @ path" (path steps joined by ".").
std::vector<std::string> ValidateErrors(ProviderHarness& h, const Value& config) {
  static const plugin::Type kWireType = plugin::ImpliedType(
      plugin::ServedSchema(*korvaneombrix::Provider()->resources.at(kType)), true);
  tfplugin5::ValidateResourceTypeConfig::Request req;
  tfplugin5::ValidateResourceTypeConfig::Response resp;
  req.set_type_name(kType);
  req.mutable_config()->set_msgpack(plugin::MsgpackEncode(config, kWireType).value);
  grpc::ClientContext ctx;
  EXPECT_TRUE(h.stub().ValidateResourceTypeConfig(&ctx, req, &resp).ok());
  std::vector<std::string> out;
  for (const auto& d : resp.diagnostics()) {
    if (d.severity() != tfplugin5::Diagnostic::ERROR) continue;
    std::string path;
    for (const auto& step : d.attribute().steps()) {
      if (!path.empty()) path += ".";
      path += step.has_element_key_int() ? std::to_string(step.element_key_int())
                                         : step.attribute_name();
    }
    out.push_back(d.summary() + " @ " + path);
  }
  return out;
}

// Holds one emulator-backed provider, one virtual clock and one project for each test. Tests go
// through Create and Change when a step should also obey the host's plan and apply rules, and call
// `h` directly when they need a step alone or expect it to be refused.
class ClusterTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps gtest from running the test body, so tests can use `h` and
  // `project` without checking them.
  void SetUp() override {
    std::string err;
    h = ProviderHarness::Start(&err, &clock);
    ASSERT_TRUE(h) << err;
    Diags d;
    project = h->CreateProject("clusters", &d);
    ASSERT_TRUE(d.ok()) << d.text();
  }
  void TearDown() override { h.reset(); }
  // Gives the smallest AWS cluster the tests use. A test names only what it changes.
  Value ClusterConfig(ValueMap extra = {}) {
    ValueMap m{{"project_id", project},
               {"name", "c1"},
               {"provider_name", "AWS"},
               {"provider_instance_size_name", "M10"},
               {"provider_region_name", "US_EAST_1"}};
    // Entries of `extra` replace the defaults one by one and nothing else follows:
    // {"provider_name", "GCP"} alone still leaves US_EAST_1 as the region, so a test that needs a
    // matching region has to write it too.
    for (auto& [k, v] : extra) m[k] = v;
    return h->Config(kType, m);
  }
  // Plans from nothing, checks the plan as the host does, and applies it.
  StateResult Create(const Value& config, bool check_plan = true) {
    // A null prior state is what makes this a create.
    return PlanAndApply(Value(), config, check_plan);
  }
  // Plans a change of `state` to `config` and applies it.
  StateResult Change(const Value& state, const Value& config) {
    return PlanAndApply(state, config, true);
  }
  // The path shared by Create and Change: plan, check the plan, apply with the planned values and
  // the plan's private data, then compare the applied state with the plan. Plan checks use EXPECT,
  // so the apply runs even after one fails and the test sees both results.
  StateResult PlanAndApply(const Value& prior, const Value& config, bool check_plan) {
    PlanResult plan = h->Plan(kType, prior, config);
    EXPECT_TRUE(plan.diags.ok()) << plan.diags.text();
    if (check_plan) {
      EXPECT_EQ(PlanProblems(config, prior, plan.planned), "");
    }
    // No change made through here may need a replacement. A test of a rename therefore calls
    // `h->Plan` itself.
    EXPECT_TRUE(plan.requires_replace.empty());
    StateResult applied = h->Apply(kType, prior, plan.planned, config, plan.priv);
    // Only a successful apply must match its plan; a failed one already carries its own error,
    // which the tests of failures look for. A mismatch is added to the diagnostics, so a caller's
    // plain `diags.ok()` check catches it. Both sides go through Canon because regions may come
    // back in another order.
    if (applied.diags.ok()) {
      std::string bad = h->ApplyInconsistency(kType, Canon(plan.planned), Canon(applied.state));
      if (!bad.empty()) applied.diags.errors.push_back("unexpected new value: " + bad);
    }
    return applied;
  }
  void Fault(json f) {
    std::string err;
    // ASSERT returns from this helper only, so a rejected fault marks the test as failed but the
    // test body goes on.
    ASSERT_TRUE(h->emulator().AddFault(f, &err)) << err;
  }
  // Makes reads of cluster c1 answer with `state` for the next `count` reads.
  void Answer(const std::string& state, int count) {
    // Only GET is matched, so creates, changes and deletes still reach the emulator's own cluster
    // while its reads are answered from here. The name must be c1, because a read answer that
    // names another cluster is an error.
    Fault({{"method", "GET"},
           {"path", "groups/*/clusters/c1"},
           {"count", count},
           {"status", 200},
           {"json", {{"name", "c1"}, {"stateName", state}}}});
  }
  // Counts over the whole journal, from the start of the test or the last ClearJournal, so a later
  // check includes the requests of earlier steps.
  size_t Count(const std::string& method, const std::string& path) {
    return h->Requests(method, path).size();
  }
  // The journal keeps a request body as text. A body that is not JSON makes the parse throw, which
  // fails the test.
  json Body(const json& request) { return json::parse(request["body"].get<std::string>()); }

  // Declared before `h` so that it is destroyed after it: the harness is given a pointer to this
  // clock.
  plugin::VirtualClock clock;
  std::unique_ptr<ProviderHarness> h;
  std::string project;
};

// Each rule fails at plan time (validate) and again at create, where values that were not
// known at plan time meet it; neither sends anything.
TEST_F(ClusterTest, RulesFailAtPlanAndCreateBeforeAnyRequest) {
  const Value specs = ValueList{Zone({Region("US_EAST_1", 3)})};
  const std::pair<ValueMap, std::string> cases[] = {
      {{{"replication_specs", specs}},
       "`cluster_type` should be set when `replication_specs` is set"},
      {{{"replication_specs", specs}, {"cluster_type", "REPLICASET"}, {"num_shards", 0}},
       "`num_shards` = 0 should be set when `replication_specs` is set"},
      {{{"provider_name", "GCP"}, {"provider_disk_iops", 100}},
       "`provider_disk_iops` = 100 shouldn't be set when provider name is `GCP` or `AZURE` "
       "(`provider_name` = \"GCP\")"},
      {{{"provider_name", "gcp"}, {"provider_encrypt_ebs_volume", true}},
       "`provider_encrypt_ebs_volume` = true shouldn't be set when provider name is `GCP` or "
       "`AZURE`"},
      {{{"provider_name", "AZURE"}, {"provider_volume_type", "PROVISIONED"}},
       "`provider_volume_type` = \"PROVISIONED\" shouldn't be set when provider name is `GCP` or "
       "`AZURE`"},
      {{{"provider_disk_type_name", "P4"}},
       "`provider_disk_type_name` = \"P4\" shouldn't be set when provider name is `GCP` or `AWS`"},
      {{{"provider_name", "AZURE"}, {"disk_size_gb", 40}},
       "`disk_size_gb` = 40 cannot be used with Azure clusters"},
      {{{"advanced_configuration", ValueMap{{"oplog_size_mb", "0"}}}},
       "`advanced_configuration.oplog_size_mb` = \"0\" cannot be <= 0"},
      {{{"advanced_configuration", ValueMap{{"oplog_size_mb", "abc"}}}},
       "`advanced_configuration.oplog_size_mb` = \"abc\" cannot be <= 0"},
      {{{"advanced_configuration", ValueMap{{"javascript_enabled", "yes"}}}},
       "`advanced_configuration.javascript_enabled` = \"yes\" is not \"true\" or \"false\""},
      {{{"advanced_configuration", ValueMap{{"sample_size_bi_connector", "1e3"}}}},
       "`advanced_configuration.sample_size_bi_connector` = \"1e3\" is not a whole number"},
      {{{"advanced_configuration", ValueMap{{"oplog_sizemb", "1024"}}}},
       "`advanced_configuration` has no setting \"oplog_sizemb\""},
      {{{"bi_connector", ValueMap{{"enabled", "on"}}}},
       "`bi_connector.enabled` = \"on\" is not \"true\" or \"false\""},
      {{{"provider_region_name", "US_EAST_11"}},
       "`provider_region_name` = \"US_EAST_11\" is not a region the service knows; did you mean "
       "\"US_EAST_1\"?"},
      {{{"replication_specs", ValueList{Zone({Region("us-esat-1", 3)})}},
        {"cluster_type", "REPLICASET"}},
       "`replication_specs.regions_config.region_name` = \"us-esat-1\" is not a region the "
       "service knows; did you mean \"US_EAST_1\"?"},
  };
  for (const auto& [attrs, message] : cases) {
    Diags planned = h->Validate(kType, ClusterConfig(attrs));
    EXPECT_TRUE(planned.Has(message)) << message << " / " << planned.text();
    StateResult r = h->Create(kType, ClusterConfig(attrs));
    EXPECT_TRUE(r.diags.Has(message)) << message << " / " << r.diags.text();
    EXPECT_TRUE(r.state.is_null());
  }
  EXPECT_EQ(Count("POST", "groups/*/clusters"), 0u);

  // Every broken rule is named at once; values known only after apply break none.
  Diags both = h->Validate(kType, ClusterConfig({{"provider_name", "AZURE"},
                                                 {"provider_region_name", "EUROPE_NORTH"},
                                                 {"disk_size_gb", 40},
                                                 {"provider_disk_iops", 100}}));
  EXPECT_EQ(both.errors.size(), 2u) << both.text();
  const Value later = Value::Unknown();
  EXPECT_TRUE(h->Validate(kType, ClusterConfig({{"project_id", later},
                                                {"provider_name", "AZURE"},
                                                {"disk_size_gb", later},
                                                {"provider_region_name", later},
                                                {"replication_specs", later},
                                                {"cluster_type", later}}))
                  .ok());
  EXPECT_TRUE(h->Validate(kType, ClusterConfig({{"project_id", later},
                                                {"provider_name", "AZURE"},
                                                {"disk_size_gb", 40}}))
                  .Has("`disk_size_gb` = 40 cannot be used with Azure clusters"))
      << "a rule on known values holds while another attribute waits for another object";

  // An explicit false is no EBS setting for GCP, and "1" is a valid oplog size.
  StateResult ok =
      Create(ClusterConfig({{"provider_name", "GCP"},
                            {"provider_region_name", "CENTRAL_US"},
                            {"provider_encrypt_ebs_volume", false},
                            {"advanced_configuration", ValueMap{{"oplog_size_mb", "1"}}}}));
  EXPECT_TRUE(ok.diags.ok()) << ok.diags.text();
}

// Mistakes the service would refuse (or accept wrongly) fail at plan time, each at its attribute.
TEST_F(ClusterTest, PlanTimeErrorsNameTheirAttribute) {
  const Value gcp_zone = ValueList{Zone({Region("CENTRAL_US", 3)})};
  const std::pair<ValueMap, std::string> cases[] = {
      {{{"provider_name", "AZUR"}},
       "expected provider_name to be one of [AWS GCP AZURE], got AZUR @ provider_name"},
      {{{"provider_region_name", "CENTRAL_US"}},
       "`provider_region_name` = \"CENTRAL_US\" is a region of GCP, not of AWS (`provider_name` = "
       "\"AWS\") @ provider_region_name"},
      {{{"replication_specs", gcp_zone}, {"cluster_type", "REPLICASET"}},
       "`replication_specs.regions_config.region_name` = \"CENTRAL_US\" is a region of GCP, not of "
       "AWS (`provider_name` = \"AWS\") @ replication_specs.0.regions_config"},
      {{{"name", ""}}, "name must not be empty @ name"},
      {{{"provider_name", "AZURE"}, {"provider_region_name", "EUROPE_NORTH"}, {"disk_size_gb", 40}},
       "`disk_size_gb` = 40 cannot be used with Azure clusters (their instance size sets the disk) "
       "@ disk_size_gb"},
      {{{"bi_connector", ValueMap{{"enabled", "on"}}}},
       "`bi_connector.enabled` = \"on\" is not \"true\" or \"false\" @ bi_connector"},
      {{{"replication_specs", ValueList{Zone({Region("US_EAST_1", 3)})}}},
       "`cluster_type` should be set when `replication_specs` is set (REPLICASET, SHARDED or "
       "GEOSHARDED) @ cluster_type"},
  };
  for (const auto& [attrs, want] : cases) {
    std::vector<std::string> got = ValidateErrors(*h, ClusterConfig(attrs));
    EXPECT_EQ(got, std::vector<std::string>{want});
  }
  // A region of the provider's own cloud, in any spelling, passes; so does one named by two.
  EXPECT_TRUE(ValidateErrors(*h, ClusterConfig({{"provider_name", "GCP"},
                                                {"provider_region_name", "central_us"}}))
                  .empty());
  EXPECT_TRUE(ValidateErrors(*h, ClusterConfig({{"provider_name", "GCP"},
                                                {"provider_region_name", "US_WEST_2"}}))
                  .empty());
  EXPECT_TRUE(h->emulator().Journal().empty() || Count("POST", "groups/*/clusters") == 0);
}

// The service's zone identifiers are in the state from the create on. A plan pairs each written
// zone with the zone of the state it stands for (the same identifier, else the same name, else
// the same position), so that what the service set stays known where its zone stays, and the
// identifier is sent with the zone: the service changes that zone instead of making a new one.
TEST_F(ClusterTest, ZonesKeepTheServiceIdentifiers) {
  auto zone = [](const char* name, const char* region, int electable) {
    ValueMap z = Zone({Region(region, electable)}).as_map();
    z["zone_name"] = name;
    return Value(z);
  };
  auto config = [&](ValueList zones) {
    return ClusterConfig({{"cluster_type", "GEOSHARDED"}, {"replication_specs", zones}});
  };
  auto ids = [](const Value& zones) {
    std::vector<std::string> out;
    for (const Value& z : zones.as_list()) out.push_back(Text(Attr(z, "id")));
    return out;
  };
  auto service_zones = [&] {
    StateResult read =
        h->ReadData(kType, h->Config(kType, {{"project_id", project}, {"name", "c1"}}, true));
    EXPECT_TRUE(read.diags.ok()) << read.diags.text();
    return Attr(read.state, "replication_specs");
  };
  auto service_ids = [&] { return ids(service_zones()); };
  // The priority of the first region of a zone.
  auto priority = [](const Value& zone) {
    const ValueList& regions = Attr(zone, "regions_config").as_list();
    return regions.empty() ? Value() : Attr(regions[0], "priority");
  };

  const Value first = config({zone("East", "us-east-1", 3)});
  StateResult now = Create(first);
  ASSERT_TRUE(now.diags.ok()) << now.diags.text();
  const ValueList created = Attr(now.state, "replication_specs").as_list();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_FALSE(Text(Attr(created[0], "id")).empty());
  EXPECT_EQ(ids(Attr(now.state, "replication_specs")), service_ids());
  const ValueList regions = Attr(created[0], "regions_config").as_list();
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(Attr(regions[0], "region_name"), Value("us-east-1")) << "as written";
  EXPECT_EQ(Attr(regions[0], "priority"), priority(service_zones().as_list().at(0)))
      << "the service's";
  EXPECT_EQ(Attr(regions[0], "analytics_nodes"), Value(0));
  EXPECT_EQ(Attr(regions[0], "read_only_nodes"), Value(0));

  // A refresh finds nothing new, and the same configuration plans nothing.
  StateResult refreshed = h->Read(kType, now.state, now.priv);
  ASSERT_TRUE(refreshed.diags.ok()) << refreshed.diags.text();
  EXPECT_EQ(Canon(refreshed.state), Canon(now.state));
  PlanResult again = h->Plan(kType, refreshed.state, first, refreshed.priv);
  ASSERT_TRUE(again.diags.ok()) << again.diags.text();
  EXPECT_EQ(Canon(again.planned), Canon(refreshed.state));

  struct Step {
    const char* what;
    ValueList zones;
    std::vector<int> from;  // per zone: the zone of the state before that it stands for; -1: new
  };
  const Step steps[] = {
      {"renamed", {zone("Eastern", "us-east-1", 3)}, {0}},
      {"a zone added before it",
       {zone("West", "us-west-2", 2), zone("Eastern", "us-east-1", 3)},
       {-1, 0}},
      {"the first zone removed", {zone("Eastern", "us-east-1", 3)}, {1}},
      {"a count changed", {zone("Eastern", "us-east-1", 5)}, {0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const Value cfg = config(step.zones);
    const std::vector<std::string> before = ids(Attr(now.state, "replication_specs"));
    PlanResult plan = h->Plan(kType, now.state, cfg, now.priv);
    ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
    const ValueList planned = Attr(plan.planned, "replication_specs").as_list();
    ASSERT_EQ(planned.size(), step.from.size());
    for (size_t i = 0; i < planned.size(); ++i) {
      const Value& id = Attr(planned[i], "id");
      if (step.from[i] < 0) {
        EXPECT_TRUE(id.is_unknown()) << i << ": " << Show(id);
        continue;
      }
      EXPECT_EQ(id, Value(before[step.from[i]])) << i;
      // The region stays: the priority the service chose stays known.
      const Value& stays = Attr(now.state, "replication_specs").as_list().at(step.from[i]);
      EXPECT_EQ(priority(planned[i]), priority(stays)) << i;
      EXPECT_EQ(priority(planned[i]).kind(), Value::Kind::Int) << i;
    }

    h->emulator().ClearJournal();
    now = Change(now.state, cfg);
    ASSERT_TRUE(now.diags.ok()) << now.diags.text();
    const auto patches = h->Requests("PATCH", "groups/*/clusters/c1");
    ASSERT_EQ(patches.size(), 1u);
    const json sent = Body(patches[0])["replicationSpecs"];
    ASSERT_EQ(sent.size(), step.from.size()) << sent.dump();
    const std::vector<std::string> after = ids(Attr(now.state, "replication_specs"));
    EXPECT_EQ(after, service_ids());
    ASSERT_EQ(after.size(), step.from.size());
    for (size_t i = 0; i < step.from.size(); ++i) {
      if (step.from[i] < 0) {
        EXPECT_FALSE(sent[i].contains("id")) << sent.dump();
        EXPECT_FALSE(after[i].empty());
        EXPECT_EQ(std::count(before.begin(), before.end(), after[i]), 0) << "a new zone";
      } else {
        EXPECT_EQ(sent[i]["id"], before[step.from[i]]) << sent.dump();
        EXPECT_EQ(after[i], before[step.from[i]]);
      }
    }
  }
  EXPECT_EQ(Text(Attr(Attr(now.state, "replication_specs").as_list().at(0), "zone_name")),
            "Eastern");
}

// A layout the configuration leaves out is the service's: the state after the create and after
// a refresh holds no zones (a block's count follows the configuration). An import records the
// service's zones; the configuration that leaves them out then drops them from the state and
// sends nothing.
TEST_F(ClusterTest, UnwrittenLayoutIsLeftToTheService) {
  const Value config = ClusterConfig();
  StateResult created = Create(config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  EXPECT_EQ(Attr(created.state, "replication_specs"), Value(ValueList{}));
  StateResult refreshed = h->Read(kType, created.state, created.priv);
  ASSERT_TRUE(refreshed.diags.ok()) << refreshed.diags.text();
  EXPECT_EQ(Attr(refreshed.state, "replication_specs"), Value(ValueList{}));
  EXPECT_EQ(h->Plan(kType, refreshed.state, config, refreshed.priv).planned, refreshed.state);

  StateResult imported = h->Import(kType, project + "-c1");
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  const ValueList zones = Attr(imported.state, "replication_specs").as_list();
  ASSERT_EQ(zones.size(), 1u) << "the service's zone";
  EXPECT_FALSE(Text(Attr(zones[0], "id")).empty());
  h->emulator().ClearJournal();
  const auto before = clock.Elapsed();
  StateResult dropped = Change(imported.state, config);
  ASSERT_TRUE(dropped.diags.ok()) << dropped.diags.text();
  EXPECT_EQ(Attr(dropped.state, "replication_specs"), Value(ValueList{}));
  EXPECT_EQ(Count("PATCH", "groups/*/clusters/c1"), 0u);
  EXPECT_EQ(clock.Elapsed(), before) << "nothing sent, nothing to wait for";
  EXPECT_EQ(h->Plan(kType, dropped.state, config, dropped.priv).planned, dropped.state);
}

// After an import, the configuration that made the cluster plans nothing when it writes no time
// limits. Written time limits cannot be read back, so they plan an update, which records them
// and sends nothing.
TEST_F(ClusterTest, ImportedClusterPlansOnlyWrittenTimeLimits) {
  ValueMap attrs{{"cluster_type", "REPLICASET"},
                 {"replication_specs", ValueList{Zone({Region("us-east-1", 3)})}}};
  ASSERT_TRUE(Create(ClusterConfig(attrs)).diags.ok());
  StateResult imported = h->Import(kType, project + "-c1");
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  EXPECT_EQ(Attr(imported.state, "timeouts"), Value(ValueList{}));
  PlanResult clean = h->Plan(kType, imported.state, ClusterConfig(attrs), imported.priv);
  ASSERT_TRUE(clean.diags.ok()) << clean.diags.text();
  EXPECT_EQ(Canon(clean.planned), Canon(imported.state));

  attrs["timeouts"] = Timeouts("90m");
  h->emulator().ClearJournal();
  const auto before = clock.Elapsed();
  StateResult limited = Change(imported.state, ClusterConfig(attrs));
  ASSERT_TRUE(limited.diags.ok()) << limited.diags.text();
  EXPECT_EQ(Attr(limited.state, "timeouts"), Timeouts("90m"));
  EXPECT_TRUE(h->emulator().Journal().empty()) << "no request at all";
  EXPECT_EQ(clock.Elapsed(), before) << "no wait";
  ValueMap rest = limited.state.as_map();
  rest["timeouts"] = Value(ValueList{});
  EXPECT_EQ(Canon(Value(rest)), Canon(imported.state));
}

// A state whose identifier lacks the cluster name fails an update or a delete at once: no
// request, no wait.
TEST_F(ClusterTest, BrokenIdentifierFailsBeforeAnyRequest) {
  StateResult created = Create(ClusterConfig());
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  ValueMap broken = created.state.as_map();
  broken["id"] = korvaneombrix::EncodeStateID(
      {{"cluster_id", "x"}, {"project_id", project}, {"cluster_name", ""}});
  h->emulator().ClearJournal();
  const auto before = clock.Elapsed();
  const Value config = ClusterConfig({{"backup_enabled", true}});
  PlanResult plan = h->Plan(kType, Value(broken), config);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  StateResult updated = h->Apply(kType, Value(broken), plan.planned, config, plan.priv);
  EXPECT_TRUE(updated.diags.Has("error updating Korvane Cluster (): the resource identifier"))
      << updated.diags.text();
  StateResult deleted = h->Destroy(kType, Value(broken));
  EXPECT_TRUE(deleted.diags.Has("error deleting Korvane Cluster (): the resource identifier"))
      << deleted.diags.text();
  EXPECT_TRUE(deleted.diags.Has("holds no cluster_name")) << deleted.diags.text();
  EXPECT_EQ(clock.Elapsed(), before) << "no wait";
  EXPECT_TRUE(h->emulator().Journal().empty()) << "no request";
}

TEST_F(ClusterTest, MinimalAwsClusterBodyAndWait) {
  // A written region is planned and stored as written, and sent in the service's form.
  StateResult r = Create(ClusterConfig({{"provider_region_name", "us-east-1"}}));
  ASSERT_TRUE(r.diags.ok()) << r.diags.text();
  auto posts = h->Requests("POST", "groups/*/clusters");
  ASSERT_EQ(posts.size(), 1u);
  // Settings left out are not sent: the service applies its defaults and the read brings them.
  EXPECT_EQ(Body(posts[0]), json::parse(R"({
    "autoScaling": {"diskGBEnabled": true}, "backupEnabled": false, "biConnector": {},
    "name": "c1", "numShards": 1, "providerBackupEnabled": false,
    "providerSettings": {"encryptEBSVolume": true, "instanceSizeName": "M10",
                         "providerName": "AWS", "regionName": "US_EAST_1"}})"));
  EXPECT_EQ(Count("PATCH", "groups/*/clusters/c1/processArgs"), 0u);
  EXPECT_GE(clock.Elapsed(), seconds(60)) << "the first poll comes after the delay";

  auto ids = korvaneombrix::DecodeStateID(Attr(r.state, "id").as_string());
  EXPECT_EQ(ids["project_id"], project);
  EXPECT_EQ(ids["cluster_name"], "c1");
  EXPECT_EQ(ids["cluster_id"], Attr(r.state, "cluster_id").as_string());
  EXPECT_EQ(Attr(r.state, "provider_region_name"), Value("us-east-1"));
  EXPECT_EQ(Attr(r.state, "state_name"), Value("IDLE"));
  EXPECT_EQ(Attr(r.state, "korvane_major_version"), Value("4.0"));
  EXPECT_EQ(Attr(r.state, "disk_size_gb"), Value(10.0));
  EXPECT_EQ(Attr(r.state, "provider_disk_iops"), Value(3000));
  EXPECT_EQ(Attr(r.state, "replication_specs"), Value(ValueList{})) << "the service's layout";
  EXPECT_EQ(Attr(r.state, "advanced_configuration").as_map().size(), 7u);

  // The same spelling again plans the state as it is; the service's spelling is an update that
  // records it and sends nothing, with the computed values kept.
  PlanResult again =
      h->Plan(kType, r.state, ClusterConfig({{"provider_region_name", "us-east-1"}}));
  ASSERT_TRUE(again.diags.ok()) << again.diags.text();
  EXPECT_EQ(again.planned, r.state);
  h->emulator().ClearJournal();
  StateResult respelled = Change(r.state, ClusterConfig());
  ASSERT_TRUE(respelled.diags.ok()) << respelled.diags.text();
  EXPECT_EQ(Attr(respelled.state, "provider_region_name"), Value("US_EAST_1"));
  EXPECT_EQ(Attr(respelled.state, "srv_address"), Attr(r.state, "srv_address"));
  EXPECT_EQ(Count("PATCH", "groups/*/clusters/c1"), 0u);
  EXPECT_TRUE(h->Requests("GET", "groups/*/clusters/c1").empty()) << "not even a read";

  // New time limits alone: recorded, with no request and no wait.
  const auto before = clock.Elapsed();
  const Value limits =
      ValueList{ValueMap{{"create", Value()}, {"update", "5m"}, {"delete", Value()}}};
  StateResult limited = Change(respelled.state, ClusterConfig({{"timeouts", limits}}));
  ASSERT_TRUE(limited.diags.ok()) << limited.diags.text();
  EXPECT_EQ(Attr(limited.state, "timeouts"), limits);
  EXPECT_EQ(clock.Elapsed(), before);
  EXPECT_TRUE(h->emulator().Journal().empty()) << "no request at all";
}

// The harness runs create, refresh, update, import and destroy, and the callbacks check the
// journal and states in between. They share `attrs` and `before` by reference, so a value set in
// one callback is what the next one sees.
TEST_F(ClusterTest, LifecycleWithReplicationSpecs) {
  ValueMap attrs{
      {"cluster_type", "REPLICASET"},
      {"korvane_major_version", "4.0"},
      {"replication_specs", ValueList{Zone({Region("us-east-1", 3), Region("us-west-2", 2)})}},
      {"advanced_configuration",
       ValueMap{{"oplog_size_mb", "2048"}, {"javascript_enabled", "false"}}},
      {"bi_connector", ValueMap{{"enabled", "true"}}}};
  // ClusterConfig takes a copy of `attrs`, so this configuration keeps the oplog size 2048 when
  // `attrs` is changed to 4096 below.
  const Value config = ClusterConfig(attrs);
  // Only the process arguments change: no modification request, a wait, then the arguments.
  attrs["advanced_configuration"] =
      ValueMap{{"oplog_size_mb", "4096"}, {"javascript_enabled", "false"}};
  const Value args_changed = ClusterConfig(attrs);
  auto before = clock.Elapsed();
  LifecycleRun run = h->RunLifecycle(
      {.type = kType,
       .config = config,
       .change = {.config = args_changed},
       .import_id = "{project_id}-c1",
       // Zone ids, region names and every setting.
       .import_service_form = {"advanced_configuration", "bi_connector", "replication_specs"},
       .after_create =
           [&](LifecycleRun&) {
             // The harness's run does not pass through PlanAndApply, so the plan rule is checked
             // here with a second plan from nothing.
             EXPECT_EQ(PlanProblems(config, Value(), h->Plan(kType, Value(), config).planned), "");
             auto posts = h->Requests("POST", "groups/*/clusters");
             ASSERT_EQ(posts.size(), 1u);
             // The regions, a set in the configuration, are sent as an object keyed by the
             // service's region name, so us-west-2 is looked up as US_WEST_2.
             json spec = Body(posts[0])["replicationSpecs"][0];
             // Zone() leaves the zone name null, so the name in the request is the provider's
             // default.
             EXPECT_EQ(spec["zoneName"], "ZoneName managed by Ostrell");
             // Counts left out (the priority) are the service's; counts with defaults are sent.
             EXPECT_EQ(spec["regionsConfig"]["US_WEST_2"],
                       json::parse(R"({"analyticsNodes": 0, "electableNodes": 2,
                                       "readOnlyNodes": 0})"));
             EXPECT_EQ(Body(posts[0])["biConnector"], json::parse(R"({"enabled": true})"));
             EXPECT_EQ(Body(posts[0])["korvaneMajorVersion"], "4.0");
             // Only the process arguments written are sent; the others keep the service's.
             auto args = h->Requests("PATCH", "groups/*/clusters/c1/processArgs");
             ASSERT_EQ(args.size(), 1u);
             EXPECT_EQ(Body(args[0]),
                       json::parse(R"({"javascriptEnabled": false, "oplogSizeMB": 2048})"));
           },
       .before_update =
           [&](LifecycleRun& r) {
             // Canon on both sides keeps a different order of the two regions from looking like
             // drift.
             EXPECT_EQ(Canon(r.refreshed.state), Canon(r.created.state))
                 << "a refresh finds no drift";
             PlanResult p = h->Plan(kType, r.refreshed.state, args_changed, r.refreshed.priv);
             EXPECT_EQ(PlanProblems(args_changed, r.refreshed.state, p.planned), "");
             // Taken again here because the create's wait has already moved the clock by at least
             // 60 seconds, which would satisfy the check after the update by itself.
             before = clock.Elapsed();
           },
       .after_update =
           [&](LifecycleRun&) {
             // The pattern matches the cluster path alone: requests to `processArgs` below it are
             // not counted, which is why this can be 0 while two of those exist.
             EXPECT_EQ(Count("PATCH", "groups/*/clusters/c1"), 0u);
             auto args = h->Requests("PATCH", "groups/*/clusters/c1/processArgs");
             // One from the create and one from the update, so index 1 is the update's. It repeats
             // `javascriptEnabled`, which did not change: the written arguments go as a whole.
             ASSERT_EQ(args.size(), 2u);
             EXPECT_EQ(Body(args[1]),
                       json::parse(R"({"javascriptEnabled": false, "oplogSizeMB": 4096})"));
             EXPECT_GE(clock.Elapsed() - before, seconds(60));
           },
       .after_import =
           [&](LifecycleRun& r) {
             // Imported, the service's form (zone ids, region names, every setting) plans as
             // written.
             EXPECT_EQ(Attr(r.imported.state, "project_id"), Value(project));
             // The configuration left the zone id null, so an id here has come from the service.
             EXPECT_FALSE(Attr(Attr(r.imported.state, "replication_specs").as_list()[0], "id")
                              .as_string()
                              .empty());
             // A new layout is sent whole.
             attrs["replication_specs"] = ValueList{Zone({Region("us-east-1", 5)})};
             // `attrs` still holds the changed process arguments, so only the layout differs: 3 +
             // 2 nodes in two regions become 5 in one. The result is put back in the run so that
             // what follows uses the newest state.
             r.updated = Change(r.updated.state, ClusterConfig(attrs));
             ASSERT_TRUE(r.updated.diags.ok()) << r.updated.diags.text();
             auto patches = h->Requests("PATCH", "groups/*/clusters/c1");
             ASSERT_EQ(patches.size(), 1u);
             json sent = Body(patches[0]);
             EXPECT_EQ(sent["replicationSpecs"][0]["regionsConfig"]["US_EAST_1"]["electableNodes"],
                       5);
             // A modification carries the groups that changed. The provider settings are the same
             // as before, so they are left out.
             EXPECT_FALSE(sent.contains("name")) << sent.dump();
             EXPECT_FALSE(sent.contains("providerSettings")) << sent.dump();

             // The service cannot rename a cluster: a new name plans a replacement.
             ValueMap renamed = attrs;
             renamed["name"] = "c1-renamed";
             // Planned but not applied, as only the demand for a replacement matters here.
             PlanResult rename = h->Plan(kType, r.updated.state, ClusterConfig(renamed));
             ASSERT_TRUE(rename.diags.ok()) << rename.diags.text();
             EXPECT_NE(
                 std::find(rename.requires_replace.begin(), rename.requires_replace.end(), "name"),
                 rename.requires_replace.end());
             // A state that records a name the service does not have reads the service's name.
             ValueMap stale = r.updated.state.as_map();
             // Only the `name` attribute is altered; the id still holds c1. The read succeeds and
             // brings back c1, so it finds the cluster by the id.
             stale["name"] = "c1-renamed";
             StateResult healed = h->Read(kType, Value(stale), r.updated.priv);
             ASSERT_TRUE(healed.diags.ok()) << healed.diags.text();
             EXPECT_EQ(Attr(healed.state, "name"), Value("c1"));
           }});
  // An ASSERT in a callback leaves only that callback, so the run's own result has to be checked
  // before the final counts mean anything.
  ASSERT_TRUE(run.complete);
  EXPECT_EQ(Count("DELETE", "groups/*/clusters/c1"), 1u);
  // The quotes are part of the search, so only the exact name c1 would match in what the emulator
  // still holds.
  EXPECT_EQ(h->emulator().Control("GET", "dump", "").body.dump().find("\"c1\""), std::string::npos);
}

TEST_F(ClusterTest, ProviderSettingsUpdateIsSentWhole) {
  StateResult created = Create(ClusterConfig());
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  // M10 to M30 changes one field of the provider settings, yet the request must carry the whole
  // group. IOPS and EBS encryption are not written in the configuration and still have to be in
  // it.
  StateResult updated =
      Change(created.state, ClusterConfig({{"provider_instance_size_name", "M30"}}));
  ASSERT_TRUE(updated.diags.ok()) << updated.diags.text();
  auto patches = h->Requests("PATCH", "groups/*/clusters/c1");
  ASSERT_EQ(patches.size(), 1u);
  json sent = Body(patches[0]);
  EXPECT_EQ(sent["providerSettings"]["instanceSizeName"], "M30");
  EXPECT_TRUE(sent["providerSettings"].contains("diskIOPS")) << sent.dump();
  EXPECT_TRUE(sent["providerSettings"].contains("encryptEBSVolume")) << sent.dump();
  // At-rest encryption is a group of its own and did not change, so it stays out of the request.
  EXPECT_FALSE(sent.contains("encryptionAtRestProvider")) << sent.dump();
  EXPECT_EQ(Attr(updated.state, "provider_instance_size_name"), Value("M30"));
}

TEST_F(ClusterTest, WaitsThroughPendingStates) {
  // Two repairs before the cluster is idle.
  Answer("REPAIRING", 2);
  StateResult r = Create(ClusterConfig());
  ASSERT_TRUE(r.diags.ok()) << r.diags.text();

  // An update that sees a state outside its lists fails, saying it was updating.
  Answer("PAUSED", 1);
  StateResult odd = Change(
      r.state, ClusterConfig({{"advanced_configuration", ValueMap{{"oplog_size_mb", "9"}}}}));
  EXPECT_TRUE(odd.diags.Has("error updating Korvane Cluster (c1): unexpected state 'PAUSED'"))
      << odd.diags.text();
  EXPECT_EQ(Count("PATCH", "groups/*/clusters/c1/processArgs"), 0u)
      << "arguments go only after the wait";

  // A delete keeps waiting while the service still shows the cluster.
  Answer("IDLE", 1);
  Answer("DELETING", 2);
  StateResult gone = h->Destroy(kType, r.state, r.priv);
  ASSERT_TRUE(gone.diags.ok()) << gone.diags.text();
  EXPECT_GE(Count("GET", "groups/*/clusters/c1"), 4u);
}

TEST_F(ClusterTest, FailedWaitsKeepTheClusterRecorded) {
  // A read failing in the wait ends it; the cluster is in the state all the same.
  Fault({{"method", "GET"}, {"path", "groups/*/clusters/c1"}, {"status", 500}});
  StateResult failed = Create(ClusterConfig());
  EXPECT_TRUE(failed.diags.Has("error creating Korvane Cluster: GET ")) << failed.diags.text();
  ASSERT_FALSE(failed.state.is_null());
  EXPECT_EQ(korvaneombrix::DecodeStateID(Attr(failed.state, "id").as_string())["cluster_name"],
            "c1");
  StateResult cleaned = h->Destroy(kType, failed.state, failed.priv);
  ASSERT_TRUE(cleaned.diags.ok()) << cleaned.diags.text();

  // The user's time limit holds: a cluster stuck in CREATING times out after 90 minutes.
  Answer("CREATING", -1);
  const auto before = clock.Elapsed();
  StateResult slow = Create(ClusterConfig({{"timeouts", Timeouts("90m")}}));
  EXPECT_TRUE(slow.diags.Has("timeout: 1h30m0s")) << slow.diags.text();
  EXPECT_FALSE(slow.state.is_null());
  EXPECT_GE(clock.Elapsed() - before, minutes(90));
  EXPECT_LT(clock.Elapsed() - before, minutes(95));

  Diags bad = h->Validate(kType, ClusterConfig({{"timeouts", Timeouts("soon")}}));
  EXPECT_TRUE(bad.Has("create")) << bad.text();
}

TEST_F(ClusterTest, StopEndsTheWaitWithTheClusterRecorded) {
  // This thread counts as running, so virtual time stands still until Stop has been sent.
  clock.ThreadStarted();
  const Value config = ClusterConfig();
  PlanResult plan = h->Plan(kType, Value(), config);
  ASSERT_TRUE(plan.diags.ok());
  StateResult applied;
  std::thread apply([&] { applied = h->Apply(kType, Value(), plan.planned, config, plan.priv); });
  for (int i = 0; i < 500 && Count("POST", "groups/*/clusters") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  grpc::ClientContext ctx;
  tfplugin5::Stop::Request req;
  tfplugin5::Stop::Response resp;
  ASSERT_TRUE(h->stub().Stop(&ctx, req, &resp).ok());
  apply.join();
  clock.ThreadFinished();
  EXPECT_TRUE(applied.diags.Has("error creating Korvane Cluster: interrupted"))
      << applied.diags.text();
  ASSERT_FALSE(applied.state.is_null());
  EXPECT_FALSE(Attr(applied.state, "id").as_string().empty());
  EXPECT_LT(clock.Elapsed(), seconds(60)) << "no poll was made";

  // The refresh of the interrupted cluster fills what the identifier and the service hold, so
  // the configuration plans no replacement (untaint then plans no change to speak of).
  StateResult refreshed = h->Read(kType, applied.state, applied.priv);
  ASSERT_TRUE(refreshed.diags.ok()) << refreshed.diags.text();
  EXPECT_EQ(Attr(refreshed.state, "project_id"), Value(project));
  EXPECT_EQ(Attr(refreshed.state, "name"), Value("c1"));
  EXPECT_EQ(Attr(refreshed.state, "provider_name"), Value("AWS"));
  PlanResult untainted = h->Plan(kType, refreshed.state, config, refreshed.priv);
  ASSERT_TRUE(untainted.diags.ok()) << untainted.diags.text();
  EXPECT_TRUE(untainted.requires_replace.empty())
      << untainted.requires_replace.size() << " " << untainted.requires_replace[0];
}

TEST_F(ClusterTest, ReadsOfGoneAndForeignAnswers) {
  StateResult r = Create(ClusterConfig());
  ASSERT_TRUE(r.diags.ok()) << r.diags.text();

  // An answer that names another cluster is an error and keeps the state.
  Fault({{"method", "GET"},
         {"path", "groups/*/clusters/c1"},
         {"status", 200},
         {"json", {{"name", "other"}, {"stateName", "IDLE"}}}});
  // A fault without a count serves one read: the next Read gets past the cluster itself and fails
  // on its process arguments instead.
  StateResult foreign = h->Read(kType, r.state, r.priv);
  EXPECT_TRUE(foreign.diags.Has("did not describe it")) << foreign.diags.text();

  // A 404 of the process arguments fails the read.
  Fault({{"method", "GET"}, {"path", "groups/*/clusters/c1/processArgs"}, {"status", 404}});
  StateResult no_args = h->Read(kType, r.state, r.priv);
  EXPECT_TRUE(
      no_args.diags.Has("error reading Advanced Configuration Option form Korvane Cluster (c1): "))
      << no_args.diags.text();

  // Deleted outside: the read drops it, so the host plans it again.
  std::string err;
  // Removes the cluster inside the emulator, without a delete by the provider, so the state in `r`
  // still describes it.
  ASSERT_TRUE(h->emulator().ForceState(
      {{"kind", "cluster"}, {"projectId", project}, {"clusterName", "c1"}, {"remove", true}}, &err))
      << err;
  StateResult gone = h->Read(kType, r.state, r.priv);
  ASSERT_TRUE(gone.diags.ok()) << gone.diags.text();
  EXPECT_TRUE(gone.state.is_null()) << Show(gone.state);
  StateResult deleted = h->Destroy(kType, r.state, r.priv);
  EXPECT_TRUE(deleted.diags.ok()) << "deleting a gone cluster succeeds: " << deleted.diags.text();
}

TEST_F(ClusterTest, Import) {
  StateResult bad = h->Import(kType, "nohyphen");
  EXPECT_TRUE(bad.diags.Has(
      "import format error: to import a cluster, use the format {project_id}-{name}"));
  // Each part has its form: a project is named by its 24 hexadecimal digits.
  h->emulator().ClearJournal();
  StateResult misplaced = h->Import(kType, "orders-main");
  EXPECT_TRUE(misplaced.diags.Has(
      "import format error: to import a cluster, use the format {project_id}-{cluster_name}; "
      "project_id \"orders\" is not 24 hexadecimal digits"))
      << misplaced.diags.text();
  EXPECT_FALSE(misplaced.diags.Has("group")) << misplaced.diags.text();
  EXPECT_TRUE(h->emulator().Journal().empty()) << "nothing is asked of the service";
  StateResult missing = h->Import(kType, project + "-my-cluster");
  EXPECT_TRUE(
      missing.diags.Has("couldn't import cluster my-cluster in project " + project + ", error: "))
      << missing.diags.text();
  ASSERT_TRUE(Create(ClusterConfig({{"name", "my-cluster"}, {"provider_backup_enabled", true}}))
                  .diags.ok());
  StateResult found = h->Import(kType, project + "-my-cluster");
  ASSERT_TRUE(found.diags.ok()) << found.diags.text();
  EXPECT_EQ(Attr(found.state, "name"), Value("my-cluster"));
  // Settings the service reports are read back, false ones included.
  EXPECT_EQ(Attr(found.state, "backup_enabled"), Value(false));
  EXPECT_EQ(Attr(found.state, "provider_backup_enabled"), Value(true));
}

TEST_F(ClusterTest, DataSources) {
  const char* one = "korvaneombrix_cluster";
  const char* list = "korvaneombrix_clusters";
  StateResult none =
      h->ReadData(one, h->Config(one, {{"project_id", project}, {"name", "c1"}}, true));
  ASSERT_TRUE(none.diags.ok()) << "a missing cluster is no error: " << none.diags.text();
  // A null id is the only sign of a missing cluster, as the read reports no error.
  EXPECT_TRUE(Attr(none.state, "id").is_null());
  StateResult empty = h->ReadData(list, h->Config(list, {{"project_id", project}}, true));
  ASSERT_TRUE(empty.diags.ok()) << empty.diags.text();
  EXPECT_EQ(Attr(empty.state, "results"), Value(ValueList{}));
  // `rfind` with position 0 looks only at the start of the string, so a result of 0 means that the
  // id begins with this prefix.
  EXPECT_EQ(Attr(empty.state, "id").as_string().rfind("ostrell-", 0), 0u);

  ASSERT_TRUE(Create(ClusterConfig({{"auto_scaling_disk_gb_enabled", true}})).diags.ok());
  StateResult read =
      h->ReadData(one, h->Config(one, {{"project_id", project}, {"name", "c1"}}, true));
  ASSERT_TRUE(read.diags.ok()) << read.diags.text();
  EXPECT_EQ(Attr(read.state, "auto_scaling_disk_gb_enabled"), Value(true));
  EXPECT_EQ(Attr(read.state, "backup_enabled"), Value(false));
  // A data source has no written spelling to keep, so the region is in the service's form.
  EXPECT_EQ(Attr(read.state, "provider_region_name"), Value("US_EAST_1"));
  EXPECT_FALSE(Attr(read.state, "id").as_string().empty());

  // A record without provider settings lists zero values for them.
  std::string err;
  // Sets the stored record's provider settings to null directly in the emulator, a form the create
  // above does not leave behind.
  ASSERT_TRUE(h->emulator().ForceState({{"kind", "cluster"},
                                        {"projectId", project},
                                        {"clusterName", "c1"},
                                        {"set", {{"providerSettings", nullptr}}}},
                                       &err))
      << err;
  StateResult listed = h->ReadData(list, h->Config(list, {{"project_id", project}}, true));
  ASSERT_TRUE(listed.diags.ok()) << listed.diags.text();
  ASSERT_EQ(Attr(listed.state, "results").as_list().size(), 1u);
  const Value& item = Attr(listed.state, "results").as_list()[0];
  EXPECT_EQ(Attr(item, "name"), Value("c1"));
  EXPECT_EQ(Attr(item, "provider_name"), Value(""));
  EXPECT_EQ(Attr(item, "provider_disk_iops"), Value(0));
  EXPECT_EQ(Attr(item, "provider_encrypt_ebs_volume"), Value(false));
  // Both reads name the same project, so the list's id cannot depend on the project alone.
  EXPECT_NE(Attr(listed.state, "id"), Attr(empty.state, "id"));
}

}  // namespace
}  // namespace kotest
