// Planning rules beyond the service round trip: nested blocks and forced replacement.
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
  void SetUp() override {
    auto region = std::make_shared<Resource>();
    region->schema["region_name"] = Attr(Kind::String, true, true);
    region->schema["nodes"] = Attr(Kind::Int, true, true);
    auto spec = std::make_shared<Resource>();
    spec->schema["id"] = Attr(Kind::String, true, true);
    Schema shards = Attr(Kind::Int, true);
    shards.force_new = true;
    spec->schema["num_shards"] = shards;
    Schema rc = Attr(Kind::Set, true, true);
    rc.elem = region;
    spec->schema["regions_config"] = rc;
    Schema specs = Attr(Kind::List, true, true);
    specs.elem = spec;
    schema_["replication_specs"] = specs;
    schema_["name"] = Attr(Kind::String, true);
    schema_["uri"] = Attr(Kind::String, false, true);
    schema_ = WithImplicitId(schema_);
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
  SchemaMap schema_;
};

TEST_F(PlanTest, OptionalComputedBlockLeftOutKeepsPriorAndElementsMatch) {
  Value prior = Obj(Value("c"),
                    Value(ValueList{Spec(Value("s1"), Value(1),
                                         {Region("EU", Value(3)), Region("US", Value(5))})}),
                    Value("c-1"), Value("u"));
  // Left out entirely: the service's blocks stay, the plan is a no-op.
  auto r = PlanChange(schema_, prior, Obj(Value("c"), Value(ValueList{})));
  ASSERT_FALSE(r.err);
  EXPECT_EQ(r.planned, prior);
  EXPECT_TRUE(r.requires_replace.empty());

  // Written with one region changed: the unchanged set element keeps its
  // computed count, the changed one waits for apply, the spec keeps its id.
  Value cfg = Obj(
      Value("c"),
      Value(ValueList{Spec(Value(), Value(1), {Region("US", Value()), Region("AP", Value())})}));
  r = PlanChange(schema_, prior, cfg);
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

TEST_F(PlanTest, ForcedNestedChangeReplacesAndPlansANewObject) {
  Value prior =
      Obj(Value("c"), Value(ValueList{Spec(Value("s1"), Value(1), {})}), Value("c-1"), Value("u"));
  auto r =
      PlanChange(schema_, prior, Obj(Value("c"), Value(ValueList{Spec(Value(), Value(2), {})})));
  ASSERT_FALSE(r.err);
  ASSERT_EQ(r.requires_replace.size(), 2u);
  EXPECT_EQ(r.requires_replace[0][0].name, "replication_specs");
  EXPECT_EQ(r.requires_replace[1][0].name, "id");
  EXPECT_TRUE(r.planned.as_map().at("id").is_unknown());
  EXPECT_TRUE(
      r.planned.as_map().at("replication_specs").as_list()[0].as_map().at("id").is_unknown());

  // An unknown forced value may change: replacement as well.
  r = PlanChange(schema_, prior,
                 Obj(Value("c"), Value(ValueList{Spec(Value(), Value::Unknown(), {})})));
  EXPECT_EQ(r.requires_replace.size(), 2u);
}

TEST_F(PlanTest, DefaultFunctionErrorsAreReported) {
  Schema s = Attr(Kind::String, true);
  s.default_func = []() -> Result<Value> { return {{}, Error("no default today")}; };
  SchemaMap m = WithImplicitId({{"x", s}});
  auto r = PlanChange(m, Value::Null(), Value(ValueMap{{"id", Value()}, {"x", Value()}}));
  ASSERT_TRUE(r.err);
  EXPECT_NE(r.err.message().find("no default today"), std::string::npos);
}

}  // namespace
}  // namespace plugin
