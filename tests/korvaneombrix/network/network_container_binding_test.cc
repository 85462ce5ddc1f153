// The container's binding: the schemas it gives, expand of written values, the body a change
// sends and flatten of the service's record.
#include "korvaneombrix/network/network_container_binding.h"

#include <gtest/gtest.h>

#include "korvaneombrix/resources.h"
#include "plugin/attr_error.h"
#include "plugin/plan_step.h"
#include "plugin/type.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;
using plugin::ValueMap;

// Runs the container's binding in memory, with no harness or emulator. The expand and flatten
// tests hand it a ResourceData built from a schema, a prior value and a planned value: a create
// has an empty prior, an update has both, and flatten starts from a prior alone and shows its
// outcome through State(). The schema and rule tests go through the built resource and data
// sources instead. Prior and planned objects are completed from one list of names, so an attribute
// added to the resource has to be added there too.
const char* const kNames[] = {"id",
                              "project_id",
                              "ombrix_cidr_block",
                              "provider_name",
                              "region_name",
                              "region",
                              "azure_subscription_id",
                              "provisioned",
                              "gcp_project_id",
                              "network_name",
                              "vpc_id",
                              "vnet_name",
                              "container_id"};

// An object value of the resource with every attribute present (null where not given).
Value Object(ValueMap m) {
  // emplace leaves a key that is already there alone, so given values survive and only the gaps
  // become null: {"project_id": "p"} grows to 13 entries, 12 of them null.
  for (const char* k : kNames) m.emplace(k, Value::Null());
  return Value(std::move(m));
}

TEST(NetworkContainerBindingTest, SchemasAreDerived) {
  struct Row {
    const char* name;
    Kind type;
    bool required, optional, computed, replaces;
  };
  // `id` has no row: the resource's own schema does not list it, which is why the tests below add
  // it with WithImplicitId before they build a ResourceData.
  const Row rows[] = {
      {"project_id", Kind::String, true, false, false, true},
      {"ombrix_cidr_block", Kind::String, true, false, false, false},
      {"provider_name", Kind::String, false, true, false, true},
      {"region_name", Kind::String, false, true, true, false},
      {"region", Kind::String, false, true, true, false},
      {"azure_subscription_id", Kind::String, false, false, true, false},
      {"provisioned", Kind::Bool, false, false, true, false},
      {"gcp_project_id", Kind::String, false, false, true, false},
      {"network_name", Kind::String, false, false, true, false},
      {"vpc_id", Kind::String, false, false, true, false},
      {"vnet_name", Kind::String, false, false, true, false},
      {"container_id", Kind::String, false, false, true, false},
  };
  const plugin::SchemaMap rs = ResourceNetworkContainer()->schema;
  // Equal sizes together with a successful lookup of each of the 12 distinct rows prove that both
  // sets of names match; an attribute added without a row fails here.
  ASSERT_EQ(rs.size(), std::size(rows));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const plugin::Schema& s = rs.at(r.name);
    EXPECT_EQ(s.type, r.type);
    EXPECT_EQ(s.required, r.required);
    EXPECT_EQ(s.optional, r.optional);
    EXPECT_EQ(s.computed, r.computed);
    EXPECT_EQ(s.force_new, r.replaces);
    EXPECT_FALSE(s.description.empty());
  }
  EXPECT_EQ(*rs.at("provider_name").default_value, Value("AWS"));
  EXPECT_EQ(plugin::ReplaceReason(rs.at("provider_name")),
            "the service cannot move a container to another cloud");
  // Only the presence of a comparison function is checked, not which spellings it treats as equal.
  EXPECT_TRUE(rs.at("region_name").same_func && rs.at("region").same_func);

  // The data source looks the container up by project and identifier and shows the rest.
  const plugin::SchemaMap one = DataSourceNetworkContainer()->schema;
  // Still 12: container_id turns from computed into a lookup key, and the writable attributes
  // other than project_id become computed.
  ASSERT_EQ(one.size(), std::size(rows));
  for (const auto& [k, s] : one) {
    SCOPED_TRACE(k);
    const bool lookup = k == "project_id" || k == "container_id";
    EXPECT_EQ(s.required, lookup);
    EXPECT_EQ(s.computed, !lookup);
    EXPECT_FALSE(s.optional || s.force_new || s.default_value);
    EXPECT_FALSE(s.description.empty());
  }

  // The list's element: every attribute the service returns, named by `id`.
  const auto list = DataSourceNetworkContainers();
  const plugin::Schema& results = list->schema.at("results");
  EXPECT_EQ(results.nesting, plugin::Nesting::kAttribute);
  // std::get throws if the element is not a nested resource. The reference stays valid because
  // `list` owns the schema until the end of the test.
  const auto& elem = std::get<std::shared_ptr<plugin::Resource>>(results.elem)->schema;
  // Twelve once more, by exchange: project_id drops out and `id` comes in.
  ASSERT_EQ(elem.size(), std::size(rows));
  EXPECT_EQ(elem.count("project_id"), 0u);
  EXPECT_TRUE(elem.at("id").required);
  EXPECT_TRUE(elem.at("ombrix_cidr_block").computed);
}

TEST(NetworkContainerBindingTest, ExpandSendsOnlyWrittenKnownValues) {
  const plugin::SchemaMap schema =
      plugin::WithImplicitId(NetworkContainerBinding().ResourceSchema());
  struct Case {
    const char* what;
    ValueMap planned;
    std::string cidr, provider, region_name, region;
  };
  // With provider_name left out the expected provider is "", not "AWS": the schema default is not
  // filled in when a ResourceData is built straight from an object. Regions are converted to the
  // service's spelling, so "us-east-1" becomes "US_EAST_1", while "US_EAST_2" stays.
  const Case cases[] = {
      {"written, regions in the service's spelling",
       {{"project_id", "p"},
        {"ombrix_cidr_block", "10.8.0.0/21"},
        {"provider_name", "AZURE"},
        {"region_name", "us-east-1"},
        {"region", "US_EAST_2"}},
       "10.8.0.0/21",
       "AZURE",
       "US_EAST_1",
       "US_EAST_2"},
      {"left out",
       {{"project_id", "p"}, {"ombrix_cidr_block", "10.8.0.0/21"}},
       "10.8.0.0/21",
       "",
       "",
       ""},
      {"unknown is not sent",
       {{"project_id", "p"},
        {"ombrix_cidr_block", Value::Unknown()},
        {"region_name", Value::Unknown()},
        {"vpc_id", Value::Unknown()},
        {"container_id", Value::Unknown()}},
       "",
       "",
       "",
       ""},
      {"computed values are never sent",
       {{"ombrix_cidr_block", "10.8.0.0/21"},
        {"vpc_id", "vpc-1"},
        {"provisioned", true},
        {"container_id", "c1"}},
       "10.8.0.0/21",
       "",
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResourceData d(&schema, Value(), Object(c.planned));
    auto got = NetworkContainerBinding().Expand(d);
    ASSERT_TRUE(got.ok()) << got.err.message();
    EXPECT_EQ(got.value.ombrix_cidr_block, c.cidr);
    EXPECT_EQ(got.value.provider_name, c.provider);
    EXPECT_EQ(got.value.region_name, c.region_name);
    EXPECT_EQ(got.value.region, c.region);
    // The last case plans container_id "c1", yet the record's id stays empty: the mapping from id
    // to container_id used by Flatten is not run backwards.
    EXPECT_EQ(got.value.id, "");
    EXPECT_EQ(got.value.vpc_id, "");
    // provisioned is an optional in the record, so unset can be told from false; a planned true
    // must still leave it unset.
    EXPECT_FALSE(got.value.provisioned.has_value());
  }
}

// Every attribute changed in place is sent alone.
TEST(NetworkContainerBindingTest, UpdateBodyHoldsExactlyTheChangedAttribute) {
  const plugin::SchemaMap schema =
      plugin::WithImplicitId(NetworkContainerBinding().ResourceSchema());
  const Value prior = Object({{"id", "x"},
                              {"project_id", "p"},
                              {"ombrix_cidr_block", "10.8.0.0/21"},
                              {"provider_name", "AWS"},
                              {"region_name", "US_EAST_1"},
                              {"region", "US_EAST_2"},
                              {"vpc_id", "vpc-1"},
                              {"container_id", "c1"}});
  struct Row {
    const char* name;
    Value to;
  };
  // These three are the writable attributes that do not force a replacement; project_id and
  // provider_name do, so they have no row.
  const Row rows[] = {
      {"ombrix_cidr_block", Value("10.9.0.0/21")},
      {"region_name", Value("EU_WEST_1")},
      {"region", Value("EUROPE_NORTH")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ValueMap planned = prior.as_map();
    planned[r.name] = r.to;
    ResourceData d(&schema, prior, Value(planned));
    std::vector<std::string> sent;
    auto got = NetworkContainerBinding().ExpandChanged(d, &sent);
    ASSERT_TRUE(got.ok()) << got.err.message();
    // The binding reports the changed name only. The provider name that goes along with a CIDR
    // change in the PATCH of the lifecycle test is added outside ExpandChanged.
    EXPECT_EQ(sent, std::vector<std::string>{r.name});
  }
  ResourceData same(&schema, prior, prior);
  std::vector<std::string> sent;
  ASSERT_TRUE(NetworkContainerBinding().ExpandChanged(same, &sent).ok());
  EXPECT_TRUE(sent.empty());
}

TEST(NetworkContainerBindingTest, FlattenSetsEveryReturnedAttribute) {
  const plugin::SchemaMap schema =
      plugin::WithImplicitId(NetworkContainerBinding().ResourceSchema());
  // project_id is not part of the service's record, so its expected "p" can only come from this
  // prior value.
  ResourceData d(&schema, Object({{"id", "x"}, {"project_id", "p"}}), Value());
  // provisioned is not assigned on the record, and Flatten is expected to store false for it, not
  // null.
  Container rec;
  rec.ombrix_cidr_block = "10.8.0.0/21";
  rec.azure_subscription_id = "sub";
  rec.gcp_project_id = "gp";
  rec.id = "c1";
  rec.network_name = "net";
  rec.provider_name = "GCP";
  rec.region = "US_EAST_2";
  rec.region_name = "US_EAST_1";
  rec.vnet_name = "vn";
  rec.vpc_id = "vpc-1";
  ASSERT_FALSE(NetworkContainerBinding().Flatten(rec, d, "Network Container (c1)"));
  const Value st = d.State();
  const std::pair<const char*, Value> want[] = {
      {"project_id", Value("p")},      {"ombrix_cidr_block", Value("10.8.0.0/21")},
      {"provider_name", Value("GCP")}, {"region_name", Value("US_EAST_1")},
      {"region", Value("US_EAST_2")},  {"azure_subscription_id", Value("sub")},
      {"provisioned", Value(false)},   {"gcp_project_id", Value("gp")},
      {"network_name", Value("net")},  {"vpc_id", Value("vpc-1")},
      {"vnet_name", Value("vn")},      {"container_id", Value("c1")},
  };
  for (const auto& [k, v] : want) EXPECT_EQ(plugin::Field(st, k), v) << k;

  const ValueMap obj = NetworkContainerBinding().FlattenObject(rec);
  EXPECT_EQ(obj.count("project_id"), 0u);
  EXPECT_EQ(obj.at("ombrix_cidr_block"), Value("10.8.0.0/21"));
  // The 12 wanted values less project_id leave 11, so one key too many or too few fails.
  EXPECT_EQ(obj.size(), std::size(want) - 1);
}

// A provider rule broken at plan time points at the attribute to write.
TEST(NetworkContainerBindingTest, RuleErrorsCarryTheirAttribute) {
  const auto r = ResourceNetworkContainer();
  const std::pair<ValueMap, const char*> cases[] = {
      {{{"provider_name", "AWS"}}, "region_name"},
      {{{"provider_name", "AZURE"}}, "region"},
  };
  for (const auto& [attrs, path] : cases) {
    SCOPED_TRACE(path);
    ValueMap m = attrs;
    m["project_id"] = "p";
    m["ombrix_cidr_block"] = "10.8.0.0/21";
    // Nulls filled in by Object count as not set, so the missing region is found, and it is the
    // one error.
    plugin::ValidationResult v = r->validate(Object(m));
    ASSERT_EQ(v.errors.size(), 1u);
    const plugin::AttrPath at = plugin::PathOf(v.errors[0]);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].name, path);
  }
}

}  // namespace
}  // namespace korvaneombrix
