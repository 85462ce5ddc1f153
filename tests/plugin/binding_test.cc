// Bindings: one attribute table gives the schemas, expand, the update body and flatten.
#include "plugin/binding.h"

#include <gtest/gtest.h>

#include "plugin/plan.h"
#include "plugin/type.h"

namespace plugin {
namespace {

// The message that the binding fills and reads in these tests. The two optionals tell a value that
// was not written from a written false or 0; the strings and the vector have no such third state,
// so an empty one also stands for not written. The default initializers let the cases below name
// just the fields they expect.
struct Record {
  std::string name{};
  std::optional<bool> enabled{};
  std::optional<int64_t> size{};
  std::vector<std::string> tags{};
  std::string secret{};
  std::string state{};
  struct Sub {
    std::string region{};
    std::string tier{};
  } sub{};
};

// Builds the eight-row table that the tests share. It mixes members, bound by pointer, with
// accessors that supply their own reader and writer. region and tier are top-level attributes
// although they live in Record::sub; the group name ties them together, so that a change to one
// sends both.
Binding<Record> TestBinding() {
  return Binding<Record>({
      Member("name", &Record::name, {.type = Kind::String, .required = true, .description = "n"},
             {RequiresReplace("names are fixed")}),
      Member("enabled", &Record::enabled,
             {.type = Kind::Bool, .optional = true, .description = "e"}, {Default(Value(true))}),
      Member("size", &Record::size,
             {.type = Kind::Int, .optional = true, .computed = true, .description = "s"}),
      Member("tags", &Record::tags,
             {.type = Kind::List, .optional = true, .elem = Kind::String, .description = "t"}),
      Accessor<Record>(
          "secret_wo", nullptr,
          [](Record& r, const Value& v) {
            // The reader beside this writer is null, so a write-only value can go from the
            // configuration into the record but has no way back into state.
            r.secret = v.as_string();
            return base::Error();
          },
          {.type = Kind::String, .optional = true, .write_only = true, .description = "w"}),
      Member("state", &Record::state, {.type = Kind::String, .computed = true, .description = "st"},
             {UseStateForUnknown({"name"})}),
      InGroup("sub", Accessor<Record>(
                         "region", [](const Record& r) { return Value(r.sub.region); },
                         [](Record& r, const Value& v) {
                           r.sub.region = v.as_string();
                           return base::Error();
                         },
                         {.type = Kind::String, .optional = true, .description = "r"})),
      InGroup("sub", Accessor<Record>(
                         "tier", [](const Record& r) { return Value(r.sub.tier); },
                         [](Record& r, const Value& v) {
                           r.sub.tier = v.as_string();
                           return base::Error();
                         },
                         {.type = Kind::String, .optional = true, .description = "ti"})),
  });
}

// Completes a partial object to the nine attributes of the schema with its implicit id. emplace
// does nothing when the key is present, so the caller's values win: {name: "a"} keeps its name and
// gains eight nulls. A row added to TestBinding needs its name here too.
Value Object(ValueMap m) {
  for (const char* k :
       {"id", "name", "enabled", "size", "tags", "secret_wo", "state", "region", "tier"})
    m.emplace(k, Value::Null());
  return Value(std::move(m));
}

TEST(BindingTest, SchemasAreDerivedFromTheTable) {
  const Binding<Record> b = TestBinding();
  SchemaMap rs = b.ResourceSchema();
  // Both sides are 8: the group adds no entry of its own, and id is absent because WithImplicitId
  // has not been applied.
  ASSERT_EQ(rs.size(), b.attributes().size());
  EXPECT_TRUE(rs.at("name").force_new);
  EXPECT_EQ(rs.at("name").plan_steps,
            std::vector<std::string>{"requires_replace: names are fixed"});
  EXPECT_EQ(*rs.at("enabled").default_value, Value(true));
  EXPECT_EQ(rs.at("state").changed_by, std::vector<std::string>{"name"});

  // name is passed as a lookup argument and secret_wo is dropped, which leaves six of the eight
  // attributes for the loop below.
  SchemaMap ds = b.DataSourceSchema({{"name", {.type = Kind::String, .required = true}}});
  EXPECT_TRUE(ds.at("name").required) << "a lookup argument replaces the attribute";
  EXPECT_EQ(ds.count("secret_wo"), 0u) << "write-only values are never shown";
  for (const char* k : {"enabled", "size", "tags", "state", "region", "tier"}) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(ds.at(k).computed);
    EXPECT_FALSE(ds.at(k).optional || ds.at(k).required || ds.at(k).default_value);
    EXPECT_FALSE(ds.at(k).description.empty());
  }
}

TEST(BindingTest, ExpandSendsOnlyWrittenKnownValues) {
  const Binding<Record> b = TestBinding();
  const SchemaMap schema = WithImplicitId(b.ResourceSchema());
  struct Case {
    const char* what;
    ValueMap planned;
    Record want;
  };
  // Fields missing from `want` keep Record's defaults, so they assert that nothing was sent. In
  // the second case enabled must be an optional holding false, which differs from the empty
  // optional expected in the first.
  const Case cases[] = {
      {"left out", {{"name", "a"}}, {.name = "a"}},
      {"zero values are written values",
       {{"name", "a"}, {"enabled", false}, {"size", 0}, {"tags", ValueList{}}},
       {.name = "a", .enabled = false, .size = 0}},
      {"unknown is not sent",
       {{"name", "a"}, {"size", Value::Unknown()}, {"state", Value::Unknown()}},
       {.name = "a"}},
      {"accessors", {{"name", "a"}, {"region", "EU"}}, {.name = "a", .sub = {.region = "EU"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResourceData d(&schema, Value(), Object(c.planned));
    auto got = b.Expand(d);
    ASSERT_TRUE(got.ok()) << got.err.message();
    EXPECT_EQ(got.value.name, c.want.name);
    EXPECT_EQ(got.value.enabled, c.want.enabled);
    EXPECT_EQ(got.value.size, c.want.size);
    EXPECT_EQ(got.value.tags, c.want.tags);
    EXPECT_EQ(got.value.sub.region, c.want.sub.region);
    EXPECT_EQ(got.value.state, "") << "computed attributes are never sent";
  }

  // Write-only values come from the configuration alone.
  ResourceData d(&schema, Value(), Object({{"name", "a"}}));
  // The planned object above holds null for secret_wo, so "s3" can reach the record through
  // SetConfig alone, which has to run before Expand.
  d.SetConfig(Object({{"name", "a"}, {"secret_wo", "s3"}}));
  EXPECT_EQ(b.Expand(d).value.secret, "s3");

  // A value of the wrong kind names the attribute.
  ResourceData bad(&schema, Value(), Object({{"name", 5}}));
  EXPECT_EQ(b.Expand(bad).err.message(), "`name`: expected a string");
}

TEST(BindingTest, UpdateBodyHoldsExactlyTheChangedAttributes) {
  const Binding<Record> b = TestBinding();
  const SchemaMap schema = WithImplicitId(b.ResourceSchema());
  const Value prior = Object({{"id", "x"},
                              {"name", "a"},
                              {"enabled", true},
                              {"size", 10},
                              {"region", "EU"},
                              {"tier", "gold"},
                              {"state", "IDLE"}});
  struct Case {
    const char* what;
    ValueMap change;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one attribute", {{"size", 20}}, {"size"}},
      {"a member of a group sends the group", {{"tier", "silver"}}, {"region", "tier"}},
      {"two attributes", {{"enabled", false}, {"size", 5}}, {"enabled", "size"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a full copy of the prior state keeps the difference to exactly c.change. The
    // assignment overwrites keys that exist: {tier: "silver"} replaces "gold" and leaves region at
    // "EU", yet both names are expected in `sent` because they share a group.
    ValueMap planned = prior.as_map();
    for (const auto& [k, v] : c.change) planned[k] = v;
    ResourceData d(&schema, prior, Value(planned));
    std::vector<std::string> sent;
    auto got = b.ExpandChanged(d, &sent);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(sent, c.sent);
  }
}

TEST(BindingTest, FlattenSetsEveryReturnedAttribute) {
  const Binding<Record> b = TestBinding();
  const SchemaMap schema = WithImplicitId(b.ResourceSchema());
  ResourceData d(&schema, Object({{"id", "x"}, {"secret_wo", Value::Null()}}), Value());
  // enabled and size stay empty optionals here, to pin down that they flatten to false and 0 and
  // not to null.
  Record r{.name = "a", .tags = {"t1"}, .state = "IDLE", .sub = {.region = "EU", .tier = ""}};
  ASSERT_FALSE(b.Flatten(r, d, "record (x)"));
  const Value st = d.State();
  EXPECT_EQ(Field(st, "name"), Value("a"));
  EXPECT_EQ(Field(st, "enabled"), Value(false)) << "the service said nothing: false, not null";
  EXPECT_EQ(Field(st, "size"), Value(0));
  EXPECT_EQ(Field(st, "tags"), Value(ValueList{Value("t1")}));
  EXPECT_EQ(Field(st, "state"), Value("IDLE"));
  EXPECT_EQ(Field(st, "region"), Value("EU"));
  EXPECT_TRUE(Field(st, "secret_wo").is_null());

  // FlattenObject needs no ResourceData and returns the attributes as a map. Of the eight rows it
  // leaves out secret_wo, which gives seven.
  const ValueMap obj = b.FlattenObject(r);
  EXPECT_EQ(obj.count("secret_wo"), 0u);
  EXPECT_EQ(obj.size(), b.attributes().size() - 1);
}

// Planning reports every error of a configuration at once, each at its attribute.
TEST(BindingTest, PlanningReportsEveryErrorWithItsPath) {
  // A default that cannot be computed. Both attributes are null in the configuration, so planning
  // asks for both defaults and must go on after the first failure.
  auto failing = [] { return Result<Value>(base::Error("no value")); };
  SchemaMap m{{"a", {.type = Kind::String, .optional = true}},
              {"b", {.type = Kind::String, .optional = true}}};
  ApplyPlanSteps(m["a"], {DefaultFrom(failing)});
  ApplyPlanSteps(m["b"], {DefaultFrom(failing)});
  PlanResult r = PlanChange(WithImplicitId(m), Value(),
                            Value(ValueMap{{"id", Value()}, {"a", Value()}, {"b", Value()}}));
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[0].path[0].name, "a");
  EXPECT_EQ(r.errors[1].path[0].name, "b");
  EXPECT_TRUE(r.err);
}

// A nested list declared as a block follows the configuration's count; declared as an
// attribute it keeps the service's value when left out. Both are declared the same way, the
// nesting alone differs.
TEST(BindingTest, NestingIsDeclared) {
  auto zone = std::make_shared<Resource>();
  zone->schema["name"] = {.type = Kind::String, .optional = true, .computed = true};
  const Value prior_zones(ValueList{Value(ValueMap{{"name", "z1"}})});
  for (Nesting n : {Nesting::kBlock, Nesting::kAttribute}) {
    SchemaMap m{
        {"zones",
         {.type = Kind::List, .optional = true, .computed = true, .elem = zone, .nesting = n}}};
    const SchemaMap s = WithImplicitId(m);
    EXPECT_EQ(ShapeOf(s.at("zones")), n == Nesting::kBlock ? Shape::BlockList : Shape::ObjectList);
    const Value prior(ValueMap{{"id", "x"}, {"zones", prior_zones}});
    // A block left out of the configuration arrives as an empty list, an attribute left out as
    // null. With z1 in the prior state, the block's plan must therefore drop to no zones while the
    // attribute's plan keeps z1.
    const Value left_out(ValueMap{
        {"id", Value()}, {"zones", n == Nesting::kBlock ? Value(ValueList{}) : Value::Null()}});
    PlanResult r = PlanChange(s, prior, left_out);
    ASSERT_FALSE(r.err);
    EXPECT_EQ(Field(r.planned, "zones"), n == Nesting::kBlock ? Value(ValueList{}) : prior_zones);
  }
}

}  // namespace
}  // namespace plugin
