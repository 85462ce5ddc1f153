// The cluster's attribute tables: the schemas they give, expand, the update body and flatten.
#include "korvaneombrix/cluster/cluster_binding.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "korvaneombrix/cluster/cluster_mapping.h"
#include "plugin/type.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::ResourceData;
using plugin::SchemaMap;
using plugin::Value;
using plugin::ValueList;
using plugin::ValueMap;

// Built once and kept for the whole run, because each ResourceData below is given a pointer to it.
// The first test reads ClusterResourceSchema directly, without the implicit id.
const SchemaMap& Schema() {
  static const SchemaMap s = plugin::WithImplicitId(ClusterResourceSchema());
  return s;
}

// An object of the resource schema: `m`, the rest null.
Value Object(ValueMap m) {
  // emplace leaves a key that is already in `m` alone, so written values survive and only the
  // others become null.
  for (const auto& [name, s] : Schema()) m.emplace(name, Value::Null());
  return Value(std::move(m));
}

// One zone with a single region, in which the tests vary the electable nodes. `id` is a Value
// rather than a string so that null can be passed for a zone whose id was not written.
Value Zone(Value id, const std::string& name, int electable) {
  return ValueMap{{"id", id},
                  {"num_shards", 1},
                  {"zone_name", name},
                  {"regions_config", ValueList{Value(ValueMap{{"region_name", "US_EAST_1"},
                                                              {"electable_nodes", electable},
                                                              {"priority", 7},
                                                              {"read_only_nodes", 0},
                                                              {"analytics_nodes", 0}})}}};
}

// A created AWS cluster as a read stores it.
ValueMap Stored() {
  // The update test changes one of these at a time, so each value must differ from the new value
  // in that attribute's row. Attributes left out here become null in Object.
  return {{"id", "x"},
          {"project_id", "5f0a1e7e5f0a1e7e5f0a1e7e"},
          {"cluster_id", "c0ffee"},
          {"name", "c1"},
          {"auto_scaling_disk_gb_enabled", true},
          {"backup_enabled", false},
          {"bi_connector", ValueMap{{"enabled", "false"}, {"read_preference", "secondary"}}},
          {"cluster_type", "REPLICASET"},
          {"disk_size_gb", 10.0},
          {"encryption_at_rest_provider", "NONE"},
          {"korvane_major_version", "4.0"},
          {"num_shards", 1},
          {"provider_backup_enabled", false},
          {"provider_name", "AWS"},
          {"provider_instance_size_name", "M10"},
          {"backing_provider_name", ""},
          {"provider_disk_iops", 3000},
          {"provider_disk_type_name", ""},
          {"provider_encrypt_ebs_volume", true},
          {"provider_region_name", "US_EAST_1"},
          {"provider_volume_type", "STANDARD"},
          {"replication_factor", 3},
          {"replication_specs", ValueList{Zone("z1", "Zone 1", 3)}},
          {"advanced_configuration", ValueMap{{"oplog_size_mb", "2048"}}},
          {"korvane_version", "4.0.12"},
          {"state_name", "IDLE"}};
}

// Checks the properties of the derived schemas that other code relies on: which attributes
// replace, which have defaults, how values are compared and which are sent as a group.
TEST(ClusterBinding, SchemasAreDerivedFromTheTables) {
  const SchemaMap rs = ClusterResourceSchema();
  std::set<std::string> names;
  for (const auto& [name, s] : rs) {
    names.insert(name);
    EXPECT_FALSE(s.description.empty()) << name;
  }
  // A fixed count, so that an attribute added to or dropped from the tables is noticed; the data
  // source count further down changes along with it.
  EXPECT_EQ(names.size(), 30u);
  for (const char* k : {"project_id", "name", "provider_name"}) {
    EXPECT_TRUE(rs.at(k).force_new) << k;
    EXPECT_EQ(rs.at(k).plan_steps.size(), 1u) << k;
  }
  EXPECT_EQ(*rs.at("auto_scaling_disk_gb_enabled").default_value, Value(true));
  EXPECT_EQ(*rs.at("num_shards").default_value, Value(1));
  // These two may be written in another form than the one sent: "us-east-1" goes out as
  // "US_EAST_1" and "4" as "4.0", as the expand test shows. Here it is only checked that a
  // comparison function is set.
  EXPECT_TRUE(rs.at("provider_region_name").same_func);
  EXPECT_TRUE(rs.at("korvane_major_version").same_func);
  // The full version follows from the major one, so a change of the major version makes the stored
  // full version uncertain in a plan.
  EXPECT_EQ(rs.at("korvane_version").changed_by, std::vector<std::string>{"korvane_major_version"});
  // Zones and their regions are blocks, so that what the service sets in them has values of its
  // own in plans; left out, the service keeps its layout.
  EXPECT_EQ(plugin::ShapeOf(rs.at("replication_specs")), plugin::Shape::BlockList);
  const SchemaMap& zone = plugin::NestedResource(rs.at("replication_specs"))->schema;
  EXPECT_EQ(plugin::ShapeOf(zone.at("regions_config")), plugin::Shape::BlockSet);
  EXPECT_FALSE(rs.at("replication_specs").computed || zone.at("regions_config").computed)
      << "a block's count follows the configuration";
  // A zone's id may be written, and is filled in by the service when it is not.
  EXPECT_TRUE(zone.at("id").optional && zone.at("id").computed);
  // Both sides are booleans, so the check works in both directions: an attribute is in the group
  // exactly when its name says so. provider_disk_iops is in; provider_backup_enabled is out
  // despite its prefix, since it is a field of the cluster itself; backing_provider_name is in
  // without the prefix.
  for (const auto& a : ClusterBinding().attributes())
    EXPECT_EQ(a.group == kProviderSettingsGroup,
              (a.name.rfind("provider_", 0) == 0 && a.name != "provider_backup_enabled") ||
                  a.name == "backing_provider_name")
        << a.name;

  // Data sources: the same attributes, computed; the process arguments are another record.
  const SchemaMap ds = ClusterBinding().DataSourceSchema({{"name", {.required = true}}});
  // The resource's 30 attributes without advanced_configuration. The `name` passed in replaces the
  // entry that the table already gives, so it does not raise the count.
  EXPECT_EQ(ds.size(), 29u);
  EXPECT_EQ(ds.count("advanced_configuration"), 0u);
  for (const auto& [name, s] : ds) {
    // `name` was overridden as required, so the rule for the computed attributes does not apply to
    // it.
    if (name == "name") continue;
    EXPECT_TRUE(s.computed && !s.optional && !s.required && !s.default_value) << name;
  }
}

TEST(ClusterBinding, ExpandSendsOnlyWrittenKnownValues) {
  // The plan of a small AWS configuration. Object fills gaps with null and not with schema
  // defaults, so values such as auto scaling true and num_shards 1 have to be written out here.
  const ValueMap minimal{{"project_id", "5f0a1e7e5f0a1e7e5f0a1e7e"},
                         {"name", "c1"},
                         {"provider_name", "AWS"},
                         {"provider_instance_size_name", "M10"},
                         {"auto_scaling_disk_gb_enabled", true},
                         {"backup_enabled", false},
                         {"num_shards", 1},
                         {"provider_backup_enabled", false}};
  // `extra` is laid over `minimal`, and `check` sees the record after the provider settings have
  // been completed.
  struct Case {
    const char* what;
    ValueMap extra;
    std::function<void(const Cluster&)> check;
  } cases[] = {
      {"left out and unknown: the service's",
       {{"disk_size_gb", Value::Unknown()}, {"cluster_type", Value::Unknown()}},
       [](const Cluster& c) {
         // There are two ways for a field to be unset: numbers and booleans are empty optionals,
         // strings are "". A null and an unknown value both end up so.
         EXPECT_EQ(c.disk_size_gb, std::nullopt);
         EXPECT_EQ(c.cluster_type, "");
         EXPECT_EQ(c.korvane_major_version, "");
         EXPECT_EQ(c.replication_factor, std::nullopt);
         EXPECT_TRUE(c.replication_specs.empty());
         EXPECT_EQ(c.bi_connector.enabled, std::nullopt);
         EXPECT_EQ(c.group_id, "") << "the project is the request's path";
         EXPECT_EQ(c.id, "");
         ASSERT_TRUE(c.provider_settings);
         EXPECT_EQ(c.provider_settings->disk_iops, std::nullopt);
         EXPECT_EQ(c.provider_settings->encrypt_ebs_volume, true) << "AWS: encrypted";
         EXPECT_EQ(c.provider_settings->region_name, "");
       }},
      {"written values, zero ones included",
       {{"disk_size_gb", 0.0},
        {"korvane_major_version", "4"},
        {"provider_region_name", "us-east-1"},
        {"provider_encrypt_ebs_volume", false},
        {"provider_disk_iops", 100},
        {"bi_connector", ValueMap{{"enabled", "true"}}},
        {"replication_specs", ValueList{Zone(Value(), "Zone 1", 3)}}},
       [](const Cluster& c) {
         // A written zero is a value and must stay apart from the nullopt of the case above.
         EXPECT_EQ(c.disk_size_gb, 0.0);
         EXPECT_EQ(c.korvane_major_version, "4.0");
         EXPECT_EQ(c.provider_settings->region_name, "US_EAST_1");
         // Left out, this would be true on AWS, as the first case shows; a written false has to
         // win over that.
         EXPECT_EQ(c.provider_settings->encrypt_ebs_volume, false);
         EXPECT_EQ(c.provider_settings->disk_iops, 100);
         EXPECT_EQ(c.bi_connector.enabled, true);
         ASSERT_EQ(c.replication_specs.size(), 1u);
         // The plan holds regions as a list of blocks, while the record keys them by region name,
         // so the lookup goes by name.
         EXPECT_EQ(c.replication_specs[0].regions_config.at("US_EAST_1").electable_nodes, 3);
       }},
      {"other clouds send no AWS disk settings",
       {{"provider_name", "GCP"}, {"provider_encrypt_ebs_volume", false}},
       [](const Cluster& c) {
         EXPECT_EQ(c.provider_settings->provider_name, "GCP");
         // The value is dropped even though it was written, because the setting belongs to AWS.
         EXPECT_EQ(c.provider_settings->encrypt_ebs_volume, std::nullopt);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ValueMap planned = minimal;
    for (const auto& [k, v] : c.extra) planned[k] = v;
    // The prior state is null, as it is for a create.
    ResourceData d(&Schema(), Value(), Object(planned));
    auto got = ClusterBinding().Expand(d);
    ASSERT_TRUE(got.ok()) << got.err.message();
    // Runs before the checks, which look at the provider settings as they stand after this step.
    CompleteProviderSettings(got.value);
    EXPECT_EQ(got.value.name, "c1");
    EXPECT_EQ(got.value.auto_scaling.disk_gb_enabled, true);
    EXPECT_EQ(got.value.num_shards, 1);
    c.check(got.value);
  }
}

// For every attribute an update changes in place, a change of that one attribute sends exactly
// that attribute (the provider settings: the whole group) with its new value.
TEST(ClusterBinding, UpdateBodyHoldsExactlyTheChangedAttribute) {
  // The whole provider settings group, eight names: a change of any one of them must send all
  // eight. It has to match the group rule checked in the schema test.
  const std::vector<std::string> provider = {
      "provider_name",        "provider_instance_size_name", "backing_provider_name",
      "provider_disk_iops",   "provider_disk_type_name",     "provider_encrypt_ebs_volume",
      "provider_region_name", "provider_volume_type"};
  // `to` must differ from the value in Stored(), otherwise nothing counts as changed and `sent`
  // stays empty. `sent` in the row looks for the new value in the record.
  struct Row {
    const char* name;
    Value to;
    std::function<bool(const Cluster&)> sent;
  };
  const Row rows[] = {
      {"auto_scaling_disk_gb_enabled", false,
       [](const Cluster& c) { return c.auto_scaling.disk_gb_enabled == false; }},
      {"backup_enabled", true, [](const Cluster& c) { return c.backup_enabled == true; }},
      {"bi_connector", ValueMap{{"enabled", "true"}},
       [](const Cluster& c) { return c.bi_connector.enabled == true; }},
      {"cluster_type", "SHARDED", [](const Cluster& c) { return c.cluster_type == "SHARDED"; }},
      {"disk_size_gb", 40.0, [](const Cluster& c) { return c.disk_size_gb == 40.0; }},
      {"encryption_at_rest_provider", "AWS",
       [](const Cluster& c) { return c.encryption_at_rest_provider == "AWS"; }},
      {"korvane_major_version", "4.2",
       [](const Cluster& c) { return c.korvane_major_version == "4.2"; }},
      {"num_shards", 2, [](const Cluster& c) { return c.num_shards == 2; }},
      {"provider_backup_enabled", true,
       [](const Cluster& c) { return c.provider_backup_enabled == true; }},
      {"provider_instance_size_name", "M30",
       [](const Cluster& c) { return c.provider_settings->instance_size_name == "M30"; }},
      {"backing_provider_name", "AWS",
       [](const Cluster& c) { return c.provider_settings->backing_provider_name == "AWS"; }},
      {"provider_disk_iops", 4000,
       [](const Cluster& c) { return c.provider_settings->disk_iops == 4000; }},
      {"provider_disk_type_name", "P4",
       [](const Cluster& c) { return c.provider_settings->disk_type_name == "P4"; }},
      {"provider_encrypt_ebs_volume", false,
       [](const Cluster& c) { return c.provider_settings->encrypt_ebs_volume == false; }},
      {"provider_region_name", "EU_WEST_1",
       [](const Cluster& c) { return c.provider_settings->region_name == "EU_WEST_1"; }},
      {"provider_volume_type", "PROVISIONED",
       [](const Cluster& c) { return c.provider_settings->volume_type == "PROVISIONED"; }},
      {"replication_factor", 5, [](const Cluster& c) { return c.replication_factor == 5; }},
      {"replication_specs", ValueList{Zone("z1", "Zone 1", 5)},
       [](const Cluster& c) {
         // The zone keeps its id "z1" and only its electable nodes go from 3 to 5. The size is
         // tested first so that the index is valid.
         return c.replication_specs.size() == 1 && c.replication_specs[0].id == "z1" &&
                c.replication_specs[0].regions_config.at("US_EAST_1").electable_nodes == 5;
       }},
  };
  const Value prior = Object(Stored());
  std::set<std::string> covered;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    covered.insert(r.name);
    // A new copy of the prior state in each turn, so that exactly one attribute differs.
    ValueMap planned = prior.as_map();
    planned[r.name] = r.to;
    ResourceData d(&Schema(), prior, Value(planned));
    std::vector<std::string> sent;
    auto got = ClusterBinding().ExpandChanged(d, &sent);
    ASSERT_TRUE(got.ok()) << got.err.message();
    // For provider_disk_iops this is true and all eight names are expected; for backup_enabled,
    // and also for provider_backup_enabled, only the name itself is.
    const bool grouped = std::find(provider.begin(), provider.end(), r.name) != provider.end();
    std::set<std::string> want{r.name};
    if (grouped) want = std::set<std::string>(provider.begin(), provider.end());
    // Compared as sets, because the order of the names does not matter.
    EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()), want);
    EXPECT_TRUE(r.sent(got.value));
    std::vector<std::string> args;
    // The process arguments have a binding and a record of their own; a change to a cluster
    // attribute must not produce a request for them.
    ASSERT_TRUE(ProcessArgsBinding().ExpandChanged(d, &args).ok());
    EXPECT_TRUE(args.empty());
  }
  // Every in-place attribute of the table has its row: the others replace or are computed.
  for (const auto& a : ClusterBinding().attributes()) {
    // An attribute without `set` cannot be sent, and one with force_new replaces the cluster. All
    // the others need a row above, so a new in-place attribute fails here until it gets one.
    if (a.set && !a.schema.force_new) {
      EXPECT_EQ(covered.count(a.name), 1u) << a.name;
    }
  }

  // Nothing changed: nothing to send.
  ResourceData same(&Schema(), prior, prior);
  // Starts with an entry in it, so that the empty result shows that ExpandChanged clears the
  // vector and does not just append to it.
  std::vector<std::string> sent{"x"};
  ASSERT_TRUE(ClusterBinding().ExpandChanged(same, &sent).ok());
  EXPECT_TRUE(sent.empty());

  // The process arguments: only the settings written.
  ValueMap planned = prior.as_map();
  // The stored value is "2048". The attribute is written as a string and arrives as the number
  // 4096 in the record.
  planned["advanced_configuration"] = ValueMap{{"oplog_size_mb", "4096"}};
  ResourceData d(&Schema(), prior, Value(planned));
  std::vector<std::string> args;
  auto got = ProcessArgsBinding().ExpandChanged(d, &args);
  EXPECT_EQ(args, std::vector<std::string>{"advanced_configuration"});
  EXPECT_EQ(got.value.oplog_size_mb, 4096);
  // A setting that was not written stays empty, so the service keeps its own value.
  EXPECT_EQ(got.value.javascript_enabled, std::nullopt);
}

TEST(ClusterBinding, FlattenSetsEveryReturnedAttribute) {
  // Filled in by hand with some fields deliberately left unset, among them backup_enabled and the
  // volume encryption, to see what those turn into.
  Cluster r;
  r.id = "c0ffee";
  r.group_id = "5f0a1e7e5f0a1e7e5f0a1e7e";
  r.name = "c1";
  r.auto_scaling.disk_gb_enabled = false;
  r.korvane_major_version = "4.0";
  r.disk_size_gb = 10.0;
  // The settings are optional and must exist before their fields are assigned.
  r.provider_settings.emplace();
  r.provider_settings->disk_iops = 3000;
  r.provider_settings->instance_size_name = "M10";
  r.provider_settings->provider_name = "AWS";
  r.provider_settings->region_name = "US_EAST_1";
  ReplicationSpec zone;
  zone.id = "z1";
  zone.num_shards = 1;
  zone.zone_name = "Zone 1";
  // The first index creates the region and the second one finds it again, so both values land in
  // the same entry.
  zone.regions_config["US_EAST_1"].electable_nodes = 3;
  zone.regions_config["US_EAST_1"].priority = 7;
  r.replication_specs = {zone};
  r.state_name = "IDLE";

  // A state with nothing but its id and no plan, so all the other values checked below must come
  // from the record.
  ResourceData d(&Schema(), Object({{"id", "x"}}), Value());
  // Flatten returns an error that reads as false when all went well.
  ASSERT_FALSE(ClusterBinding().Flatten(r, d, "Korvane Cluster (c1)"));
  const Value st = d.State();
  // The names change on the way: the record's group_id becomes project_id, and its id becomes
  // cluster_id, apart from the state's own `id`.
  EXPECT_EQ(plugin::Field(st, "project_id"), Value(r.group_id));
  EXPECT_EQ(plugin::Field(st, "cluster_id"), Value("c0ffee"));
  EXPECT_EQ(plugin::Field(st, "auto_scaling_disk_gb_enabled"), Value(false));
  EXPECT_EQ(plugin::Field(st, "backup_enabled"), Value(false)) << "not returned: false, not null";
  EXPECT_EQ(plugin::Field(st, "provider_disk_iops"), Value(3000));
  // Unset in the record, and stored as false like backup_enabled above.
  EXPECT_EQ(plugin::Field(st, "provider_encrypt_ebs_volume"), Value(false));
  EXPECT_EQ(plugin::Field(st, "provider_region_name"), Value("US_EAST_1"));
  const Value zones = plugin::Field(st, "replication_specs");
  ASSERT_EQ(zones.as_list().size(), 1u);
  EXPECT_EQ(plugin::Field(zones.as_list()[0], "id"), Value("z1"));

  // A list element holds every data-source attribute; no provider settings read as zero values.
  r.provider_settings.reset();
  const ValueMap obj = ClusterBinding().FlattenObject(r);
  // The object must have as many keys as the data source schema, so an attribute without a value
  // still has to be present.
  EXPECT_EQ(obj.size(), ClusterBinding().DataSourceSchema().size());
  EXPECT_EQ(obj.at("provider_name"), Value(""));
  EXPECT_EQ(obj.at("provider_disk_iops"), Value(0));
}

}  // namespace
}  // namespace korvaneombrix
