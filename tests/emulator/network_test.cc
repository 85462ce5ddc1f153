// Network containers kept busy by clusters, and the forced states the
// provider's network waits are tested with.
#include "tests/emulator/fixture.h"

namespace ko::emulator::testing {
namespace {

using json = nlohmann::json;

// Each test starts its own emulator with one new project and talks to it over digest-authenticated
// HTTP, using emu_.ForceState where a state has to be imposed from outside. A test creates
// containers, gives one a user (a cluster or a peer) or a forced flag, then reads the effect back
// through "provisioned" and the status of a DELETE. Paths are built on g_, which is set once the
// project exists.
class NetworkTest : public EmulatorTest {
 protected:
  void SetUp() override {
    // Must run first: it starts the emulator and fills base_, which CreateProject's request is
    // built from.
    EmulatorTest::SetUp();
    project_ = CreateProject("network");
    g_ = "groups/" + project_ + "/";
  }
  std::string Container(const std::string& body) {
    HttpAnswer a = Api("POST", g_ + "containers", body);
    // Not fatal: on another status the test goes on with an empty id.
    EXPECT_EQ(a.status, 201) << a.body;
    return a.status == 201 ? a.Json()["id"].get<std::string>() : "";
  }
  bool Provisioned(const std::string& id) {
    return Api("GET", g_ + "containers/" + id).Json()["provisioned"].get<bool>();
  }
  std::string project_, g_;
};

TEST_F(NetworkTest, ClusterOfTheProviderAndRegionKeepsTheContainerBusy) {
  std::string east = Container(
      R"({"ombrixCidrBlock":"10.8.0.0/21","providerName":"AWS","regionName":"US_EAST_1"})");
  std::string west = Container(
      R"({"ombrixCidrBlock":"10.9.0.0/21","providerName":"AWS","regionName":"US_WEST_2"})");
  std::string gcp = Container(R"({"ombrixCidrBlock":"10.10.0.0/18","providerName":"GCP"})");
  // The cluster matches only `east` in both provider and region: `west` differs in region, `gcp`
  // in provider.
  ASSERT_EQ(Api("POST", g_ + "clusters",
                R"({"name":"c1","providerSettings":{"providerName":"AWS",
                    "instanceSizeName":"M10","regionName":"US_EAST_1"}})")
                .status,
            201);
  EXPECT_TRUE(Provisioned(east));
  EXPECT_FALSE(Provisioned(west));
  EXPECT_FALSE(Provisioned(gcp));
  EXPECT_EQ(Api("DELETE", g_ + "containers/" + east).status, 409);
  EXPECT_EQ(Api("DELETE", g_ + "containers/" + west).status, 204);
}

TEST_F(NetworkTest, ForcedProvisionedAndStatuses) {
  std::string id =
      Container(R"({"ombrixCidrBlock":"10.8.0.0/21","providerName":"AZURE","region":"US_EAST_2"})");
  std::string err;
  ASSERT_TRUE(emu_.ForceState({{"kind", "container"},
                               {"projectId", project_},
                               {"id", id},
                               {"set", {{"provisioned", true}}}},
                              &err))
      << err;
  // No cluster or peer exists here, so the flag can only come from the forcing, and the DELETE
  // below is refused because of it.
  EXPECT_TRUE(Provisioned(id));
  EXPECT_EQ(Api("DELETE", g_ + "containers/" + id).status, 409);
  // null returns the flag to what the container's users make it.
  ASSERT_TRUE(emu_.ForceState({{"kind", "container"},
                               {"projectId", project_},
                               {"id", id},
                               {"set", {{"provisioned", nullptr}}}},
                              &err))
      << err;
  // Has to be checked before the peer is created, since the peer by itself makes the container
  // provisioned again.
  EXPECT_FALSE(Provisioned(id));

  HttpAnswer peer = Api("POST", g_ + "peers",
                        json({{"containerId", id},
                              {"azureDirectoryId", "d"},
                              {"azureSubscriptionId", "s"},
                              {"resourceGroupName", "rg"},
                              {"vnetName", "v"}})
                            .dump());
  ASSERT_EQ(peer.status, 201) << peer.body;
  std::string pid = peer.Json()["id"];
  // A forced status stays: its pending change is cancelled.
  ASSERT_TRUE(emu_.ForceState({{"kind", "peer"},
                               {"projectId", project_},
                               {"id", pid},
                               {"set", {{"status", "WAITING_FOR_USER"}}}},
                              &err))
      << err;
  EXPECT_EQ(Api("GET", g_ + "peers/" + pid).Json()["status"], "WAITING_FOR_USER");
  EXPECT_TRUE(Provisioned(id));
  // Drops the peer without a DELETE call, so the very next GET already answers 404.
  ASSERT_TRUE(emu_.ForceState(
      {{"kind", "peer"}, {"projectId", project_}, {"id", pid}, {"remove", true}}, &err))
      << err;
  EXPECT_EQ(Api("GET", g_ + "peers/" + pid).status, 404);
}

}  // namespace
}  // namespace ko::emulator::testing
