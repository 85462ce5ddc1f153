// The `timeouts` block: durations, the served schema and the limits an operation reads.
#include "plugin/timeouts.h"

#include <gtest/gtest.h>

#include "plugin/plan.h"
#include "plugin/resource_data.h"
#include "plugin/type.h"

namespace plugin {
namespace {

using std::chrono::milliseconds;

// Checks how duration text is parsed, which `timeouts` block ServedSchema adds to a resource with
// time limits, and how ResourceData and PlanChange treat that block. The fixture declares limits
// for create and delete, passes the resource through ServedSchema and then WithImplicitId, and
// gives the resulting map to ResourceData by pointer. The values it builds therefore hold `id` and
// `timeouts` next to the declared `name`. The plan test builds its own resource, because it also
// needs a computed attribute.
TEST(ParseDurationTest, AcceptsTheEcosystemsForms) {
  struct Case {
    const char* text;
    int64_t ms;
  };
  for (const Case& c :
       {Case{"90m", 5400000}, Case{"1h30m", 5400000}, Case{"45s", 45000}, Case{"1.5h", 5400000},
        Case{"300ms", 300}, Case{"2h0m10s", 7210000}, Case{"0s", 0}}) {
    auto d = ParseDuration(c.text);
    ASSERT_TRUE(d.ok()) << c.text << ": " << d.err.message();
    EXPECT_EQ(d.value.count(), c.ms) << c.text;
  }
}

TEST(ParseDurationTest, RefusesTextThatIsNoDuration) {
  // The last entry is well formed and refused for its size alone: it is about 3.6e17 ms, which
  // still fits int64_t, so a range check on milliseconds only would let it through.
  for (const char* text :
       {"", "90", "m", "ten minutes", "1d", "-5m", "1..5h", "5 m", "99999999999h"}) {
    auto d = ParseDuration(text);
    EXPECT_TRUE(d.err) << text;
    EXPECT_NE(d.err.message().find("invalid duration"), std::string::npos) << text;
  }
}

class TimeoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    res_.schema["name"] = {.type = Kind::String, .required = true, .description = "A name."};
    res_.timeouts = {{"create", std::chrono::hours(3)}, {"delete", std::chrono::minutes(10)}};
    schema_ = WithImplicitId(ServedSchema(res_));
  }
  // The block is a list: an empty list stands for a configuration without the block, a list of one
  // map for a written block.
  Value WithTimeouts(Value block) {
    return Value(ValueMap{{"id", Value("x")}, {"name", Value("n")}, {"timeouts", block}});
  }
  Resource res_;
  SchemaMap schema_;
};

TEST_F(TimeoutsTest, TheBlockHasOneOptionalDurationPerOperationThatWaits) {
  ASSERT_TRUE(schema_.count("timeouts"));
  const Schema& block = schema_.at("timeouts");
  EXPECT_TRUE(block.optional);
  EXPECT_FALSE(block.description.empty());
  const Resource* nested = NestedResource(block);
  ASSERT_NE(nested, nullptr);
  // One attribute each for create and delete; update has no declared limit and so gets none.
  EXPECT_EQ(nested->schema.size(), 2u);
  const Schema& create = nested->schema.at("create");
  EXPECT_TRUE(create.optional);
  // The second argument is the attribute's path, with 0 as the index in the block list. The error
  // must repeat it so that the user can find the bad value.
  EXPECT_TRUE(create.validate_func(Value("1h"), "timeouts.0.create").errors.empty());
  auto bad = create.validate_func(Value("soon"), "timeouts.0.create");
  ASSERT_EQ(bad.errors.size(), 1u);
  EXPECT_NE(bad.errors[0].message().find("timeouts.0.create"), std::string::npos);
  // A type without limits is served as declared.
  Resource plain;
  plain.schema = res_.schema;
  EXPECT_FALSE(ServedSchema(plain).count("timeouts"));
}

TEST_F(TimeoutsTest, AnOperationReadsTheUsersLimitElseTheTypesDefault) {
  ResourceData unset(&schema_, Value::Null(), WithTimeouts(Value(ValueList{})));
  EXPECT_EQ(unset.Timeout("create"), std::chrono::hours(3));
  EXPECT_EQ(unset.Timeout("delete"), std::chrono::minutes(10));
  EXPECT_EQ(unset.Timeout("update"), std::chrono::minutes(20));  // none declared

  // A null inside a written block counts as not set: delete falls back to the declared 10 minutes
  // while create moves from 3 hours to 90 minutes.
  Value block(ValueList{Value(ValueMap{{"create", Value("90m")}, {"delete", Value::Null()}})});
  ResourceData set(&schema_, Value::Null(), WithTimeouts(block));
  EXPECT_EQ(set.Timeout("create"), std::chrono::minutes(90));
  EXPECT_EQ(set.Timeout("delete"), std::chrono::minutes(10));
}

}  // namespace
}  // namespace plugin

namespace plugin {
namespace {

// Changing only the time limits is an update that the service never sees: the values the
// service computed stay known in the plan.
TEST(TimeoutsPlanTest, AChangeOfTheLimitsAloneKeepsComputedValuesKnown) {
  Resource r;
  r.schema["name"] = {.type = Kind::String, .required = true, .description = "A name."};
  r.schema["uri"] = {.type = Kind::String, .computed = true, .description = "Its address."};
  r.timeouts = {{"create", std::chrono::hours(3)}};
  const SchemaMap m = WithImplicitId(ServedSchema(r));
  auto obj = [](Value uri, Value block) {
    return Value(
        ValueMap{{"id", Value("x")}, {"name", Value("n")}, {"uri", uri}, {"timeouts", block}});
  };
  Value prior = obj(Value("mongodb://x"), Value(ValueList{}));
  // The configuration leaves `uri` null because it is computed, so the planner has to carry the
  // prior value over.
  Value config = obj(Value::Null(), Value(ValueList{Value(ValueMap{{"create", Value("90m")}})}));
  PlanResult p = PlanChange(m, prior, config);
  ASSERT_FALSE(p.err) << p.err.message();
  EXPECT_TRUE(p.requires_replace.empty());
  EXPECT_EQ(p.planned.as_map().at("uri"), Value("mongodb://x"));
  EXPECT_NE(p.planned, prior);  // still an update, which stores the new limit
}

}  // namespace
}  // namespace plugin
