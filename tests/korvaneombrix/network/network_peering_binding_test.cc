// The peering connection's binding: the schemas it gives, expand of written values, the body a
// change sends and flatten of the service's record.
#include "korvaneombrix/network/network_peering_binding.h"

#include <gtest/gtest.h>

#include "korvaneombrix/resources.h"
#include "plugin/attr_error.h"
#include "plugin/type.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;
using plugin::ValueMap;

// Exercises the peering connection's binding in memory. The expand, change and flatten tests keep
// the schema built here, with its implicit `id`, in a local that outlives the ResourceData taking
// its address. Object completes a value from the binding's own attribute list, so that helper
// needs no edit for a new attribute, while the schema table does. The schema and rule tests work
// on the built resource instead. Unlike the container's binding, this one sends regions in lower
// case with dashes.
plugin::SchemaMap Schema() {
  return plugin::WithImplicitId(NetworkPeeringBinding().ResourceSchema());
}

// An object value of the resource with every attribute present (null where not given).
Value Object(ValueMap m) {
  // `id` is not among the binding's attributes and is added by hand; emplace keeps a value the
  // caller has given.
  m.emplace("id", Value::Null());
  for (const auto& a : NetworkPeeringBinding().attributes()) m.emplace(a.name, Value::Null());
  return Value(std::move(m));
}

// How a value gets into the state: kRequired must be written; kWritten is optional and, except for
// provider_name, computed when left out; kReadBack is only computed; kSettles is computed as well,
// with changed_by set to "*".
enum Mode { kRequired, kWritten, kReadBack, kSettles };

TEST(NetworkPeeringBindingTest, SchemasAreDerived) {
  struct Row {
    const char* name;
    Mode mode;
    bool replaces;
  };
  const Row rows[] = {
      {"project_id", kRequired, true},
      {"container_id", kRequired, true},
      {"accepter_region_name", kWritten, false},
      {"aws_account_id", kWritten, false},
      {"peer_id", kReadBack, false},
      {"provider_name", kWritten, false},
      {"route_table_cidr_block", kWritten, false},
      {"vpc_id", kWritten, false},
      {"connection_id", kReadBack, false},
      {"error_state_name", kSettles, false},
      {"ombrix_id", kReadBack, false},
      {"status_name", kSettles, false},
      {"ombrix_cidr_block", kWritten, true},
      {"azure_directory_id", kWritten, false},
      {"azure_subscription_id", kWritten, false},
      {"resource_group_name", kWritten, false},
      {"vnet_name", kWritten, false},
      {"error_state", kSettles, false},
      {"status", kSettles, false},
      {"gcp_project_id", kWritten, false},
      {"network_name", kWritten, false},
      {"ombrix_gcp_project_id", kWritten, false},
      {"ombrix_vpc_name", kWritten, false},
      {"error_message", kSettles, false},
  };
  const plugin::SchemaMap rs = ResourceNetworkPeering()->schema;
  // The table has 24 names; equal sizes and a lookup for each row together prove that the sets
  // match.
  ASSERT_EQ(rs.size(), std::size(rows));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const plugin::Schema& s = rs.at(r.name);
    EXPECT_EQ(s.type, Kind::String);
    EXPECT_EQ(s.required, r.mode == kRequired);
    EXPECT_EQ(s.optional, r.mode == kWritten);
    // provider_name has a default instead of a read-back.
    EXPECT_EQ(s.computed, r.mode != kRequired && std::string(r.name) != "provider_name");
    EXPECT_EQ(s.force_new, r.replaces);
    EXPECT_EQ(s.changed_by,
              r.mode == kSettles ? std::vector<std::string>{"*"} : std::vector<std::string>{});
    EXPECT_FALSE(s.description.empty());
  }
  EXPECT_EQ(*rs.at("provider_name").default_value, Value("AWS"));
  // Flatten fills both from the record's one id, so their descriptions are what tells them apart.
  EXPECT_NE(rs.at("peer_id").description, rs.at("ombrix_id").description);

  // The data source looks the connection up by project and `peering_id`; the container's GCP
  // network is the resource's alone.
  const plugin::SchemaMap one = DataSourceNetworkPeering()->schema;
  // 24 rows less the container's two GCP attributes plus peering_id make 23.
  EXPECT_EQ(one.size(), std::size(rows) - 2 + 1);
  EXPECT_TRUE(one.at("project_id").required && one.at("peering_id").required);
  EXPECT_EQ(one.count("ombrix_gcp_project_id"), 0u);
  for (const auto& [k, s] : one) {
    SCOPED_TRACE(k);
    if (k == "project_id" || k == "peering_id") continue;
    EXPECT_TRUE(s.computed && !s.optional && !s.required && !s.force_new);
  }

  // The list's element: every attribute the service returns, named by `peering_id`.
  const auto list = DataSourceNetworkPeerings();
  const plugin::Schema& results = list->schema.at("results");
  EXPECT_EQ(results.nesting, plugin::Nesting::kAttribute);
  const auto& elem = std::get<std::shared_ptr<plugin::Resource>>(results.elem)->schema;
  // project_id goes too: 24 - 3 + 1 = 22.
  EXPECT_EQ(elem.size(), std::size(rows) - 3 + 1);
  EXPECT_EQ(elem.count("project_id"), 0u);
  // peering_id is computed here as well, unlike `id` in the container list, which is required.
  for (const auto& [k, s] : elem) EXPECT_TRUE(s.computed && !s.required) << k;
}

TEST(NetworkPeeringBindingTest, ExpandSendsOnlyWrittenKnownValues) {
  const plugin::SchemaMap schema = Schema();
  // status and peer_id are computed only; their values must not reach the record, where the peer's
  // identifier would be the id.
  ResourceData written(&schema, Value(),
                       Object({{"project_id", "p"},
                               {"container_id", "c1"},
                               {"provider_name", "AWS"},
                               {"accepter_region_name", "US_EAST_1"},
                               {"aws_account_id", "123"},
                               {"route_table_cidr_block", "10.0.0.0/16"},
                               {"vpc_id", "vpc-1"},
                               {"status", "AVAILABLE"},
                               {"peer_id", "x"}}));
  auto got = NetworkPeeringBinding().Expand(written);
  ASSERT_TRUE(got.ok()) << got.err.message();
  EXPECT_EQ(got.value.container_id, "c1");
  EXPECT_EQ(got.value.provider_name, "AWS");
  EXPECT_EQ(got.value.accepter_region_name, "us-east-1") << "the service's spelling";
  EXPECT_EQ(got.value.aws_account_id, "123");
  EXPECT_EQ(got.value.route_table_cidr_block, "10.0.0.0/16");
  EXPECT_EQ(got.value.vpc_id, "vpc-1");
  EXPECT_EQ(got.value.status, "") << "computed values are never sent";
  EXPECT_EQ(got.value.id, "");

  ResourceData unknown(&schema, Value(),
                       Object({{"project_id", "p"},
                               {"container_id", Value::Unknown()},
                               {"vpc_id", Value::Unknown()},
                               {"gcp_project_id", "gp"}}));
  // container_id is required, yet Expand accepts it unknown and returns it empty: presence is not
  // enforced here. `got` is overwritten whole, so nothing from the first call remains.
  got = NetworkPeeringBinding().Expand(unknown);
  ASSERT_TRUE(got.ok()) << got.err.message();
  EXPECT_EQ(got.value.container_id, "");
  EXPECT_EQ(got.value.vpc_id, "");
  EXPECT_EQ(got.value.gcp_project_id, "gp");
  EXPECT_EQ(got.value.network_name, "") << "not written";
}

// Every attribute changed in place is sent alone.
TEST(NetworkPeeringBindingTest, UpdateBodyHoldsExactlyTheChangedAttribute) {
  const plugin::SchemaMap schema = Schema();
  ValueMap prior_map;
  // The attributes start as "old"; the region and the CIDR block are then given well-formed
  // values, and `id`, which the loop does not cover, is added.
  for (const auto& a : NetworkPeeringBinding().attributes()) prior_map[a.name] = Value("old");
  prior_map["id"] = "x";
  prior_map["accepter_region_name"] = "us-east-1";
  prior_map["route_table_cidr_block"] = "10.0.0.0/16";
  const Value prior(prior_map);
  struct Row {
    const char* name;
    Value to;
    // Points to the record's field that belongs to the attribute, which lets one loop read a
    // different field for each row.
    std::string Peer::*member;
    std::string sent;
  };
  // provider_name is changed in place here, whereas for a container it forces a replacement.
  // project_id, container_id and ombrix_cidr_block do force one and have no row.
  const Row rows[] = {
      {"accepter_region_name", Value("EU_WEST_1"), &Peer::accepter_region_name, "eu-west-1"},
      {"aws_account_id", Value("new"), &Peer::aws_account_id, "new"},
      {"provider_name", Value("GCP"), &Peer::provider_name, "GCP"},
      {"route_table_cidr_block", Value("10.1.0.0/16"), &Peer::route_table_cidr_block,
       "10.1.0.0/16"},
      {"vpc_id", Value("new"), &Peer::vpc_id, "new"},
      {"azure_directory_id", Value("new"), &Peer::azure_directory_id, "new"},
      {"azure_subscription_id", Value("new"), &Peer::azure_subscription_id, "new"},
      {"resource_group_name", Value("new"), &Peer::resource_group_name, "new"},
      {"vnet_name", Value("new"), &Peer::vnet_name, "new"},
      {"gcp_project_id", Value("new"), &Peer::gcp_project_id, "new"},
      {"network_name", Value("new"), &Peer::network_name, "new"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ValueMap planned = prior_map;
    planned[r.name] = r.to;
    ResourceData d(&schema, prior, Value(planned));
    std::vector<std::string> sent;
    auto got = NetworkPeeringBinding().ExpandChanged(d, &sent);
    ASSERT_TRUE(got.ok()) << got.err.message();
    // `sent` holds attribute names as the schema has them, not the service's field names.
    EXPECT_EQ(sent, std::vector<std::string>{r.name});
    // The value is checked after conversion: the planned "EU_WEST_1" is sent as "eu-west-1", while
    // the other rows go out unchanged.
    EXPECT_EQ(got.value.*r.member, r.sent);
  }
}

TEST(NetworkPeeringBindingTest, FlattenSetsEveryReturnedAttribute) {
  const plugin::SchemaMap schema = Schema();
  ResourceData d(&schema, Object({{"id", "x"}, {"project_id", "p"}}), Value());
  // provider_name is left unset and only GCP fields are filled for the peer's side: Flatten has to
  // conclude "GCP" from those.
  Peer rec;
  rec.container_id = "c1";
  rec.id = "pe1";
  rec.status = "AVAILABLE";
  rec.gcp_project_id = "gp";
  rec.network_name = "net";
  ASSERT_FALSE(NetworkPeeringBinding().Flatten(rec, d, "Network Peering Connection (pe1)"));
  const Value st = d.State();
  EXPECT_EQ(plugin::Field(st, "project_id"), Value("p"));
  EXPECT_EQ(plugin::Field(st, "container_id"), Value("c1"));
  EXPECT_EQ(plugin::Field(st, "peer_id"), Value("pe1"));
  EXPECT_EQ(plugin::Field(st, "ombrix_id"), Value("pe1"));
  EXPECT_EQ(plugin::Field(st, "provider_name"), Value("GCP")) << "derived from the record";
  EXPECT_EQ(plugin::Field(st, "status"), Value("AVAILABLE"));
  EXPECT_EQ(plugin::Field(st, "network_name"), Value("net"));
  // Two kinds of absence: a field the record has but leaves empty becomes "", while
  // ombrix_vpc_name, which Flatten does not set, stays null.
  EXPECT_EQ(plugin::Field(st, "vpc_id"), Value(""));
  EXPECT_TRUE(plugin::Field(st, "ombrix_vpc_name").is_null()) << "read from the container";

  const ValueMap obj = NetworkPeeringBinding().FlattenObject(rec);
  // The record holds no project, so the flattened object has none either, whereas `d` above kept
  // it from its prior value.
  EXPECT_EQ(obj.count("project_id"), 0u);
  EXPECT_EQ(obj.at("gcp_project_id"), Value("gp"));
}

// The missing attributes of a provider are reported at the first of them.
TEST(NetworkPeeringBindingTest, RuleErrorsCarryTheirAttribute) {
  // Object sets gcp_project_id and network_name to null, which counts as not written.
  plugin::ValidationResult v = ResourceNetworkPeering()->validate(
      Object({{"project_id", "p"}, {"container_id", "c1"}, {"provider_name", "GCP"}}));
  // Two attributes are missing, but they are reported together as one error, whose path can name
  // just one of them.
  ASSERT_EQ(v.errors.size(), 1u);
  EXPECT_EQ(v.errors[0].message(),
            "`gcp_project_id` and `network_name` must be set when `provider_name` is `GCP`");
  const plugin::AttrPath at = plugin::PathOf(v.errors[0]);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0].name, "gcp_project_id");
}

}  // namespace
}  // namespace korvaneombrix
