// Cluster lifecycle, forced states and process arguments.
#include "tests/emulator/fixture.h"

namespace ko::emulator::testing {
namespace {

using json = nlohmann::json;

class ClustersTest : public EmulatorTest {
 protected:
  // Gives the cluster's state, or the text "404" once it is gone, so that a polling lambda can
  // wait for a deletion in the same way as for a state. The name goes into the path unescaped.
  std::string StateOf(const std::string& name) {
    HttpAnswer a = Api("GET", "groups/" + project_ + "/clusters/" + name);
    return a.status == 404 ? "404" : a.Json().value("stateName", "");
  }
  void SetUp() override {
    // With an hour to wait, a new cluster stays in CREATING for the whole test unless the state is
    // forced or the delays are changed. The options are set before the base SetUp, while the
    // project is created after it.
    options_.delays.cluster_create = std::chrono::hours(1);
    options_.delays.cluster_delete = std::chrono::milliseconds(20);
    EmulatorTest::SetUp();
    project_ = CreateProject("clusters");
  }
  std::string project_;
};

TEST_F(ClustersTest, CreateFillsServiceFieldsAndRefusesDuplicates) {
  HttpAnswer a = Api("POST", "groups/" + project_ + "/clusters",
                     R"({"name":"c1","autoScaling":{},"biConnector":{},
                         "providerSettings":{"providerName":"GCP","instanceSizeName":"M10",
                                             "regionName":"CENTRAL_US"}})");
  ASSERT_EQ(a.status, 201) << a.body;
  json c = a.Json();
  EXPECT_EQ(c["stateName"], "CREATING");
  EXPECT_EQ(c["groupId"], project_);
  EXPECT_EQ(c["paused"], false);
  // A member that is missing reads as "" here, so the loop catches both absent and empty fields.
  for (const char* k : {"id", "korvaneVersion", "korvaneMajorVersion", "korvaneURI",
                        "korvaneURIUpdated", "korvaneURIWithOptions", "srvAddress"}) {
    EXPECT_FALSE(c.value(k, "").empty()) << k;
  }
  // The request held no replicationSpecs. The service has to build one entry, with an ID, from the
  // region in providerSettings.
  ASSERT_EQ(c["replicationSpecs"].size(), 1u);
  EXPECT_FALSE(c["replicationSpecs"][0].value("id", "").empty());
  EXPECT_TRUE(c["replicationSpecs"][0]["regionsConfig"].contains("CENTRAL_US"));
  EXPECT_EQ(Api("GET", "groups/" + project_).Json()["clusterCount"], 1);
  // The name alone decides: this body differs from the first one and is still refused as a
  // duplicate.
  EXPECT_EQ(Api("POST", "groups/" + project_ + "/clusters", R"({"name":"c1"})").status, 409);
  EXPECT_EQ(Api("GET", "groups/" + project_ + "/clusters/nope").status, 404);
}

TEST_F(ClustersTest, LifecycleCreatingUpdatingDeleting) {
  ASSERT_EQ(Api("POST", "groups/" + project_ + "/clusters", R"({"name":"slow"})").status, 201);
  EXPECT_EQ(StateOf("slow"), "CREATING");
  std::string error;
  // Forcing the state skips the hour-long create delay set in SetUp.
  ASSERT_TRUE(emu_.ForceState({{"kind", "cluster"},
                               {"projectId", project_},
                               {"clusterName", "slow"},
                               {"set", {{"stateName", "IDLE"}}}},
                              &error))
      << error;
  EXPECT_EQ(StateOf("slow"), "IDLE");

  // Time-driven settling, with tiny delays set at run time.
  Delays d = emu_.GetDelays();
  d.cluster_create = std::chrono::milliseconds(20);
  d.cluster_update = std::chrono::milliseconds(20);
  emu_.SetDelays(d);
  ASSERT_EQ(Api("POST", "groups/" + project_ + "/clusters", R"({"name":"fast"})").status, 201);
  EXPECT_TRUE(Eventually([&] { return StateOf("fast") == "IDLE"; }));

  HttpAnswer patched = Api("PATCH", "groups/" + project_ + "/clusters/fast",
                           R"({"diskSizeGB":40,"providerSettings":{"instanceSizeName":"M20"}})");
  ASSERT_EQ(patched.status, 200) << patched.body;
  // UPDATING is read from the PATCH answer itself. A separate GET could come after the 20 ms delay
  // and already see IDLE.
  EXPECT_EQ(patched.Json()["stateName"], "UPDATING");
  EXPECT_EQ(patched.Json()["diskSizeGB"], 40);
  EXPECT_EQ(patched.Json()["providerSettings"]["instanceSizeName"], "M20");
  // The cluster was created with a name only, so this region is a default of the emulator. It must
  // survive a patch that names just one member of providerSettings.
  EXPECT_EQ(patched.Json()["providerSettings"]["regionName"], "US_EAST_1");  // merged, kept
  EXPECT_TRUE(Eventually([&] { return StateOf("fast") == "IDLE"; }));

  // 202 means accepted, not finished: the cluster goes away after the delete delay, hence the
  // polling. The other cluster must be untouched.
  EXPECT_EQ(Api("DELETE", "groups/" + project_ + "/clusters/fast").status, 202);
  EXPECT_TRUE(Eventually([&] { return StateOf("fast") == "404"; }));
  EXPECT_EQ(StateOf("slow"), "IDLE");
}

TEST_F(ClustersTest, ProcessArgsKeepAllMembers) {
  // The space in the name has to be matched when it arrives as %20 in the path.
  ASSERT_EQ(Api("POST", "groups/" + project_ + "/clusters", R"({"name":"a b"})").status, 201);
  std::string path = "groups/" + project_ + "/clusters/a%20b/processArgs";
  HttpAnswer patched = Api("PATCH", path, R"({"noTableScan":true,"oplogSizeMB":2048})");
  ASSERT_EQ(patched.status, 200) << patched.body;
  // Reads the arguments back to prove that they were stored. javascriptEnabled was not sent, so
  // its value is a default, and the size of 7 shows that the two patched members did not replace
  // the whole set.
  json args = Api("GET", path).Json();
  EXPECT_EQ(args["noTableScan"], true);
  EXPECT_EQ(args["oplogSizeMB"], 2048);
  EXPECT_EQ(args["javascriptEnabled"], true);
  EXPECT_EQ(args.size(), 7u);
  // A string where a boolean belongs is refused.
  EXPECT_EQ(Api("PATCH", path, R"({"noTableScan":"yes"})").status, 400);
}

}  // namespace
}  // namespace ko::emulator::testing
