// The round trip of every list resource, as `terraform query -generate-config-out` and the plan
// after it run it: objects made through the provider, listed with their state, a configuration
// generated for each, and that configuration planned against the listed state, which must plan
// nothing. The listed state is what an import of the same object records.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "korvaneombrix/provider.h"
#include "korvaneombrix/resources.h"
#include "plugin/identity.h"
#include "tests/korvaneombrix/backup/snapshot_fixture.h"

namespace kotest {
namespace {

// One region of a cluster zone as the host sends it: counts left out are null.
Value Region(const std::string& name, int64_t electable) {
  return ValueMap{{"region_name", name},
                  {"electable_nodes", electable},
                  {"priority", Value()},
                  {"read_only_nodes", Value()},
                  {"analytics_nodes", Value()}};
}

// Without a collection the role covers the whole database, and collection_name is present as an
// explicit null.
Value Role(const std::string& role, const std::string& db, Value collection = Value()) {
  return ValueMap{{"role_name", role}, {"database_name", db}, {"collection_name", collection}};
}

// The callers here set either the CIDR block or the address and pass null for the other; the
// comment may be null too.
Value Entry(Value cidr, Value ip, Value comment) {
  return ValueMap{{"cidr_block", cidr}, {"ip_address", ip}, {"comment", comment}};
}

// The harness runs the provider's operations, while `definition` is a separate instance that is
// consulted for schemas, identities and the set of list types. A test makes objects with Make,
// lists them, and hands each event to RoundTrip, which uses the other helpers. Nothing but the
// listed event reaches RoundTrip, so values known only from creation cannot help a check to pass.
class ListRoundTripTest : public BackupTest {
 protected:
  void SetUp() override {
    // The base class prepares the project and cluster that the tests use. If that fails, set-up
    // stops here.
    ASSERT_NO_FATAL_FAILURE(BackupTest::SetUp());
    definition = korvaneombrix::Provider();
  }

  // Creates the object of `attrs` through the provider; its state.
  Value Make(const std::string& type, ValueMap attrs) {
    // EXPECT_ rather than ASSERT_, because a function that returns a value cannot use the fatal
    // form. A failed creation is recorded and the caller continues with whatever state came back.
    StateResult made = h->Create(type, h->Config(type, std::move(attrs)));
    EXPECT_TRUE(made.diags.ok()) << type << ": " << made.diags.text();
    return made.state;
  }

  // The import identifier that the listed identity stands for.
  std::string ImportId(const std::string& type, const Value& identity) {
    // The identifier comes from the resource's own conversion, so the test also covers that a
    // listed identity is enough to import the object.
    auto id = definition->resources.at(type)->identity->import_id(identity);
    EXPECT_FALSE(id.err) << id.err.message();
    return id.value;
  }

  // What every generated configuration holds: the required arguments, and nothing the user
  // cannot or must not write (computed-only, write-only and sensitive values, `id`).
  void ExpectWritable(const std::string& type, const Value& config) {
    const plugin::Resource& r = *definition->resources.at(type);
    // Walks the top-level attributes of the schema; values nested in lists or maps are not looked
    // at here.
    for (const auto& [name, s] : r.schema) {
      const Value& v = Attr(config, name);
      if (s.required) {
        EXPECT_FALSE(v.is_null()) << name << " is required";
      }
      // An attribute that is both optional and computed may be generated, since a user can write
      // it. One that is both required and sensitive could not pass, as it would have to be set and
      // null at once.
      if ((s.computed && !s.optional && !s.required) || s.write_only || s.sensitive) {
        EXPECT_TRUE(v.is_null()) << name << " must not be generated: " << Show(v);
      }
    }
    // Checked by name, so it holds whatever flags the schema gives `id`.
    EXPECT_TRUE(Attr(config, "id").is_null());
  }

  // Plans `config` against the listed `state`: nothing may change or be replaced.
  void ExpectNoChange(const std::string& type, const Value& state, const Value& config) {
    PlanResult plan = h->Plan(type, state, config);
    ASSERT_TRUE(plan.diags.ok()) << plan.diags.text() << "\n" << Show(config);
    // front() is evaluated only when the expectation fails, which is when the list has an element.
    EXPECT_TRUE(plan.requires_replace.empty())
        << "replaces " << plan.requires_replace.front() << "\n"
        << Show(config);
    // Equality of the whole state is stricter than the absence of a replacement: an update in
    // place, or a computed value left unknown, also shows as a difference.
    EXPECT_EQ(plan.planned, state)
        << "generated: " << Show(config) << "\nplanned: " << Show(plan.planned);
  }

  // The round trip of one listed object: the import of the object records the listed state,
  // and the generated configuration is one a user may write and plans nothing.
  void RoundTrip(const std::string& type, const ListedEvent& ev) {
    SCOPED_TRACE(ev.display_name);
    // An error event stops here. These ASSERT_ checks leave RoundTrip only, so the caller goes on
    // with the next event.
    ASSERT_TRUE(ev.diags.ok()) << ev.diags.text();
    ASSERT_FALSE(ev.object.is_null());
    ASSERT_FALSE(ev.identity.is_null());

    // Starts from the identity alone and must arrive at the same state as the listing, attribute
    // by attribute.
    StateResult imported = h->Import(type, ImportId(type, ev.identity));
    EXPECT_TRUE(imported.diags.ok()) << imported.diags.text();
    EXPECT_EQ(imported.state, ev.object)
        << "imported: " << Show(imported.state) << "\nlisted: " << Show(ev.object);

    // The configuration is derived from the listed object, then checked in the order a user would
    // meet problems: what was written, whether it validates, and what it plans.
    StateResult generated = h->GenerateConfig(type, ev.object);
    ASSERT_TRUE(generated.diags.ok()) << generated.diags.text();
    ExpectWritable(type, generated.state);
    Diags valid = h->Validate(type, generated.state);
    EXPECT_TRUE(valid.ok()) << valid.text() << "\n" << Show(generated.state);
    ExpectNoChange(type, ev.object, generated.state);
  }

  std::shared_ptr<plugin::Provider> definition;
};

TEST_F(ListRoundTripTest, EveryTypePlansNothingWithItsGeneratedConfiguration) {
  struct Case {
    std::string type;
    // Makes the objects beside the fixture's project and cluster; the display names listed.
    std::function<std::set<std::string>()> make;
    ValueMap list_config;
  };
  // Filled by the container row and read by the peering row. The lambdas capture it by reference
  // and run in the loop below, so the containers exist by the time they are looked up.
  std::map<std::string, std::string> containers;  // by provider
  const ValueMap in_project{{"project_id", project}};
  const ValueMap in_cluster{{"project_id", project}, {"cluster_name", cluster}};
  // The order of the rows matters. Peerings need the containers made by the row before them. The
  // snapshot row expects one snapshot, so it has to run before the restore job row, which takes
  // another in the same cluster.
  const std::vector<Case> cases = {
      {"korvaneombrix_project",
       [&]() -> std::set<std::string> {
         // The fixture's own project is listed as "backup", so the new one makes two.
         Make("korvaneombrix_project", {{"name", "second"}, {"org_id", "o"}});
         return {"backup", "second"};
       },
       {}},
      {"korvaneombrix_project_ip_whitelist",
       [&]() -> std::set<std::string> {
         // One entry is a block with a comment, the other an address without one. The null fields
         // have to survive the round trip and not come back as empty strings.
         Make("korvaneombrix_project_ip_whitelist",
              {{"project_id", project},
               {"whitelist", ValueList{Entry("10.1.0.0/16", Value(), "office"),
                                       Entry(Value(), "192.0.2.7", Value())}}});
         return {project};
       },
       in_project},
      {"korvaneombrix_database_user",
       [&]() -> std::set<std::string> {
         // The roles cover both forms, with and without a collection. The password is not read
         // back from the service, so the generated configuration must plan nothing without it.
         Make("korvaneombrix_database_user",
              {{"project_id", project},
               {"username", "app-reader"},
               {"database_name", "admin"},
               {"password", "s3cret"},
               {"roles", ValueList{Role("read", "sales", "orders"), Role("readWrite", "logs")}}});
         // This user is made with the write-only password and a version. As with the other user,
         // the configuration is judged against the listed state and not against what was written
         // here.
         Make("korvaneombrix_database_user", {{"project_id", project},
                                              {"username", "rotated"},
                                              {"database_name", "admin"},
                                              {"password_wo", "s3cret"},
                                              {"password_wo_version", 2}});
         return {"app-reader", "rotated"};
       },
       in_project},
      {"korvaneombrix_cluster",
       [&]() -> std::set<std::string> {
         // A replica set over two regions, 3 + 2 electable nodes in one zone. The zone's
         // identifier and name are null, as are the priorities and other node counts, so those are
         // left to the service. The process arguments and the connector setting are maps of
         // strings, hence "2048" and "false".
         Make("korvaneombrix_cluster",
              {{"project_id", project},
               {"name", "c2"},
               {"provider_name", "AWS"},
               {"provider_instance_size_name", "M10"},
               {"cluster_type", "REPLICASET"},
               {"korvane_major_version", "4.0"},
               {"replication_specs",
                ValueList{ValueMap{{"id", Value()},
                                   {"num_shards", 1},
                                   {"zone_name", Value()},
                                   {"regions_config",
                                    ValueList{Region("us-east-1", 3), Region("us-west-2", 2)}}}}},
               {"advanced_configuration",
                ValueMap{{"oplog_size_mb", "2048"}, {"javascript_enabled", "false"}}},
               {"bi_connector", ValueMap{{"enabled", "true"}}}});
         return {cluster, "c2"};
       },
       in_project},
      {"korvaneombrix_network_container",
       [&]() -> std::set<std::string> {
         // AWS takes a region and GCP none, so the null region is covered as well.
         for (const auto& [provider, region] : std::vector<std::pair<std::string, Value>>{
                  {"AWS", Value("us-east-1")}, {"GCP", Value()}}) {
           Value made =
               Make("korvaneombrix_network_container", {{"project_id", project},
                                                        {"ombrix_cidr_block", "10.8.0.0/21"},
                                                        {"provider_name", provider},
                                                        {"region_name", region}});
           // The identifier is assigned by the service, so it is taken from the state after
           // creation.
           containers[provider] = Attr(made, "container_id").as_string();
         }
         return {containers["AWS"], containers["GCP"]};
       },
       in_project},
      {"korvaneombrix_network_peering",
       [&]() -> std::set<std::string> {
         // The two peerings fill different arguments: account, route table and VPC for AWS,
         // project and network for GCP. Arguments of the other provider stay null and must not be
         // generated in a way that plans a change.
         Value aws =
             Make("korvaneombrix_network_peering", {{"project_id", project},
                                                    {"container_id", containers["AWS"]},
                                                    {"provider_name", "AWS"},
                                                    {"accepter_region_name", "us-east-1"},
                                                    {"aws_account_id", "123456789012"},
                                                    {"route_table_cidr_block", "10.0.0.0/24"},
                                                    {"vpc_id", "vpc-0abc"}});
         Value gcp = Make("korvaneombrix_network_peering", {{"project_id", project},
                                                            {"container_id", containers["GCP"]},
                                                            {"provider_name", "GCP"},
                                                            {"gcp_project_id", "my-gcp"},
                                                            {"network_name", "default"}});
         return {Attr(aws, "peer_id").as_string(), Attr(gcp, "peer_id").as_string()};
       },
       in_project},
      {"korvaneombrix_cloud_provider_snapshot",
       [&]() -> std::set<std::string> {
         Value s = Make("korvaneombrix_cloud_provider_snapshot", {{"project_id", project},
                                                                  {"cluster_name", cluster},
                                                                  {"description", "nightly"},
                                                                  {"retention_in_days", 3}});
         return {Attr(s, "snapshot_id").as_string()};
       },
       in_cluster},
      {"korvaneombrix_cloud_provider_snapshot_restore_job",
       [&]() -> std::set<std::string> {
         std::string snapshot;
         TakeSnapshot("for restores", &snapshot);
         std::set<std::string> jobs;
         // Both forms of delivery start from the same snapshot. The automated one restores into
         // the fixture's own cluster, so no second cluster is needed.
         for (const Value& delivery : {Value(ValueMap{{"download", "true"}}),
                                       Value(ValueMap{{"automated", "true"},
                                                      {"target_cluster_name", cluster},
                                                      {"target_project_id", project}})}) {
           Value j = Make("korvaneombrix_cloud_provider_snapshot_restore_job",
                          {{"project_id", project},
                           {"cluster_name", cluster},
                           {"snapshot_id", snapshot},
                           {"delivery_type", delivery}});
           jobs.insert(Attr(j, "snapshot_restore_job_id").as_string());
         }
         return jobs;
       },
       in_cluster},
  };
  // Every type the provider lists has its row.
  std::set<std::string> rows, served;
  for (const Case& c : cases) rows.insert(c.type);
  for (const auto& [type, l] : definition->list_resources) served.insert(type);
  // A list type added to the provider fails here until it gets a row, and so does a row whose type
  // is no longer listed.
  EXPECT_EQ(rows, served);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::set<std::string> made;
    // Objects are made just before their type is listed. A fatal failure ends the whole test,
    // because later rows may depend on these objects.
    ASSERT_NO_FATAL_FAILURE(made = c.make());
    // The objects are asked for, since RoundTrip compares, generates and plans from them.
    ListResult listed = h->List(c.type, c.list_config, true);
    EXPECT_TRUE(listed.diags.ok()) << listed.diags.text();
    std::set<std::string> names;
    for (const ListedEvent& ev : listed.events) {
      names.insert(ev.display_name);
      RoundTrip(c.type, ev);
    }
    // Compared as sets, so the order of the events does not matter here, while a missing or an
    // unexpected object still fails.
    EXPECT_EQ(names, made);
  }
}

// The cluster's own generator leaves out zone identifiers and the process arguments the service
// reports no value for, and still plans nothing.
TEST_F(ListRoundTripTest, ClusterConfigurationLeavesOutWhatTheServiceAssigns) {
  const std::string type = "korvaneombrix_cluster";
  ListResult listed = h->List(type, {{"project_id", project}}, true);
  ASSERT_TRUE(listed.diags.ok()) << listed.diags.text();
  // This test creates nothing itself, so the fixture's cluster is the single one listed.
  ASSERT_EQ(listed.events.size(), 1u);
  const Value& state = listed.events[0].object;
  // Calls the generator directly on the listed state instead of going through the protocol, which
  // shows its own result before anything else handles it.
  auto generated = korvaneombrix::GenerateClusterConfig(state);
  ASSERT_FALSE(generated.err) << generated.err.message();
  const Value config = h->Config(type, generated.value.as_map());
  ExpectWritable(type, config);
  ASSERT_EQ(Attr(config, "replication_specs").as_list().size(), 1u);
  const Value& zone = Attr(config, "replication_specs").as_list()[0];
  EXPECT_TRUE(Attr(zone, "id").is_null());
  // The state does hold a zone identifier, which shows that the null above comes from the
  // generator leaving it out.
  EXPECT_FALSE(Attr(Attr(state, "replication_specs").as_list()[0], "id").as_string().empty());
  // What a user does choose is kept: the shard count is still 1.
  EXPECT_EQ(Attr(zone, "num_shards"), Value(1));
  for (const auto& [key, v] : Attr(config, "advanced_configuration").as_map())
    EXPECT_NE(v, Value("")) << key;
  // The state holds "" for a process argument without a reported value. This keeps the loop above
  // meaningful: there is an empty value to leave out, while javascript_enabled, reported as
  // "true", stays.
  EXPECT_EQ(Attr(Attr(state, "advanced_configuration"), "oplog_size_mb"), Value(""));
  EXPECT_EQ(Attr(Attr(config, "advanced_configuration"), "javascript_enabled"), Value("true"));
  EXPECT_TRUE(h->Validate(type, config).ok());
  // With the zone identifier and the empty arguments missing from the configuration, the plan must
  // still fill them in from the state, or it would show a difference.
  ExpectNoChange(type, state, config);
}

}  // namespace
}  // namespace kotest
