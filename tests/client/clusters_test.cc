/*
 * Checks the cluster calls of the client against a fake transport: the paths they build, the
 * arguments they refuse, the JSON they send and the replies they decode. Paths and argument errors
 * are tables of lambdas run by shared helpers, while the encoding test loops over records and
 * compares exact text. The decoding tests set a reply, make the call, then look at both the value
 * and the response, because links and status travel on the response.
 */
#include "client/korvaneombrix/clusters.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix::testing {
namespace {

using ClustersTest = FamilyTest;

// Project and cluster name are escaped separately, so "p/1" stays one segment as "p%2F1". The last
// row covers "..": sent literally, it could be folded away as a step up when the URL is
// normalized, and the DELETE would then reach another path. The "update empty name" row pins that
// Update sends its request even without a name, leaving a path that ends in a slash.
TEST_F(ClustersTest, PathsEscapeProjectAndName) {
  static const Cluster kCluster{};
  static const ProcessArgs kArgs{};
  ExpectLines({
      {"list", [](Client& c) { return Of(c.clusters->List(Bg(), "p1", nullptr)); },
       "GET groups/p1/clusters"},
      {"get", [](Client& c) { return Of(c.clusters->Get(Bg(), "p1", "a b")); },
       "GET groups/p1/clusters/a%20b"},
      {"process args", [](Client& c) { return Of(c.clusters->GetProcessArgs(Bg(), "p1", "a b")); },
       "GET groups/p1/clusters/a%20b/processArgs"},
      {"create", [](Client& c) { return Of(c.clusters->Create(Bg(), "p/1", kCluster)); },
       "POST groups/p%2F1/clusters"},
      {"update", [](Client& c) { return Of(c.clusters->Update(Bg(), "p1", "x/y", kCluster)); },
       "PATCH groups/p1/clusters/x%2Fy"},
      {"update empty name",
       [](Client& c) { return Of(c.clusters->Update(Bg(), "p1", "", kCluster)); },
       "PATCH groups/p1/clusters/"},
      {"delete", [](Client& c) { return Of(c.clusters->Delete(Bg(), "p1", "x/y")); },
       "DELETE groups/p1/clusters/x%2Fy"},
      {"update args",
       [](Client& c) { return Of(c.clusters->UpdateProcessArgs(Bg(), "p1", "x/y", kArgs)); },
       "PATCH groups/p1/clusters/x%2Fy/processArgs"},
      {"delete dot-dot", [](Client& c) { return Of(c.clusters->Delete(Bg(), "..", "..")); },
       "DELETE groups/%2E%2E/clusters/%2E%2E"},
  });
}

// The project is filled in throughout, so only the check of the cluster name can fail. Get and
// GetProcessArgs call that argument "name", Delete calls it "clusterName".
TEST_F(ClustersTest, ArgumentChecksMakeNoRequest) {
  ExpectArgErrors({
      {"get", [](Client& c) { return Of(c.clusters->Get(Bg(), "p1", "")); }, "name", "must be set"},
      {"delete", [](Client& c) { return Of(c.clusters->Delete(Bg(), "p1", "")); }, "clusterName",
       "must be set"},
      {"process args", [](Client& c) { return Of(c.clusters->GetProcessArgs(Bg(), "p1", "")); },
       "name", "must be set"},
  });
}

// Encoded request bodies: nested records always present, optionals written when present even
// as false or 0, maps in ascending key order.
TEST_F(ClustersTest, Encodings) {
  struct Case {
    std::string label;
    Cluster cluster;
    std::string body;
  };
  // With only a name set, autoScaling and biConnector still appear as {}, while providerSettings,
  // an optional record, is left out.
  Cluster named;
  named.name = "c1";

  Cluster zeros;
  zeros.name = "c";
  ReplicationSpec zone;
  zone.num_shards = 1;
  zone.zone_name = "z";
  // Four explicit zeros must all be written, whereas the region below sets one field and must show
  // only that one. US_EAST_1 is inserted first yet comes second in the output, because the map is
  // written in key order.
  zone.regions_config["US_EAST_1"] = RegionsConfig{0, 0, 0, 0};
  zone.regions_config["EU_WEST_1"].electable_nodes = 3;
  zeros.replication_specs.push_back(zone);

  Cluster falsy;
  falsy.backup_enabled = false;
  falsy.disk_size_gb = 10.5;
  falsy.auto_scaling.disk_gb_enabled = false;
  falsy.bi_connector.enabled = true;
  falsy.bi_connector.read_preference = "secondary";
  // The settings are optional, so they must be created before their fields are set through the
  // arrow.
  falsy.provider_settings.emplace();
  falsy.provider_settings->provider_name = "AWS";
  falsy.provider_settings->disk_iops = 0;

  // The comparison is textual, so field order counts too. Records do not sort their keys: in a
  // replication spec zoneName comes before regionsConfig.
  const std::vector<Case> cases = {
      {"only name", named, R"({"autoScaling":{},"biConnector":{},"name":"c1"})"},
      {"region zeros", zeros,
       R"({"autoScaling":{},"biConnector":{},"name":"c","replicationSpecs":[{"numShards":1,)"
       R"("zoneName":"z","regionsConfig":{"EU_WEST_1":{"electableNodes":3},"US_EAST_1":)"
       R"({"analyticsNodes":0,"electableNodes":0,"priority":0,"readOnlyNodes":0}}}]})"},
      {"present false and zero", falsy,
       R"({"autoScaling":{"diskGBEnabled":false},"backupEnabled":false,"biConnector":)"
       R"({"enabled":true,"readPreference":"secondary"},"diskSizeGB":10.5,)"
       R"("providerSettings":{"diskIOPS":0,"providerName":"AWS"}})"},
  };
  for (const Case& c : cases) {
    transport_->requests.clear();
    // A failed call ends the test here, but a body mismatch below only records a failure, so the
    // remaining cases still run. The label tells which case it was.
    ASSERT_FALSE(client_->clusters->Create(ctx(), "p1", c.cluster).err) << c.label;
    EXPECT_EQ(Sent().body, c.body + "\n") << c.label;
  }

  transport_->requests.clear();
  ProcessArgs args;
  // A false flag is a set value and must be sent; the arguments that were never set stay out of
  // the body.
  args.no_table_scan = false;
  args.minimum_enabled_tls_protocol = "TLS1_2";
  ASSERT_FALSE(client_->clusters->UpdateProcessArgs(ctx(), "p1", "c", args).err);
  EXPECT_EQ(Sent().body, "{\"minimumEnabledTlsProtocol\":\"TLS1_2\",\"noTableScan\":false}\n");
}

TEST_F(ClustersTest, ListReturnsResultsAndCopiesLinksWhenPresent) {
  // The "unknown" object is there to show that keys the record does not have are skipped without
  // an error.
  Answer(200, R"({"results":[{"name":"c1","stateName":"IDLE","unknown":{"a":1},
                   "providerSettings":{"providerName":"AWS","diskIOPS":100},
                   "replicationSpecs":[{"regionsConfig":{"US_EAST_1":{"electableNodes":3}}}]}],
                 "totalCount":1})");
  auto list = client_->clusters->List(ctx(), "p1", nullptr);
  ASSERT_FALSE(list.err) << list.err.message();
  ASSERT_EQ(list.value.size(), 1u);
  // This refers into list.value, so it is valid only until list is assigned again below.
  const Cluster& c = list.value[0];
  EXPECT_EQ(c.state_name, "IDLE");
  ASSERT_TRUE(c.provider_settings.has_value());
  EXPECT_EQ(c.provider_settings->disk_iops, 100);
  // A key missing from the reply leaves the optional empty, which keeps "not told" apart from
  // false.
  EXPECT_FALSE(c.backup_enabled.has_value());
  EXPECT_EQ(c.replication_specs.at(0).regions_config.at("US_EAST_1").electable_nodes, 3);
  ASSERT_NE(list.resp, nullptr);
  EXPECT_TRUE(list.resp->links.empty());

  // A "next" link alone means that more pages follow, even though this page has no results.
  Answer(200, R"({"links":[{"rel":"next","href":"h"}],"results":[],"totalCount":0})");
  list = client_->clusters->List(ctx(), "p1", nullptr);
  ASSERT_FALSE(list.err);
  EXPECT_TRUE(list.value.empty());
  ASSERT_EQ(list.resp->links.size(), 1u);
  EXPECT_FALSE(list.resp->IsLastPage());
}

// On a 404 the value is an untouched Cluster, so callers must test the error before using it. The
// response is kept because IsNotFound takes it along with the error.
TEST_F(ClustersTest, NotFoundYieldsNoRecordAndTheResponse) {
  Answer(404, R"({"error":404,"reason":"Not Found","detail":"no cluster"})");
  Ret<Cluster> got = client_->clusters->Get(ctx(), "p1", "c1");
  EXPECT_TRUE(IsNotFound(got.resp, got.err));
  EXPECT_TRUE(got.value.name.empty());
}

}  // namespace
}  // namespace korvaneombrix::testing
