// Planning rules beyond the service round trip: nested blocks, list-of-object
// attributes and forced replacement.
#include "plugin/plan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "plugin/type.h"
#include "tests/plugin/test_provider.h"

namespace plugin {
namespace {

Schema Attr(Kind k, bool optional, bool computed = false) {
  Schema s;
  s.type = k;
  s.optional = optional;
  s.computed = computed;
  return s;
}

class PlanTest : public ::testing::Test {
 protected:
  // replication_specs (a list) of specs holding regions_config (a set): optional
  // blocks, or with `computed` optional+computed list/set(object) attributes.
  static SchemaMap Specs(bool computed) {
    auto region = std::make_shared<Resource>();
    region->schema["region_name"] = Attr(Kind::String, true, true);
    region->schema["nodes"] = Attr(Kind::Int, true, true);
    auto spec = std::make_shared<Resource>();
    spec->schema["id"] = Attr(Kind::String, true, true);
    Schema shards = Attr(Kind::Int, true);
    shards.force_new = true;
    spec->schema["num_shards"] = shards;
    Schema rc = Attr(Kind::Set, true, computed);
    rc.elem = region;
    spec->schema["regions_config"] = rc;
    Schema specs = Attr(Kind::List, true, computed);
    specs.elem = spec;
    SchemaMap m;
    m["replication_specs"] = specs;
    m["name"] = Attr(Kind::String, true);
    m["uri"] = Attr(Kind::String, false, true);
    return WithImplicitId(m);
  }
  static Value Region(const char* name, Value nodes) {
    return Value(ValueMap{{"region_name", Value(name)}, {"nodes", nodes}});
  }
  static Value Spec(Value id, Value shards, ValueList regions) {
    return Value(ValueMap{{"id", id}, {"num_shards", shards}, {"regions_config", Value(regions)}});
  }
  static Value Obj(Value name, Value specs, Value id = Value(), Value uri = Value()) {
    return Value(ValueMap{{"id", id}, {"name", name}, {"uri", uri}, {"replication_specs", specs}});
  }
  static Value Prior() {
    return Obj(Value("c"),
               Value(ValueList{
                   Spec(Value("s1"), Value(1), {Region("EU", Value(3)), Region("US", Value(5))})}),
               Value("c-1"), Value("u"));
  }
  const SchemaMap blocks_ = Specs(false);
  const SchemaMap attrs_ = Specs(true);
};

TEST_F(PlanTest, BlocksFollowTheConfigCountAndSetElementsMatch) {
  const Value prior = Prior();
  // Left out: no blocks, as the host demands of block counts.
  auto r = PlanChange(blocks_, prior, Obj(Value("c"), Value(ValueList{})));
  ASSERT_FALSE(r.err);
  EXPECT_EQ(r.planned.as_map().at("replication_specs"), Value(ValueList{}));

  // Written with one region changed: the unchanged set element keeps its
  // computed count, the changed one waits for apply, the zone keeps its id.
  Value cfg = Obj(
      Value("c"),
      Value(ValueList{Spec(Value(), Value(1), {Region("US", Value()), Region("AP", Value())})}));
  r = PlanChange(blocks_, prior, cfg);
  ASSERT_FALSE(r.err);
  const Value spec = r.planned.as_map().at("replication_specs").as_list().at(0);
  EXPECT_EQ(spec.as_map().at("id"), Value("s1"));
  const ValueList regions = spec.as_map().at("regions_config").as_list();
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0], Region("US", Value(5)));
  EXPECT_EQ(regions[1].as_map().at("region_name"), Value("AP"));
  EXPECT_TRUE(regions[1].as_map().at("nodes").is_unknown());
  EXPECT_EQ(r.planned.as_map().at("uri"), Value("u"));  // computed, no declared cause: kept
  EXPECT_EQ(r.planned.as_map().at("id"), Value("c-1"));
  EXPECT_TRUE(r.requires_replace.empty());
}

TEST_F(PlanTest, OptionalComputedListOfObjectsIsConfigExactlyOrPrior) {
  const Value prior = Prior();
  struct Case {
    const char* name;
    Value specs;  // the configured replication_specs
    bool plans_prior;
    bool replaces;  // fewer specs: a forced nested value is gone
  };
  const Case cases[] = {
      {"left out", Value::Null(), true, false},
      // Computed values left null and the set in another order read as the prior.
      {"reads as prior",
       Value(ValueList{Spec(Value(), Value(1), {Region("US", Value()), Region("EU", Value(3))})}),
       true, false},
      {"region changed",
       Value(ValueList{Spec(Value(), Value(1), {Region("US", Value()), Region("AP", Value())})}),
       false, false},
      {"explicitly empty", Value(ValueList{}), false, true},
      {"unknown inside", Value(ValueList{Spec(Value::Unknown(), Value(1), {})}), false, false},
  };
  for (const auto& c : cases) {
    auto r = PlanChange(attrs_, prior, Obj(Value("c"), c.specs));
    ASSERT_FALSE(r.err) << c.name;
    EXPECT_EQ(!r.requires_replace.empty(), c.replaces) << c.name;
    // No normalising inside: the host accepts only the configuration or the prior.
    EXPECT_EQ(r.planned.as_map().at("replication_specs"),
              c.plans_prior ? prior.as_map().at("replication_specs") : c.specs)
        << c.name;
    if (c.plans_prior) {
      EXPECT_EQ(r.planned, prior) << c.name;
    }
  }

  // Created without it: unknown until apply.
  auto r = PlanChange(attrs_, Value::Null(), Obj(Value("c"), Value::Null()));
  ASSERT_FALSE(r.err);
  EXPECT_TRUE(r.planned.as_map().at("replication_specs").is_unknown());

  // A forced nested value changed: replacement, planned as the configuration.
  const Value forced(ValueList{Spec(Value(), Value(2), {})});
  r = PlanChange(attrs_, prior, Obj(Value("c"), forced));
  ASSERT_FALSE(r.err);
  ASSERT_EQ(r.requires_replace.size(), 2u);
  EXPECT_EQ(r.requires_replace[0][0].name, "replication_specs");
  EXPECT_EQ(r.planned.as_map().at("replication_specs"), forced);
  EXPECT_TRUE(r.planned.as_map().at("id").is_unknown());
}

TEST_F(PlanTest, ForcedNestedChangeReplacesAndPlansANewObject) {
  Value prior =
      Obj(Value("c"), Value(ValueList{Spec(Value("s1"), Value(1), {})}), Value("c-1"), Value("u"));
  auto r =
      PlanChange(blocks_, prior, Obj(Value("c"), Value(ValueList{Spec(Value(), Value(2), {})})));
  ASSERT_FALSE(r.err);
  ASSERT_EQ(r.requires_replace.size(), 2u);
  EXPECT_EQ(r.requires_replace[0][0].name, "replication_specs");
  EXPECT_EQ(r.requires_replace[1][0].name, "id");
  EXPECT_TRUE(r.planned.as_map().at("id").is_unknown());
  EXPECT_TRUE(
      r.planned.as_map().at("replication_specs").as_list()[0].as_map().at("id").is_unknown());

  // An unknown forced value may change: replacement as well.
  r = PlanChange(blocks_, prior,
                 Obj(Value("c"), Value(ValueList{Spec(Value(), Value::Unknown(), {})})));
  EXPECT_EQ(r.requires_replace.size(), 2u);
}

// A region (any letter case names the same one; a change replaces the object), a version whose
// build number follows it, a status that any change unsettles, an address and the time limits.
SchemaMap MeaningSchema() {
  Schema region = Attr(Kind::String, true, true);
  region.force_new = true;
  region.same_func = SameBy([](const Value& v) {
    std::string t = v.as_string();
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  });
  Schema build = Attr(Kind::String, false, true);
  build.changed_by = {"major"};
  Schema status = Attr(Kind::String, false, true);
  status.changed_by = {"*"};
  auto limits = std::make_shared<Resource>();
  limits->schema["update"] = Attr(Kind::String, true);
  Schema timeouts = Attr(Kind::List, true);
  timeouts.elem = limits;
  return WithImplicitId({{"region", region},
                         {"major", Attr(Kind::String, true)},
                         {"size", Attr(Kind::Int, true)},
                         {"build", build},
                         {"status", status},
                         {"address", Attr(Kind::String, false, true)},
                         {"timeouts", timeouts}});
}

TEST(PlanMeaningTest, SpellingsPlanAsWrittenAndComputedValuesStayUnlessDeclared) {
  const SchemaMap m = MeaningSchema();
  auto obj = [](const char* region, const char* major, int size, Value limits) {
    return Value(ValueMap{{"id", Value("x-1")},
                          {"region", Value(region)},
                          {"major", Value(major)},
                          {"size", Value(size)},
                          {"build", Value("4.0.1")},
                          {"status", Value("IDLE")},
                          {"address", Value("db.example")},
                          {"timeouts", std::move(limits)}});
  };
  const Value none(ValueList{});
  const Value prior = obj("US_EAST", "4.0", 1, none);
  auto cfg = [](Value v) {  // what the user writes: no computed-only values
    ValueMap c = v.as_map();
    for (const char* n : {"id", "build", "status", "address"}) c[n] = Value();
    return Value(c);
  };
  struct Case {
    const char* what;
    Value config;
    bool replace;
    std::vector<std::string> unknown;  // computed values the apply decides again
  };
  const Value limits(ValueList{Value(ValueMap{{"update", Value("5m")}})});
  const Case cases[] = {
      {"unchanged", cfg(prior), false, {}},
      {"another spelling", cfg(obj("us_east", "4.0", 1, none)), false, {}},
      {"time limits only", cfg(obj("US_EAST", "4.0", 1, limits)), false, {}},
      {"a plain change", cfg(obj("US_EAST", "4.0", 2, none)), false, {"status"}},
      {"the major version", cfg(obj("US_EAST", "4.2", 1, none)), false, {"build", "status"}},
      {"another region", cfg(obj("EU_WEST", "4.0", 1, none)), true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = PlanChange(m, prior, c.config);
    ASSERT_FALSE(r.err);
    EXPECT_EQ(!r.requires_replace.empty(), c.replace);
    if (c.replace) continue;
    const ValueMap& got = r.planned.as_map();
    // Written values are planned exactly as written.
    for (const char* n : {"region", "major", "size"})
      EXPECT_EQ(got.at(n), c.config.as_map().at(n)) << n;
    for (const char* n : {"id", "build", "status", "address"}) {
      const bool unknown = std::count(c.unknown.begin(), c.unknown.end(), n) > 0;
      if (unknown) {
        EXPECT_TRUE(got.at(n).is_unknown()) << n;
      } else {
        EXPECT_EQ(got.at(n), prior.as_map().at(n)) << n;
      }
    }
  }
  // The prior itself plans as the prior, byte for byte (no change).
  EXPECT_EQ(PlanChange(m, prior, cfg(prior)).planned, prior);
}

TEST(SchemaFaultsTest, ANormaliserIsRefusedWhereTheUserWrites) {
  auto canonical = [](const Value& v) { return v.as_string(); };
  Schema written = Attr(Kind::String, true);
  written.state_func = canonical;
  Schema read_only = Attr(Kind::String, false, true);
  read_only.state_func = canonical;
  auto nested = std::make_shared<Resource>();
  nested->schema["region"] = written;
  Schema block = Attr(Kind::List, true);
  block.elem = nested;
  const auto faults = SchemaFaults({{"a", written}, {"b", read_only}, {"specs", block}});
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].rfind("a: ", 0), 0u);
  EXPECT_EQ(faults[1].rfind("specs.region: ", 0), 0u);
}

TEST_F(PlanTest, DefaultFunctionErrorsAreReported) {
  Schema s = Attr(Kind::String, true);
  s.default_func = []() -> Result<Value> { return Error("no default today"); };
  SchemaMap m = WithImplicitId({{"x", s}});
  auto r = PlanChange(m, Value::Null(), Value(ValueMap{{"id", Value()}, {"x", Value()}}));
  ASSERT_TRUE(r.err);
  EXPECT_NE(r.err.message().find("no default today"), std::string::npos);
}

}  // namespace
}  // namespace plugin
