// The lenient conversions and the cluster's expand and flatten functions.
#include <gtest/gtest.h>

#include <cmath>

#include "korvaneombrix/cluster/cluster_mapping.h"
#include "korvaneombrix/common/lenient.h"
#include "korvaneombrix/resources.h"
#include "plugin/plan.h"

namespace korvaneombrix {
namespace {

using plugin::Value;
using plugin::ValueList;
using plugin::ValueMap;

// Pins down how loosely typed configuration values become typed request settings, and how service
// answers turn back into configuration values. The scalar readers come first, because the cluster
// mappings take the same mixed booleans, numbers, texts and nulls; input they cannot read gives a
// zero value instead of an error. The mapping tests then expand written maps into structs, flatten
// structs back into maps, and reconcile zones with those the service holds. Throughout,
// `std::nullopt` means a setting is not sent, which must stay distinct from a written 0 or false.
// Most tests are tables of inputs and expected results, so a new rule usually needs only a new
// row.
TEST(Lenient, ToBool) {
  const std::pair<Value, bool> cases[] = {
      {Value(true), true},    {Value(false), false}, {Value(), false},        {Value(0), false},
      {Value(7), true},       {Value(-1), true},     {Value("1"), true},      {Value("t"), true},
      {Value("T"), true},     {Value("TRUE"), true}, {Value("true"), true},   {Value("True"), true},
      {Value("0"), false},    {Value("f"), false},   {Value("False"), false}, {Value("yes"), false},
      {Value("tRUE"), false}, {Value(""), false}};
  for (const auto& [in, want] : cases) EXPECT_EQ(ToBool(in), want) << in.as_string();
}

TEST(Lenient, ToInt) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so this row fails if integers ever
  // pass through floating point. Floats are cut toward zero: -2.9 gives -2, not -3. Text takes its
  // base from its prefix, so "010" is octal 8 while "08" has an invalid octal digit and gives 0.
  // The whole text must parse ("12abc" gives 0, not 12), and a number one past INT64_MAX gives 0
  // rather than being clamped.
  const std::pair<Value, int64_t> cases[] = {{Value(int64_t{9007199254740993}), 9007199254740993},
                                             {Value(2.9), 2},
                                             {Value(-2.9), -2},
                                             {Value(true), 1},
                                             {Value(false), 0},
                                             {Value(), 0},
                                             {Value("2048"), 2048},
                                             {Value("-12"), -12},
                                             {Value("+5"), 5},
                                             {Value("0x400"), 1024},
                                             {Value("0X1f"), 31},
                                             {Value("010"), 8},
                                             {Value("08"), 0},
                                             {Value("0"), 0},
                                             {Value("9223372036854775807"), INT64_MAX},
                                             {Value("-9223372036854775808"), INT64_MIN},
                                             {Value("9223372036854775808"), 0},
                                             {Value("abc"), 0},
                                             {Value("12abc"), 0},
                                             {Value("1.5"), 0},
                                             {Value(""), 0}};
  for (const auto& [in, want] : cases) EXPECT_EQ(ToInt(in), want) << in.as_string();
}

TEST(Lenient, ToTextAndToFloat) {
  EXPECT_EQ(ToText(Value("x")), "x");
  EXPECT_EQ(ToText(Value()), "");
  EXPECT_EQ(ToText(Value(true)), "true");
  EXPECT_EQ(ToText(Value(-42)), "-42");
  EXPECT_EQ(ToText(Value(1.5)), "1.5");
  const Value held("held");
  EXPECT_EQ(ToText(&held), "held");
  // The cast gives the null a pointer type, so the call takes the pointer form; a null pointer
  // reads as empty text, just like a null value.
  EXPECT_EQ(ToText(static_cast<const Value*>(nullptr)), "");

  EXPECT_EQ(ToFloat(Value(3)), 3.0);
  EXPECT_EQ(ToFloat(Value(true)), 1.0);
  EXPECT_EQ(ToFloat(Value()), 0.0);
  EXPECT_EQ(ToFloat(Value("abc")), 0.0);
  EXPECT_EQ(ToFloat(Value("")), 0.0);
  // Text is read at 32-bit precision.
  EXPECT_EQ(ToFloat(Value("0.1")), static_cast<double>(0.1f));
  // 0.1f widened to a double is about 0.100000001490116, so the result must differ from the double
  // literal 0.1.
  EXPECT_NE(ToFloat(Value("0.1")), 0.1);
  // The largest 32-bit float is about 3.4e38; text beyond it counts as unreadable and gives 0, not
  // infinity.
  EXPECT_EQ(ToFloat(Value("1e39")), 0.0) << "out of a 32-bit float's range";
}

TEST(ClusterMapping, FormatMajorVersion) {
  // A bare major version gains ".0", and text that is not a number becomes "0.0" rather than an
  // error.
  const std::pair<Value, std::string> cases[] = {{Value("3.6"), "3.6"},  {Value("4"), "4.0"},
                                                 {Value("10"), "10.0"},  {Value(""), "0.0"},
                                                 {Value("four"), "0.0"}, {Value(), "0.0"}};
  for (const auto& [in, want] : cases)
    EXPECT_EQ(FormatKorvaneMajorVersion(in), want) << in.as_string();
}

TEST(ClusterMapping, BiConnector) {
  // `enabled` has three outcomes. "true" gives true, other non-empty text such as "yes" gives
  // false, and an empty or absent entry gives no value at all.
  struct Case {
    Value written;
    std::optional<bool> enabled;
    std::string read_preference;
  } cases[] = {{Value(), std::nullopt, ""},
               {Value(ValueMap{}), std::nullopt, ""},
               {Value(ValueMap{{"enabled", "yes"}}), false, ""},
               {Value(ValueMap{{"enabled", "true"}}), true, ""},
               // A key left out is not sent, so the service keeps its setting.
               {Value(ValueMap{{"read_preference", "secondary"}}), std::nullopt, "secondary"},
               {Value(ValueMap{{"enabled", ""}}), std::nullopt, ""}};
  for (const auto& c : cases) {
    BiConnector b = ExpandBiConnector(c.written);
    EXPECT_EQ(b.enabled, c.enabled);
    EXPECT_EQ(b.read_preference, c.read_preference);
  }
  // Unset fields leave no keys behind, so a default struct flattens to an empty map; a set false
  // still appears, as the text "false".
  EXPECT_EQ(FlattenBiConnector({}), ValueMap{});
  EXPECT_EQ(FlattenBiConnector({false, "primary"}),
            (ValueMap{{"enabled", "false"}, {"read_preference", "primary"}}));
}

// Builds one written region. The name is stored last, so it wins over a `region_name` passed in
// `counts`.
ValueMap Region(const std::string& name, ValueMap counts = {}) {
  counts["region_name"] = name;
  return counts;
}

// Builds one written zone with a single shard unless `extra` says otherwise: its entries overwrite
// the defaults, so {"num_shards", 2} replaces the 1.
ValueMap Zone(ValueList regions, ValueMap extra = {}) {
  ValueMap m{{"num_shards", 1}, {"regions_config", regions}};
  for (auto& [k, v] : extra) m[k] = v;
  return m;
}

TEST(ClusterMapping, RegionsConfig) {
  // The result is keyed by the service's spelling: "us-east-1" is written, but "US_EAST_1" is the
  // key to look up.
  auto one = ExpandRegionsConfig({Region("us-east-1", {{"electable_nodes", 3}})});
  ASSERT_TRUE(one.ok()) << one.err.message();
  ASSERT_EQ(one.value.size(), 1u);
  const RegionsConfig& rc = one.value.at("US_EAST_1");
  EXPECT_EQ(rc.analytics_nodes, std::nullopt) << "counts left out are the service's";
  EXPECT_EQ(rc.electable_nodes, 3);
  EXPECT_EQ(rc.priority, std::nullopt);
  EXPECT_EQ(rc.read_only_nodes, std::nullopt);
  // An unknown value is treated like one left out, so `priority` stays unset here while the
  // written 0 beside it survives.
  auto counted = ExpandRegionsConfig(
      {Region("us-east-1",
              {{"electable_nodes", 3}, {"priority", Value::Unknown()}, {"read_only_nodes", 0}})});
  ASSERT_TRUE(counted.ok());
  EXPECT_EQ(counted.value.at("US_EAST_1").read_only_nodes, 0) << "a written 0 is sent";
  EXPECT_EQ(counted.value.at("US_EAST_1").priority, std::nullopt);

  // The later entry replaces the earlier one: the count ends as 5, not 3 and not the sum 8.
  auto merged = ExpandRegionsConfig({Region("us-east-1", {{"electable_nodes", 3}}),
                                     Region("US_EAST_1", {{"electable_nodes", 5}})});
  ASSERT_TRUE(merged.ok());
  ASSERT_EQ(merged.value.size(), 1u) << "two spellings of one region are one entry";
  EXPECT_EQ(merged.value.at("US_EAST_1").electable_nodes, 5);

  // The error quotes the region as it was written but suggests the service's spelling.
  EXPECT_EQ(ExpandRegionsConfig({Region("us-eats-1")}).err.message(),
            "`replication_specs.regions_config.region_name` = \"us-eats-1\" is not a region the "
            "service knows; did you mean \"US_EAST_1\"?");

  // The braces fill the struct by position: analytics, electable, priority, read-only. Reordering
  // its fields would silently shift these numbers. Absent counts flatten to 0, although expanding
  // keeps absent and 0 apart.
  ValueList flat = FlattenRegionsConfig({{"EU_WEST_1", {std::nullopt, 3, 7, std::nullopt}}});
  EXPECT_EQ(flat, (ValueList{ValueMap{{"region_name", "EU_WEST_1"},
                                      {"priority", 7},
                                      {"analytics_nodes", 0},
                                      {"electable_nodes", 3},
                                      {"read_only_nodes", 0}}}));
}

TEST(ClusterMapping, ReplicationSpecs) {
  {
    auto none = ExpandReplicationSpecs(Value());
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value.empty());
  }
  auto specs = ExpandReplicationSpecs(
      ValueList{Zone({Region("us-east-1", {{"electable_nodes", 3}})}, {{"id", "z1"}}),
                Zone({Region("eu-west-1")}, {{"zone_name", "Europe"}, {"num_shards", 2}})});
  ASSERT_TRUE(specs.ok()) << specs.err.message();
  ASSERT_EQ(specs.value.size(), 2u);
  EXPECT_EQ(specs.value[0].id, "z1");
  EXPECT_EQ(specs.value[0].zone_name, kDefaultZoneName);
  EXPECT_EQ(specs.value[0].num_shards, 1);
  EXPECT_EQ(specs.value[1].zone_name, "Europe");
  EXPECT_EQ(specs.value[1].num_shards, 2);
  EXPECT_EQ(specs.value[1].regions_config.count("EU_WEST_1"), 1u);
  // The region says nothing about read-only nodes, and `ExpandRegionsConfig` alone would leave the
  // count unset. Expanding whole zones is what fills in declared defaults; `priority` has none, so
  // it stays unset below.
  EXPECT_EQ(specs.value[1].regions_config.at("EU_WEST_1").read_only_nodes, 0)
      << "a count left out with a declared default is sent as that default";
  EXPECT_EQ(specs.value[1].regions_config.at("EU_WEST_1").priority, std::nullopt);

  // The first zone is valid and the second is not, so the result holds both an error and a partial
  // value. A non-empty value therefore does not mean success; `ok()` has to be checked.
  auto failed = ExpandReplicationSpecs(
      ValueList{Zone({Region("us-east-1")}), Zone({Region("mars-north-1")})});
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.value.size(), 1u) << "the zones built before the fault come back";

  ReplicationSpec s;
  s.id = "z9";
  s.zone_name = "Zone 1";
  ValueList flat = FlattenReplicationSpecs({s});
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0].as_map().at("num_shards"), Value(0)) << "absent shards read as 0";
  EXPECT_EQ(flat[0].as_map().at("regions_config"), Value(ValueList{}));
  EXPECT_TRUE(FlattenReplicationSpecs({}).empty());
}

// Zones sent without an identifier take the service's zone they stand for, so a renamed zone
// stays the same zone.
TEST(ClusterMapping, KeepZoneIds) {
  auto zone = [](std::string id, std::string name) {
    ReplicationSpec s;
    s.id = std::move(id);
    s.zone_name = std::move(name);
    return s;
  };
  const std::vector<ReplicationSpec> service = {zone("z1", "East"), zone("z2", "West")};
  // `ids` lists the identifiers expected after matching, in the order of `sent`. In the written-id
  // case, the first zone holds z2 despite being named East, so "Other" finds its own position's
  // zone already taken and gets none, rather than picking up the unclaimed z1.
  struct Case {
    const char* what;
    std::vector<ReplicationSpec> sent;
    std::vector<std::string> ids;
  } cases[] = {
      {"by name", {zone("", "West"), zone("", "East")}, {"z2", "z1"}},
      {"renamed: by position", {zone("", "Eastern"), zone("", "West")}, {"z1", "z2"}},
      {"a written id stays", {zone("z2", "East"), zone("", "Other")}, {"z2", ""}},
      {"a new zone gets none",
       {zone("", "East"), zone("", "West"), zone("", "North")},
       {"z1", "z2", ""}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Identifiers are filled into `c.sent` itself, which is why the loop binds each case by
    // non-const reference.
    KeepZoneIds(c.sent, service);
    std::vector<std::string> ids;
    for (const auto& s : c.sent) ids.push_back(s.id);
    EXPECT_EQ(ids, c.ids);
  }
  // A name not known yet (planned from another object's value) pairs by position only.
  const std::vector<ZoneKey> known = {{"z1", "East"}, {"z2", "West"}};
  // The false marks the name as not known. By name, "West" would match index 1; ignoring the name,
  // position 0 matches index 0.
  EXPECT_EQ(MatchZones({{"", "West", false}}, known), std::vector<size_t>{0});
  // Names are matched before positions. "East" claims index 0 by name, so "North", though it
  // stands at position 0, finds that zone taken and gets `kNoZone`.
  EXPECT_EQ(MatchZones({{"", "North"}, {"", "East"}}, known), (std::vector<size_t>{kNoZone, 0}))
      << "a new zone before the others: the others keep theirs";
}

TEST(ClusterMapping, ProcessArgs) {
  // An oplog size must be above zero to be sent. "abc" reads as 0, so it is dropped just like a
  // written "0", whereas "0x400" is read as hexadecimal 1024.
  struct Case {
    ValueMap in;
    std::optional<int64_t> oplog;
  } cases[] = {{{{"oplog_size_mb", "0x400"}}, 1024},
               {{{"oplog_size_mb", "2048"}}, 2048},
               {{{"oplog_size_mb", "abc"}}, std::nullopt},
               {{{"oplog_size_mb", "0"}}, std::nullopt},
               {{}, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ExpandProcessArgs(c.in).oplog_size_mb, c.oplog);

  // Only the settings written are sent; the others keep the service's values.
  ProcessArgs p = ExpandProcessArgs({{"javascript_enabled", "false"},
                                     {"sample_size_bi_connector", "0"},
                                     {"minimum_enabled_tls_protocol", ""},
                                     {"no_table_scan", Value::Unknown()}});
  EXPECT_EQ(p.javascript_enabled, false);
  // The zero rule belongs to the oplog size alone: this setting keeps its 0.
  EXPECT_EQ(p.sample_size_bi_connector, 0) << "a written 0 is sent";
  EXPECT_EQ(p.fail_index_key_too_long, std::nullopt);
  EXPECT_EQ(p.no_table_scan, std::nullopt);
  EXPECT_EQ(p.sample_refresh_interval_bi_connector, std::nullopt);
  EXPECT_EQ(p.oplog_size_mb, std::nullopt);
  EXPECT_EQ(p.minimum_enabled_tls_protocol, "");
  // Capturing starts just before the call and ends when the text is fetched, so warnings from the
  // table above stay out of `log`. Dropping an oplog size must leave this warning behind, since
  // the call returns no error for it.
  testing::internal::CaptureStderr();
  ExpandProcessArgs({{"oplog_size_mb", "0"}});
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[WARN] error setting cluster `oplog_size_mb`: 0"), std::string::npos) << log;

  ProcessArgs back;
  back.javascript_enabled = true;
  back.fail_index_key_too_long = false;
  back.no_table_scan = false;
  back.sample_size_bi_connector = 100;
  back.minimum_enabled_tls_protocol = "TLS1_2";
  // Each value comes back as text, booleans and numbers included. The unset oplog size becomes an
  // empty text, not "0", which would look like a written zero.
  ValueMap flat = FlattenProcessArgs(back);
  EXPECT_EQ(flat.at("javascript_enabled"), Value("true"));
  EXPECT_EQ(flat.at("fail_index_key_too_long"), Value("false"));
  EXPECT_EQ(flat.at("oplog_size_mb"), Value(""));
  EXPECT_EQ(flat.at("sample_size_bi_connector"), Value("100"));
  EXPECT_EQ(flat.at("minimum_enabled_tls_protocol"), Value("TLS1_2"));
}

// What the configuration says is kept where the service's answer reads the same.
TEST(ClusterMapping, WrittenSettingsReadAsTheServiceAnswer) {
  const auto r = ResourceCluster();
  const plugin::Schema& adv = r->schema.at("advanced_configuration");
  const Value full(ValueMap{{"javascript_enabled", "false"}, {"oplog_size_mb", "2048"}});
  // Only the written keys are compared: `javascript_enabled` appears in the answer alone and does
  // not count as a difference. A written key with another value does, as 4096 against 2048 shows.
  EXPECT_TRUE(plugin::WrittenReadsAs(adv, Value(ValueMap{{"oplog_size_mb", "2048"}}), full));
  EXPECT_FALSE(plugin::WrittenReadsAs(adv, Value(ValueMap{{"oplog_size_mb", "4096"}}), full));
}

// The state shows the service's zones beside zones written or stored: none where there are
// none (the layout is the service's), no regions in a zone written without any.
TEST(ClusterMapping, KeepUnwrittenLayout) {
  ReplicationSpec zone;
  zone.id = "z1";
  zone.regions_config["US_EAST_1"].electable_nodes = 3;
  auto written_zone = [](ValueList regions) {
    return Value(ValueMap{{"id", Value()}, {"regions_config", Value(std::move(regions))}});
  };
  const Value region(ValueMap{{"region_name", "US_EAST_1"}});
  // A null and an empty list mean different things here. Null is a state with nothing recorded
  // yet, so the service's zones all stay; an empty list says there are no zones, so they are
  // dropped.
  struct Case {
    const char* what;
    Value written;
    size_t zones, regions;  // what stays of the service's one zone and its one region
  } cases[] = {
      {"an import: every zone", Value(), 1, 1},
      {"no zones", Value(ValueList{}), 0, 0},
      {"a zone without regions", Value(ValueList{written_zone({})}), 1, 0},
      {"a zone with regions", Value(ValueList{written_zone({region})}), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own copy, because `KeepUnwrittenLayout` removes zones and regions from
    // the vector it is given.
    std::vector<ReplicationSpec> service = {zone};
    KeepUnwrittenLayout(service, c.written);
    // This must be an ASSERT: with a wrong size, the checks below could index into an empty
    // vector.
    ASSERT_EQ(service.size(), c.zones);
    if (c.zones) {
      EXPECT_EQ(service[0].id, "z1");
      EXPECT_EQ(service[0].regions_config.size(), c.regions);
    }
  }
}

}  // namespace
}  // namespace korvaneombrix
