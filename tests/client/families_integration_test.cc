// Every API family through the real chain (digest over the default transport) against the
// local service emulator: create, read, list, change, delete, and 404 after deletion.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "client/korvaneombrix/all.h"
#include "client/korvaneombrix/digest_transport.h"
#include "emulator/server.h"
#include "http/curl_transport.h"

namespace korvaneombrix::testing {
namespace {

const Context* Bg() { return Context::Background(); }

// A failed ASSERT_ returns from the current function without a value, so this macro fits only
// functions returning void, such as test bodies; a helper that returns something has to use
// EXPECT_ instead.
#define ASSERT_OK(ret) ASSERT_FALSE((ret).err) << #ret << ": " << (ret).err.message()
// Binds the result to r_ first, so a call passed as the argument is sent once although its resp
// and err are both read. The do/while wrapper makes the macro a single statement that ends with a
// semicolon.
#define EXPECT_404(ret)                                                           \
  do {                                                                            \
    auto&& r_ = (ret);                                                            \
    EXPECT_TRUE(IsNotFound(r_.resp, r_.err)) << #ret << ": " << r_.err.message(); \
  } while (0)

class FamiliesIntegrationTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so all tests here talk to one emulator. A failed
  // start is only recorded; SetUp then fails each test with the recorded text.
  static void SetUpTestSuite() {
    emulator_ = new ko::emulator::Emulator();
    std::string error;
    if (!emulator_->Start(options_, &error)) {
      // SetUp takes an empty start_error_ as a successful start, so a failure that gives no text
      // still needs a non-empty message here.
      start_error_ = error.empty() ? "emulator did not start" : error;
    }
  }
  // Runs once after the last test, also when Start failed. Stop comes before delete because it
  // needs the live object.
  static void TearDownTestSuite() {
    emulator_->Stop();
    delete emulator_;
    emulator_ = nullptr;
  }

  // A fatal failure here makes gtest skip the test body, so tests may use client_ without checking
  // it for null.
  void SetUp() override {
    ASSERT_TRUE(start_error_.empty()) << start_error_;
    // Drops what earlier tests left behind. The Projects test relies on this, as it expects its
    // own project to be the only one listed.
    emulator_->Reset();
    client_ = NewClientWithKeys(options_.public_key, options_.private_key);
    ASSERT_NE(client_, nullptr);
  }

  // Stacks the layers that requests pass through: the Client on top, DigestTransport with the
  // given keys below it, and the default HTTP transport at the bottom. Returns null when the
  // emulator's address is not accepted as base URL. The emulator must already be running, since
  // the address is asked from it.
  static std::shared_ptr<Client> NewClientWithKeys(const std::string& pub,
                                                   const std::string& priv) {
    auto digest = std::make_shared<DigestTransport>(pub, priv, http::DefaultTransport());
    std::shared_ptr<Client> c = Client::NewClient(digest);
    if (c->SetBaseURL(emulator_->BaseUrl())) return nullptr;
    return c;
  }

  // A fresh project; its identifier.
  std::string NewProject(const std::string& name) {
    Project p;
    p.Name = name;
    p.OrgID = options_.default_org_id;
    Ret<Project> r = client_->Projects->Create(Bg(), p);
    // EXPECT_ rather than ASSERT_ because this function returns a string. After a failure the test
    // goes on with whatever identifier came back, possibly an empty one.
    EXPECT_FALSE(r.err) << r.err.message();
    EXPECT_FALSE(r.value.ID.empty());
    return r.value.ID;
  }

  // A cluster in `project`, created and read back.
  void NewCluster(const std::string& project, const std::string& name) {
    Cluster c;
    c.Name = name;
    c.ClusterType = "REPLICASET";
    c.ProviderBackupEnabled = true;
    // ProviderSettings is an optional, so it must be given a value before the -> writes below;
    // writing through an empty one is undefined behaviour.
    c.ProviderSettings.emplace();
    c.ProviderSettings->ProviderName = "AWS";
    c.ProviderSettings->InstanceSizeName = "M10";
    c.ProviderSettings->RegionName = "US_EAST_1";
    Ret<Cluster> r = client_->Clusters->Create(Bg(), project, c);
    // A failure here leaves only this helper. The calling test carries on, and its next read of
    // the cluster then fails too.
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(r.value.Name, name);
  }

  // Used both to start the emulator and to build clients, so the keys and the default organization
  // match on the two sides.
  static inline ko::emulator::Options options_;
  // Static because gtest builds a new fixture object for each test while the emulator has to
  // outlive them all.
  static inline ko::emulator::Emulator* emulator_ = nullptr;
  static inline std::string start_error_;
  // Made anew in SetUp, so no client state passes from one test to the next.
  std::shared_ptr<Client> client_;
};

TEST_F(FamiliesIntegrationTest, WrongKeysAreAnErrorResponse) {
  // The public key is the right one and only the private key differs, so the refusal comes from
  // the digest computed with it, not from an unknown user.
  auto wrong = NewClientWithKeys(options_.public_key, "not-the-key");
  Ret<Projects> r = wrong->Projects->GetAllProjects(Bg());
  ASSERT_TRUE(r.err);
  // The refusal must arrive as an answer from the service, with a Response beside the error; a
  // transport failure would have no status to read. ASSERT_ guards the dereference below.
  ASSERT_NE(r.resp, nullptr);
  EXPECT_EQ(r.resp->StatusCode(), 401);
}

TEST_F(FamiliesIntegrationTest, Projects) {
  std::string id = NewProject("proj a");
  Ret<Project> got = client_->Projects->GetOneProject(Bg(), id);
  ASSERT_OK(got);
  EXPECT_EQ(got.value.Name, "proj a");
  // The space in the name has to survive path escaping on the way out and decoding in the emulator
  // for the lookup to match.
  Ret<Project> by_name = client_->Projects->GetOneProjectByName(Bg(), "proj a");
  ASSERT_OK(by_name);
  EXPECT_EQ(by_name.value.ID, id);
  Ret<Projects> all = client_->Projects->GetAllProjects(Bg());
  ASSERT_OK(all);
  ASSERT_EQ(all.value.Results.size(), 1u);
  EXPECT_EQ(all.value.TotalCount, 1);

  Team team;
  team.TeamID = "t1";
  team.Roles = {RoleName{"GROUP_OWNER"}};
  ASSERT_OK(client_->Projects->AddTeamsToProject(Bg(), id, team));
  Ret<TeamsAssigned> teams = client_->Projects->GetProjectTeamsAssigned(Bg(), id);
  ASSERT_OK(teams);
  ASSERT_EQ(teams.value.Results.size(), 1u);
  EXPECT_EQ(teams.value.Results[0].TeamID, "t1");

  ASSERT_OK(client_->Projects->Delete(Bg(), id));
  EXPECT_404(client_->Projects->GetOneProject(Bg(), id));
}

// Entries are addressed by their own text, either a CIDR block or a single address, so both forms
// are created and read back.
TEST_F(FamiliesIntegrationTest, ProjectIPWhitelist) {
  std::string p = NewProject("wl");
  std::vector<ProjectIPWhitelist> entries(2);
  entries[0].CIDRBlock = "10.1.0.0/16";
  entries[0].Comment = "office";
  entries[1].IPAddress = "2001:db8::1";
  auto created = client_->ProjectIPWhitelist->Create(Bg(), p, entries);
  ASSERT_OK(created);
  EXPECT_EQ(created.value.size(), 2u);

  auto got = client_->ProjectIPWhitelist->Get(Bg(), p, "10.1.0.0/16");
  ASSERT_OK(got);
  EXPECT_EQ(got.value.CIDRBlock, "10.1.0.0/16");
  EXPECT_EQ(got.value.Comment, "office");
  ASSERT_OK(client_->ProjectIPWhitelist->Get(Bg(), p, "2001:db8::1"));

  // Update takes a list like Create does, even when a single entry changes.
  std::vector<ProjectIPWhitelist> changed(1);
  changed[0].CIDRBlock = "10.1.0.0/16";
  changed[0].Comment = "moved";
  ASSERT_OK(client_->ProjectIPWhitelist->Update(Bg(), p, "10.1.0.0/16", changed));
  EXPECT_EQ(client_->ProjectIPWhitelist->Get(Bg(), p, "10.1.0.0/16").value.Comment, "moved");

  auto list = client_->ProjectIPWhitelist->List(Bg(), p, nullptr);
  ASSERT_OK(list);
  // Still two entries after the update: it replaced the comment of the existing block instead of
  // adding a third entry.
  EXPECT_EQ(list.value.size(), 2u);

  ASSERT_OK(client_->ProjectIPWhitelist->Delete(Bg(), p, "10.1.0.0/16"));
  EXPECT_404(client_->ProjectIPWhitelist->Get(Bg(), p, "10.1.0.0/16"));
}

TEST_F(FamiliesIntegrationTest, DatabaseUsers) {
  std::string p = NewProject("users");
  DatabaseUser u;
  u.Username = "app user";
  u.Password = "secret";
  u.DatabaseName = "admin";
  u.GroupID = p;
  // The values are role, database and collection in that order; an empty collection leaves the
  // role on the whole database.
  u.Roles = {Role{"readWrite", "db1", ""}};
  ASSERT_OK(client_->DatabaseUsers->Create(Bg(), p, u));

  auto got = client_->DatabaseUsers->Get(Bg(), p, "app user");
  ASSERT_OK(got);
  EXPECT_EQ(got.value.Username, "app user");
  ASSERT_EQ(got.value.Roles.size(), 1u);
  EXPECT_EQ(got.value.Roles[0].DatabaseName, "db1");

  // The record just read is sent back as the change. The new role differs in all its values, so
  // finding c1 in the list below proves that the update was stored.
  got.value.Roles = {Role{"read", "db2", "c1"}};
  got.value.Password = "";
  ASSERT_OK(client_->DatabaseUsers->Update(Bg(), p, "app user", got.value));
  auto list = client_->DatabaseUsers->List(Bg(), p, nullptr);
  ASSERT_OK(list);
  // One user, not two: the update must change the existing user in place.
  ASSERT_EQ(list.value.size(), 1u);
  ASSERT_EQ(list.value[0].Roles.size(), 1u);
  EXPECT_EQ(list.value[0].Roles[0].CollectionName, "c1");

  ASSERT_OK(client_->DatabaseUsers->Delete(Bg(), p, "app user"));
  EXPECT_404(client_->DatabaseUsers->Get(Bg(), p, "app user"));
}

TEST_F(FamiliesIntegrationTest, Clusters) {
  std::string p = NewProject("clusters");
  NewCluster(p, "c1");
  auto got = client_->Clusters->Get(Bg(), p, "c1");
  ASSERT_OK(got);
  EXPECT_EQ(got.value.GroupID, p);
  // ASSERT_ stops the test before the dereference below, which is undefined on an empty optional.
  ASSERT_TRUE(got.value.ProviderSettings.has_value());
  EXPECT_EQ(got.value.ProviderSettings->InstanceSizeName, "M10");

  auto list = client_->Clusters->List(Bg(), p, nullptr);
  ASSERT_OK(list);
  EXPECT_EQ(list.value.size(), 1u);

  // Only the disk size is set, so this is a partial change to the cluster that is named in the
  // path.
  Cluster change;
  change.DiskSizeGB = 40.5;
  auto updated = client_->Clusters->Update(Bg(), p, "c1", change);
  ASSERT_OK(updated);
  // Comparing with a filled optional also fails when the field is missing from the answer, which a
  // bare number could not tell apart from a default.
  EXPECT_EQ(updated.value.DiskSizeGB, std::optional<double>(40.5));

  // Process arguments are written and read through calls of their own, so they are checked with
  // GetProcessArgs and not on the cluster record.
  ProcessArgs args;
  args.NoTableScan = true;
  args.OplogSizeMB = 2048;
  ASSERT_OK(client_->Clusters->UpdateProcessArgs(Bg(), p, "c1", args));
  auto read_args = client_->Clusters->GetProcessArgs(Bg(), p, "c1");
  ASSERT_OK(read_args);
  EXPECT_EQ(read_args.value.NoTableScan, std::optional<bool>(true));
  EXPECT_EQ(read_args.value.OplogSizeMB, std::optional<int64_t>(2048));

  ASSERT_OK(client_->Clusters->Delete(Bg(), p, "c1"));
  EXPECT_404(client_->Clusters->Get(Bg(), p, "c1"));
}

TEST_F(FamiliesIntegrationTest, ContainersPeersAndPrivateIpMode) {
  std::string p = NewProject("net");
  Container c;
  c.OmbrixCIDRBlock = "10.8.0.0/21";
  c.ProviderName = "AWS";
  c.RegionName = "US_EAST_1";
  auto created = client_->Containers->Create(Bg(), p, c);
  ASSERT_OK(created);
  const std::string cid = created.value.ID;
  // Stops here on an empty identifier, since Get and Delete would reject it before sending
  // anything and the failures below would mislead.
  ASSERT_FALSE(cid.empty());
  auto got = client_->Containers->Get(Bg(), p, cid);
  ASSERT_OK(got);
  EXPECT_EQ(got.value.OmbrixCIDRBlock, "10.8.0.0/21");
  Container change;
  change.OmbrixCIDRBlock = "10.9.0.0/21";
  change.ProviderName = "AWS";
  ASSERT_OK(client_->Containers->Update(Bg(), p, cid, change));
  auto containers = client_->Containers->List(Bg(), p, nullptr);
  ASSERT_OK(containers);
  ASSERT_EQ(containers.value.size(), 1u);
  EXPECT_EQ(containers.value[0].OmbrixCIDRBlock, "10.9.0.0/21");

  Peer peer;
  // The peer refers to the container by the identifier the emulator gave it, so the container has
  // to be created first. Below, the peer is deleted before its container.
  peer.ContainerID = cid;
  peer.ProviderName = "AWS";
  peer.AccepterRegionName = "us-east-1";
  peer.AWSAccountId = "123456789012";
  peer.RouteTableCIDRBlock = "192.168.0.0/24";
  peer.VpcID = "vpc-1";
  auto made = client_->Peers->Create(Bg(), p, peer);
  ASSERT_OK(made);
  const std::string pid = made.value.ID;
  ASSERT_FALSE(pid.empty());
  auto read_peer = client_->Peers->Get(Bg(), p, pid);
  ASSERT_OK(read_peer);
  EXPECT_EQ(read_peer.value.VpcID, "vpc-1");
  // Starts from a copy of the stored peer, so the change carries its other fields along with the
  // new route block.
  Peer peer_change = read_peer.value;
  peer_change.RouteTableCIDRBlock = "192.168.1.0/24";
  ASSERT_OK(client_->Peers->Update(Bg(), p, pid, peer_change));
  auto peers = client_->Peers->List(Bg(), p, nullptr);
  ASSERT_OK(peers);
  EXPECT_EQ(peers.value.size(), 1u);
  ASSERT_OK(client_->Peers->Delete(Bg(), p, pid));
  EXPECT_404(client_->Peers->Get(Bg(), p, pid));

  // Forgets the requests made so far, among them the DELETE of the peer, which would otherwise be
  // counted below.
  emulator_->ClearJournal();
  ASSERT_OK(client_->Containers->Delete(Bg(), p, cid));
  EXPECT_404(client_->Containers->Get(Bg(), p, cid));
  // Through the whole chain, both tries of the container delete go without a Content-Type.
  int deletes = 0;
  for (const auto& e : emulator_->Journal()) {
    // The journal also holds the GET tries of the check for 404, which are skipped here.
    if (e.value("method", "") != "DELETE") continue;
    ++deletes;
    EXPECT_FALSE(e["headers"].contains("Content-Type")) << e.dump();
  }
  // Digest authentication takes two tries: the first draws the 401 challenge and the second
  // answers it. The exact count also keeps the loop from passing when it saw no DELETE at all.
  EXPECT_EQ(deletes, 2);

  PrivateIPMode on{true};
  ASSERT_OK(client_->PrivateIPMode->Update(Bg(), p, on));
  auto mode = client_->PrivateIPMode->Get(Bg(), p);
  ASSERT_OK(mode);
  EXPECT_EQ(mode.value.Enabled, std::optional<bool>(true));
  // A project that does not exist must give 404 and not a default mode.
  EXPECT_404(client_->PrivateIPMode->Get(Bg(), "000000000000000000000000"));
}

TEST_F(FamiliesIntegrationTest, EncryptionAtRest) {
  std::string p = NewProject("ear");
  EncryptionAtRest rec;
  // Create takes no project argument, so the record itself has to name the project.
  rec.GroupID = p;
  rec.AwsKms.Enabled = true;
  rec.AwsKms.AccessKeyID = "AKIA";
  rec.AwsKms.SecretAccessKey = "s";
  rec.AwsKms.CustomerMasterKeyID = "cmk";
  rec.AwsKms.Region = "US_EAST_1";
  ASSERT_OK(client_->EncryptionsAtRest->Create(Bg(), rec));
  auto got = client_->EncryptionsAtRest->Get(Bg(), p);
  ASSERT_OK(got);
  EXPECT_EQ(got.value.AwsKms.Enabled, std::optional<bool>(true));
  EXPECT_EQ(got.value.AwsKms.CustomerMasterKeyID, "cmk");

  ASSERT_OK(client_->EncryptionsAtRest->Delete(Bg(), p));
  // Deleting does not lead to 404 in this family: the settings stay readable and each provider
  // reports Enabled as false. Comparing with a filled optional requires that false is really
  // present in the answer.
  got = client_->EncryptionsAtRest->Get(Bg(), p);
  ASSERT_OK(got);
  EXPECT_EQ(got.value.AwsKms.Enabled, std::optional<bool>(false));
  EXPECT_EQ(got.value.AzureKeyVault.Enabled, std::optional<bool>(false));
  EXPECT_EQ(got.value.GoogleCloudKms.Enabled, std::optional<bool>(false));
}

TEST_F(FamiliesIntegrationTest, SnapshotsAndRestoreJobs) {
  std::string p = NewProject("backup");
  NewCluster(p, "c1");
  // One set of path parameters serves every call in this test and is filled as identifiers become
  // known: project and cluster first, then SnapshotID, then JobID.
  SnapshotReqPathParameters params;
  params.GroupID = p;
  params.ClusterName = "c1";
  CloudProviderSnapshot snap;
  snap.Description = "nightly";
  snap.RetentionInDays = 3;
  auto made = client_->CloudProviderSnapshots->Create(Bg(), params, snap);
  ASSERT_OK(made);
  params.SnapshotID = made.value.ID;
  ASSERT_FALSE(params.SnapshotID.empty());
  auto one = client_->CloudProviderSnapshots->GetOneCloudProviderSnapshot(Bg(), params);
  ASSERT_OK(one);
  EXPECT_EQ(one.value.Description, "nightly");
  // The same parameters go to the list call, although SnapshotID is already set by now.
  auto all = client_->CloudProviderSnapshots->GetAllCloudProviderSnapshots(Bg(), params);
  ASSERT_OK(all);
  EXPECT_EQ(all.value.TotalCount, 1);

  CloudProviderSnapshotRestoreJob job;
  job.SnapshotID = params.SnapshotID;
  job.DeliveryType = "automated";
  job.TargetClusterName = "c1";
  job.TargetGroupID = p;
  auto started = client_->CloudProviderSnapshotRestoreJobs->Create(Bg(), params, job);
  ASSERT_OK(started);
  params.JobID = started.value.ID;
  ASSERT_FALSE(params.JobID.empty());
  auto read_job = client_->CloudProviderSnapshotRestoreJobs->Get(Bg(), params);
  ASSERT_OK(read_job);
  EXPECT_EQ(read_job.value.TargetClusterName, "c1");
  auto jobs = client_->CloudProviderSnapshotRestoreJobs->List(Bg(), params);
  ASSERT_OK(jobs);
  EXPECT_EQ(jobs.value.Results.size(), 1u);

  // A download job drops its targets, and cancelling it marks it cancelled.
  CloudProviderSnapshotRestoreJob download = job;
  download.DeliveryType = "download";
  auto offered = client_->CloudProviderSnapshotRestoreJobs->Create(Bg(), params, download);
  ASSERT_OK(offered);
  // The copied job still asked for cluster c1 as target, so the empty name shows that the emulator
  // dropped it for a download.
  EXPECT_EQ(offered.value.TargetClusterName, "");
  // From here on the parameters point at the download job; the automated one is left alone.
  params.JobID = offered.value.ID;
  ASSERT_OK(client_->CloudProviderSnapshotRestoreJobs->Delete(Bg(), params));
  // A cancelled job can still be read, so the check is on its flag and not on a 404.
  read_job = client_->CloudProviderSnapshotRestoreJobs->Get(Bg(), params);
  ASSERT_OK(read_job);
  EXPECT_TRUE(read_job.value.Cancelled);

  ASSERT_OK(client_->CloudProviderSnapshots->Delete(Bg(), params));
  EXPECT_404(client_->CloudProviderSnapshots->GetOneCloudProviderSnapshot(Bg(), params));
}

TEST_F(FamiliesIntegrationTest, ApiKeys) {
  const std::string org = options_.default_org_id;
  APIKeyInput input;
  input.Desc = "ci key";
  input.Roles = {"ORG_MEMBER"};
  auto key = client_->APIKeys->Create(Bg(), org, input);
  ASSERT_OK(key);
  const std::string kid = key.value.ID;
  ASSERT_FALSE(kid.empty());
  EXPECT_FALSE(key.value.PublicKey.empty());
  auto got = client_->APIKeys->Get(Bg(), org, kid);
  ASSERT_OK(got);
  EXPECT_EQ(got.value.Desc, "ci key");
  input.Desc = "renamed";
  ASSERT_OK(client_->APIKeys->Update(Bg(), org, kid, input));
  auto keys = client_->APIKeys->List(Bg(), org, nullptr);
  ASSERT_OK(keys);
  bool found = false;
  // Looks for one key with both the right ID and the new description, rather than counting,
  // because the organization may hold other keys.
  for (const APIKey& k : keys.value) found = found || (k.ID == kid && k.Desc == "renamed");
  EXPECT_TRUE(found);

  // One single address and one block, to cover both kinds of entry. The block is later read and
  // deleted by its text, slash included.
  std::vector<WhitelistAPIKeysReq> reqs(2);
  reqs[0].IPAddress = "1.2.3.4";
  reqs[1].CidrBlock = "10.0.0.0/8";
  ASSERT_OK(client_->WhitelistAPIKeys->Create(Bg(), org, kid, reqs));
  auto entry = client_->WhitelistAPIKeys->Get(Bg(), org, kid, "10.0.0.0/8");
  ASSERT_OK(entry);
  EXPECT_EQ(entry.value.CidrBlock, "10.0.0.0/8");
  auto wl = client_->WhitelistAPIKeys->List(Bg(), org, kid);
  ASSERT_OK(wl);
  EXPECT_EQ(wl.value.TotalCount, 2);
  ASSERT_OK(client_->WhitelistAPIKeys->Delete(Bg(), org, kid, "10.0.0.0/8"));
  EXPECT_404(client_->WhitelistAPIKeys->Get(Bg(), org, kid, "10.0.0.0/8"));

  std::string p = NewProject("keys");
  // The outer braces are the record and the inner ones its list of roles.
  AssignAPIKey assign{{"GROUP_READ_ONLY"}};
  ASSERT_OK(client_->ProjectAPIKeys->Assign(Bg(), p, kid, &assign));
  auto project_keys = client_->ProjectAPIKeys->List(Bg(), p, nullptr);
  ASSERT_OK(project_keys);
  // The project is new, so the assigned key must be the only one it has.
  ASSERT_EQ(project_keys.value.size(), 1u);
  EXPECT_EQ(project_keys.value[0].ID, kid);
  // Removes the key from the project only. It still exists in the organization, which is why the
  // delete further down succeeds.
  ASSERT_OK(client_->ProjectAPIKeys->Unassign(Bg(), p, kid));
  APIKeyInput project_input;
  project_input.Desc = "project key";
  project_input.Roles = {"GROUP_OWNER"};
  ASSERT_OK(client_->ProjectAPIKeys->Create(Bg(), p, project_input));

  ASSERT_OK(client_->APIKeys->Delete(Bg(), org, kid));
  EXPECT_404(client_->APIKeys->Get(Bg(), org, kid));
}

}  // namespace
}  // namespace korvaneombrix::testing
