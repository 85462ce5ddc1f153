// Network peering, backups, users, encryption at rest and API keys.
#include "tests/emulator/fixture.h"

namespace ko::emulator::testing {
namespace {

using json = nlohmann::json;

class FamiliesTest : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();  // all delays 0: every change shows at the next read
    project_ = CreateProject("families");
    // Ends with a slash, so the tests append resource names directly.
    g_ = "groups/" + project_ + "/";
  }
  std::string project_, g_;
};

TEST_F(FamiliesTest, ContainerStaysProvisionedWhilePeerExists) {
  HttpAnswer ctr =
      Api("POST", g_ + "containers",
          R"({"ombrixCidrBlock":"10.8.0.0/21","providerName":"AWS","regionName":"US_EAST_1"})");
  ASSERT_EQ(ctr.status, 201) << ctr.body;
  std::string cid = ctr.Json()["id"];
  EXPECT_EQ(ctr.Json()["provisioned"], false);
  HttpAnswer peer = Api("POST", g_ + "peers",
                        json({{"containerId", cid},
                              {"providerName", "AWS"},
                              {"accepterRegionName", "us-east-1"},
                              {"awsAccountId", "1234"},
                              {"routeTableCidrBlock", "192.168.0.0/24"},
                              {"vpcId", "vpc-1"}})
                            .dump());
  ASSERT_EQ(peer.status, 201) << peer.body;
  // The pending state is visible only in the create answer. With zero delays the very next read
  // already shows AVAILABLE.
  EXPECT_EQ(peer.Json()["statusName"], "PENDING_ACCEPTANCE");
  std::string pid = peer.Json()["id"];
  EXPECT_EQ(Api("GET", g_ + "peers/" + pid).Json()["statusName"], "AVAILABLE");
  // The container was created unprovisioned; the peer is what turns the flag on, and while it
  // exists the container cannot be deleted.
  EXPECT_EQ(Api("GET", g_ + "containers/" + cid).Json()["provisioned"], true);
  EXPECT_EQ(Api("DELETE", g_ + "containers/" + cid).status, 409);

  EXPECT_EQ(Api("DELETE", g_ + "peers/" + pid).status, 202);
  EXPECT_EQ(Api("GET", g_ + "peers/" + pid).status, 404);
  // Deleting the peer turns the flag off again, and only then does the container's own deletion
  // succeed.
  EXPECT_EQ(Api("GET", g_ + "containers/" + cid).Json()["provisioned"], false);
  EXPECT_EQ(Api("DELETE", g_ + "containers/" + cid).status, 204);

  HttpAnswer gcp =
      Api("POST", g_ + "containers", R"({"ombrixCidrBlock":"10.9.0.0/18","providerName":"GCP"})");
  ASSERT_EQ(gcp.status, 201);
  HttpAnswer gpeer =
      Api("POST", g_ + "peers",
          json({{"containerId", gcp.Json()["id"]}, {"gcpProjectId", "gp"}, {"networkName", "net"}})
              .dump());
  EXPECT_EQ(gpeer.Json()["status"], "WAITING_FOR_USER");
  // A peer must refer to a container that exists.
  EXPECT_EQ(Api("POST", g_ + "peers", R"({"containerId":"missing"})").status, 404);
}

TEST_F(FamiliesTest, SnapshotRestoreDownloadAndCancel) {
  ASSERT_EQ(Api("POST", g_ + "clusters", R"({"name":"c1"})").status, 201);
  std::string b = g_ + "clusters/c1/backup/";
  HttpAnswer snap = Api("POST", b + "snapshots", R"({"description":"d","retentionInDays":3})");
  ASSERT_EQ(snap.status, 201) << snap.body;
  // As with peers, the first state is seen in the create answer and the settled one at the next
  // read.
  EXPECT_EQ(snap.Json()["status"], "queued");
  std::string sid = snap.Json()["id"];
  EXPECT_EQ(Api("GET", b + "snapshots/" + sid).Json()["status"], "completed");
  EXPECT_EQ(Api("GET", b + "snapshots").Json()["totalCount"], 1);

  HttpAnswer job = Api("POST", b + "restoreJobs",
                       json({{"snapshotId", sid}, {"deliveryType", "download"}}).dump());
  ASSERT_EQ(job.status, 201) << job.body;
  std::string jid = job.Json()["id"];
  json read = Api("GET", b + "restoreJobs/" + jid).Json();
  // A finished download job must offer one URL; the ASSERT stops the test here if it does not.
  ASSERT_EQ(read["deliveryUrl"].size(), 1u);
  EXPECT_FALSE(read.value("finishedAt", "").empty());
  // Deleting a job cancels it but does not remove it: it can still be read, now with "cancelled"
  // set.
  EXPECT_EQ(Api("DELETE", b + "restoreJobs/" + jid).status, 204);
  EXPECT_EQ(Api("GET", b + "restoreJobs/" + jid).Json()["cancelled"], true);

  HttpAnswer automated = Api("POST", b + "restoreJobs",
                             json({{"snapshotId", sid},
                                   {"deliveryType", "automated"},
                                   {"targetClusterName", "c1"},
                                   {"targetGroupId", project_}})
                                 .dump());
  ASSERT_EQ(automated.status, 201) << automated.body;
  // An automated restore, unlike a download, cannot be cancelled and answers 400.
  EXPECT_EQ(Api("DELETE", b + "restoreJobs/" + automated.Json()["id"].get<std::string>()).status,
            400);
  // Two jobs are listed, the cancelled download and the automated one.
  EXPECT_EQ(Api("GET", b + "restoreJobs").Json()["totalCount"], 2);

  // Forces a state that the normal course does not reach here, as the snapshot had already
  // completed.
  ASSERT_TRUE(emu_.ForceState({{"kind", "snapshot"},
                               {"projectId", project_},
                               {"clusterName", "c1"},
                               {"id", sid},
                               {"set", {{"status", "failed"}}}}));
  EXPECT_EQ(Api("GET", b + "snapshots/" + sid).Json()["status"], "failed");
}

TEST_F(FamiliesTest, SecretsAreStoredButNeverShown) {
  HttpAnswer user = Api("POST", g_ + "databaseUsers",
                        R"({"username":"app","password":"s3cret","databaseName":"admin",
                            "roles":[{"roleName":"readWrite","databaseName":"db"}]})");
  ASSERT_EQ(user.status, 201) << user.body;
  // Only the username is given, and it still collides with the user stored under "admin".
  EXPECT_EQ(Api("POST", g_ + "databaseUsers", R"({"username":"app"})").status, 409);
  HttpAnswer enc = Api("PATCH", g_ + "encryptionAtRest",
                       R"({"awsKms":{"enabled":true,"accessKeyID":"AK","secretAccessKey":"s3cret",
                                     "customerMasterKeyID":"cmk","region":"US_EAST_1"},
                           "azureKeyVault":{"enabled":false},"googleCloudKms":{}})");
  ASSERT_EQ(enc.status, 200) << enc.body;
  EXPECT_EQ(enc.Json()["awsKms"]["customerMasterKeyID"], "cmk");
  // The region must be spelled as in the accepted request above, US_EAST_1; the lower-case form
  // with hyphens is refused.
  EXPECT_EQ(Api("PATCH", g_ + "encryptionAtRest", R"({"awsKms":{"region":"us-east-1"}})").status,
            400);
  // The user's password and the KMS secret have the same text, so one search of the raw body
  // covers both, under whatever member name they might appear. The single user's path is the
  // database name followed by the username.
  for (const std::string& path :
       {g_ + "databaseUsers", g_ + "databaseUsers/admin/app", g_ + "encryptionAtRest"}) {
    HttpAnswer a = Api("GET", path);
    EXPECT_EQ(a.status, 200) << path;
    EXPECT_EQ(a.body.find("s3cret"), std::string::npos) << path;
  }
  EXPECT_EQ(Api("DELETE", g_ + "databaseUsers/admin/app").status, 204);
  EXPECT_EQ(Api("GET", g_ + "databaseUsers/admin/app").status, 404);
}

TEST_F(FamiliesTest, ApiKeysAssignmentAndWhitelist) {
  HttpAnswer key = Api("POST", "orgs/o1/apiKeys", R"({"desc":"ci","roles":["ORG_MEMBER"]})");
  ASSERT_EQ(key.status, 201) << key.body;
  std::string id = key.Json()["id"];
  // The create answer gives the private key in full. Later reads must still have a string member
  // privateKey, or get would throw, but it must not contain the full key.
  std::string full = key.Json()["privateKey"];
  EXPECT_EQ(Api("GET", "orgs/o1/apiKeys/" + id).Json()["privateKey"].get<std::string>().find(full),
            std::string::npos);
  // Assigns the existing organisation key to the project by patching it there. The DELETE further
  // down takes back the assignment, not the key, whose whitelist is used afterwards.
  ASSERT_EQ(Api("PATCH", g_ + "apiKeys/" + id, R"({"roles":["GROUP_READ_ONLY"]})").status, 200);
  EXPECT_EQ(Api("GET", g_ + "apiKeys").Json()["totalCount"], 1);
  EXPECT_EQ(Api("DELETE", g_ + "apiKeys/" + id).status, 204);
  EXPECT_EQ(Api("GET", g_ + "apiKeys").Json()["totalCount"], 0);

  std::string wl = "orgs/o1/apiKeys/" + id + "/whitelist";
  ASSERT_EQ(Api("POST", wl, R"([{"ipAddress":"10.0.0.1"},{"cidrBlock":"10.2.0.0/16"}])").status,
            201);
  // The slash of the CIDR block is sent as %2F so that the entry stays one path segment.
  EXPECT_EQ(Api("GET", wl + "/10.2.0.0%2F16").status, 200);
  EXPECT_EQ(Api("DELETE", wl + "/10.0.0.1").status, 204);
  // Two entries were added in one request and one was deleted, which leaves the CIDR block.
  EXPECT_EQ(Api("GET", wl).Json()["totalCount"], 1);
}

}  // namespace
}  // namespace ko::emulator::testing
