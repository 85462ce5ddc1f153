// The project's binding: the schemas it gives, expand of written values, the body a change
// would send and flatten of the service's record.
#include "korvaneombrix/project/project_binding.h"

#include <gtest/gtest.h>

#include "korvaneombrix/resources.h"
#include "plugin/type.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;
using plugin::ValueMap;

// An object value of the resource with every attribute present (null where not given).
Value Object(ValueMap m) {
  for (const char* k : {"id", "name", "org_id", "cluster_count", "created"})
    m.emplace(k, Value::Null());
  return Value(std::move(m));
}

TEST(ProjectBindingTest, SchemasAreDerived) {
  struct Row {
    const char* name;
    Kind type;
    bool required, computed, replaces;
  };
  const Row rows[] = {
      {"name", Kind::String, true, false, true},
      {"org_id", Kind::String, true, false, true},
      {"cluster_count", Kind::Int, false, true, false},
      {"created", Kind::String, false, true, false},
  };
  const plugin::SchemaMap rs = ResourceProject()->schema;
  ASSERT_EQ(rs.size(), std::size(rows));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const plugin::Schema& s = rs.at(r.name);
    EXPECT_EQ(s.type, r.type);
    EXPECT_EQ(s.required, r.required);
    EXPECT_EQ(s.computed, r.computed);
    EXPECT_FALSE(s.optional);
    EXPECT_EQ(s.force_new, r.replaces);
    EXPECT_FALSE(s.description.empty());
  }

  // The data source looks the project up by name and shows the rest.
  const plugin::SchemaMap one = DataSourceProject()->schema;
  ASSERT_EQ(one.size(), std::size(rows));
  EXPECT_TRUE(one.at("name").required);
  EXPECT_EQ(one.at("name").description, "Name of the project to look up.");
  for (const char* k : {"org_id", "cluster_count", "created"}) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(one.at(k).computed);
    EXPECT_FALSE(one.at(k).required || one.at(k).optional || one.at(k).force_new);
  }

  // The list's element: every attribute of the project, and its identifier.
  const auto projects = DataSourceProjects();
  const plugin::Schema& results = projects->schema.at("results");
  EXPECT_EQ(results.nesting, plugin::Nesting::kAttribute);
  const auto& elem = std::get<std::shared_ptr<plugin::Resource>>(results.elem)->schema;
  ASSERT_EQ(elem.size(), std::size(rows) + 1);
  for (const auto& [k, s] : elem) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(s.computed && !s.required && !s.optional);
    EXPECT_FALSE(s.description.empty());
  }
}

TEST(ProjectBindingTest, ExpandSendsOnlyWrittenKnownValues) {
  const plugin::SchemaMap schema = plugin::WithImplicitId(ProjectBinding().ResourceSchema());
  struct Case {
    const char* what;
    ValueMap planned;
    std::string name, org_id;
  };
  const Case cases[] = {
      {"written", {{"name", "alpha"}, {"org_id", "org-1"}}, "alpha", "org-1"},
      {"not written", {{"name", "alpha"}}, "alpha", ""},
      {"not known yet", {{"name", "alpha"}, {"org_id", Value::Unknown()}}, "alpha", ""},
      // Values only the service sets are never sent, whatever the plan holds.
      {"computed",
       {{"name", "alpha"}, {"cluster_count", 3}, {"created", "2020-01-01T00:00:00Z"}},
       "alpha",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResourceData d(&schema, Value(), Object(c.planned));
    auto got = ProjectBinding().Expand(d);
    ASSERT_FALSE(got.err) << got.err.message();
    EXPECT_EQ(got.value.name, c.name);
    EXPECT_EQ(got.value.org_id, c.org_id);
    EXPECT_EQ(got.value.cluster_count, 0);
    EXPECT_EQ(got.value.created, "");
    EXPECT_EQ(got.value.id, "");
  }
}

TEST(ProjectBindingTest, AChangeSendsExactlyThatAttribute) {
  const plugin::SchemaMap schema = plugin::WithImplicitId(ProjectBinding().ResourceSchema());
  const Value prior = Object({{"id", "5f0000000000000000000001"},
                              {"name", "alpha"},
                              {"org_id", "org-1"},
                              {"cluster_count", 0},
                              {"created", "2020-01-01T00:00:00Z"}});
  struct Case {
    const char* what;
    ValueMap change;
    std::vector<std::string> sent;
  };
  // The project has no attribute the service changes in place: both written ones replace it,
  // and a change of a computed one sends nothing.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"name", {{"name", "beta"}}, {"name"}},
      {"org_id", {{"org_id", "org-2"}}, {"org_id"}},
      {"cluster_count", {{"cluster_count", 2}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ValueMap planned = prior.as_map();
    for (const auto& [k, v] : c.change) planned[k] = v;
    ResourceData d(&schema, prior, Value(planned));
    std::vector<std::string> sent;
    ASSERT_FALSE(ProjectBinding().ExpandChanged(d, &sent).err);
    EXPECT_EQ(sent, c.sent);
  }
}

TEST(ProjectBindingTest, FlattenSetsEveryReturnedAttribute) {
  const plugin::SchemaMap schema = plugin::WithImplicitId(ProjectBinding().ResourceSchema());
  ResourceData d(&schema, Object({{"id", "5f0000000000000000000001"}}), Value());
  Project p;
  p.id = "5f0000000000000000000001";
  p.org_id = "org-1";
  p.name = "alpha";
  p.cluster_count = 2;
  p.created = "2020-01-01T00:00:00Z";
  ASSERT_FALSE(ProjectBinding().Flatten(p, d, "project (x)"));
  const Value st = d.State();
  EXPECT_EQ(plugin::Field(st, "name"), Value("alpha"));
  EXPECT_EQ(plugin::Field(st, "org_id"), Value("org-1"));
  EXPECT_EQ(plugin::Field(st, "cluster_count"), Value(2));
  EXPECT_EQ(plugin::Field(st, "created"), Value("2020-01-01T00:00:00Z"));

  // A project without clusters: the service leaves the count out, the state holds 0.
  ResourceData empty(&schema, Object({{"id", "5f0000000000000000000001"}}), Value());
  Project bare;
  bare.id = p.id;
  bare.name = "alpha";
  ASSERT_FALSE(ProjectBinding().Flatten(bare, empty, "p"));
  EXPECT_EQ(plugin::Field(empty.State(), "cluster_count"), Value(0));

  const ValueMap obj = ProjectBinding().FlattenObject(p);
  EXPECT_EQ(obj, (ValueMap{{"name", "alpha"},
                           {"org_id", "org-1"},
                           {"cluster_count", 2},
                           {"created", "2020-01-01T00:00:00Z"}}));
}

}  // namespace
}  // namespace korvaneombrix
