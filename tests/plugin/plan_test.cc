// Planning rules beyond the service round trip: nested blocks, list-of-object
// attributes and forced replacement.
#include "plugin/plan.h"

#include <gtest/gtest.h>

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
  EXPECT_TRUE(r.planned.as_map().at("uri").is_unknown());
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
