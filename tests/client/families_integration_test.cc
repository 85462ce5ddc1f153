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

// A failed check returns from the enclosing function, so this macro fits only in functions that
// return void. The lines after it may then rely on the result's value.
#define ASSERT_OK(ret) ASSERT_FALSE((ret).err) << #ret << ": " << (ret).err.message()
// Binds the result to r_ first, so a call written as the argument is sent a single time although
// its response and error are read more than once. The check is not fatal, and the do/while makes
// the macro one statement that takes a semicolon.
#define EXPECT_404(ret)                                                           \
  do {                                                                            \
    auto&& r_ = (ret);                                                            \
    EXPECT_TRUE(IsNotFound(r_.resp, r_.err)) << #ret << ": " << r_.err.message(); \
  } while (0)

// The tests share one emulator, started before the first of them, while each test gets its own
// client. SetUp() calls Reset() before each test, and the exact counts asserted below depend on
// nothing being left over from an earlier test.
class FamiliesIntegrationTest : public ::testing::Test {
 protected:
  // Runs once for the suite. A failed start is stored in start_error_ instead of being asserted
  // here, and SetUp() then turns it into a failure of each test. The emulator is held by a raw
  // pointer, owned by the suite until TearDownTestSuite().
  static void SetUpTestSuite() {
    emulator_ = new ko::emulator::Emulator();
    std::string error;
    if (!emulator_->Start(options_, &error)) {
      // The text must not be empty, because SetUp() takes an empty start_error_ to mean that the
      // emulator is running.
      start_error_ = error.empty() ? "emulator did not start" : error;
    }
  }
  // Stops the server before freeing it. This also runs after a failed start, so Stop() is then
  // called on an emulator that did not come up.
  static void TearDownTestSuite() {
    emulator_->Stop();
    delete emulator_;
    emulator_ = nullptr;
  }

  // The start error is checked first, since the fatal assertion returns before Reset() reaches an
  // emulator that is not running. A fatal failure here also makes googletest skip the test body.
  void SetUp() override {
    ASSERT_TRUE(start_error_.empty()) << start_error_;
    emulator_->Reset();
    client_ = NewClientWithKeys(options_.public_key, options_.private_key);
    ASSERT_NE(client_, nullptr);
  }

  // Builds the chain from the inside out: the default transport, digest authentication over it,
  // then a client pointed at the emulator's address. The keys are parameters so that a test can
  // build a second client with other ones. Returns null when the base URL is refused, which
  // SetUp() checks.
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
    p.name = name;
    p.org_id = options_.default_org_id;
    Ret<Project> r = client_->projects->Create(Bg(), p);
    // These checks are not fatal because the fatal ones cannot be used in a function that returns
    // a value. After a failure the caller still gets an identifier, possibly an empty one.
    EXPECT_FALSE(r.err) << r.err.message();
    EXPECT_FALSE(r.value.id.empty());
    return r.value.id;
  }

  // A cluster in `project`, created and read back.
  void NewCluster(const std::string& project, const std::string& name) {
    Cluster c;
    c.name = name;
    c.cluster_type = "REPLICASET";
    c.provider_backup_enabled = true;
    // The provider settings are optional and start out absent, so they must be created before
    // their members can be set through the arrow.
    c.provider_settings.emplace();
    c.provider_settings->provider_name = "AWS";
    c.provider_settings->instance_size_name = "M10";
    c.provider_settings->region_name = "US_EAST_1";
    Ret<Cluster> r = client_->clusters->Create(Bg(), project, c);
    // A fatal failure leaves this helper but not the calling test, which goes on with its next
    // line. That line then reports its own failure, such as a cluster that cannot be read.
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(r.value.name, name);
  }

  // The emulator starts with these options and the tests take their keys and organisation from
  // them, so both sides agree without repeated literals.
  static inline ko::emulator::Options options_;
  static inline ko::emulator::Emulator* emulator_ = nullptr;
  static inline std::string start_error_;
  std::shared_ptr<Client> client_;
};

// The public key is right and the private key is not, so the digest cannot match. The call must
// fail and still hand back the response, because callers read the status from it.
TEST_F(FamiliesIntegrationTest, WrongKeysAreAnErrorResponse) {
  auto wrong = NewClientWithKeys(options_.public_key, "not-the-key");
  Ret<Projects> r = wrong->projects->GetAllProjects(Bg());
  ASSERT_TRUE(r.err);
  ASSERT_NE(r.resp, nullptr);
  EXPECT_EQ(r.resp->StatusCode(), 401);
}

TEST_F(FamiliesIntegrationTest, Projects) {
  std::string id = NewProject("proj a");
  Ret<Project> got = client_->projects->GetOneProject(Bg(), id);
  ASSERT_OK(got);
  EXPECT_EQ(got.value.name, "proj a");
  Ret<Project> by_name = client_->projects->GetOneProjectByName(Bg(), "proj a");
  ASSERT_OK(by_name);
  EXPECT_EQ(by_name.value.id, id);
  Ret<Projects> all = client_->projects->GetAllProjects(Bg());
  ASSERT_OK(all);
  // Exactly one project, which holds because Reset() ran before this test and NewProject() was
  // called once.
  ASSERT_EQ(all.value.results.size(), 1u);
  EXPECT_EQ(all.value.total_count, 1);

  Team team;
  team.team_id = "t1";
  team.roles = {RoleName{"GROUP_OWNER"}};
  ASSERT_OK(client_->projects->AddTeamsToProject(Bg(), id, team));
  Ret<TeamsAssigned> teams = client_->projects->GetProjectTeamsAssigned(Bg(), id);
  ASSERT_OK(teams);
  ASSERT_EQ(teams.value.results.size(), 1u);
  EXPECT_EQ(teams.value.results[0].team_id, "t1");

  ASSERT_OK(client_->projects->Delete(Bg(), id));
  EXPECT_404(client_->projects->GetOneProject(Bg(), id));
}

TEST_F(FamiliesIntegrationTest, ProjectIPWhitelist) {
  std::string p = NewProject("wl");
  std::vector<ProjectIPWhitelist> entries(2);
  entries[0].cidr_block = "10.1.0.0/16";
  entries[0].comment = "office";
  entries[1].ip_address = "2001:db8::1";
  auto created = client_->project_ip_whitelist->Create(Bg(), p, entries);
  ASSERT_OK(created);
  EXPECT_EQ(created.value.size(), 2u);

  auto got = client_->project_ip_whitelist->Get(Bg(), p, "10.1.0.0/16");
  ASSERT_OK(got);
  EXPECT_EQ(got.value.cidr_block, "10.1.0.0/16");
  EXPECT_EQ(got.value.comment, "office");
  ASSERT_OK(client_->project_ip_whitelist->Get(Bg(), p, "2001:db8::1"));

  std::vector<ProjectIPWhitelist> changed(1);
  changed[0].cidr_block = "10.1.0.0/16";
  changed[0].comment = "moved";
  ASSERT_OK(client_->project_ip_whitelist->Update(Bg(), p, "10.1.0.0/16", changed));
  // Reads the entry again instead of trusting the update's own answer, so the check is on what was
  // stored.
  EXPECT_EQ(client_->project_ip_whitelist->Get(Bg(), p, "10.1.0.0/16").value.comment, "moved");

  auto list = client_->project_ip_whitelist->List(Bg(), p, nullptr);
  ASSERT_OK(list);
  EXPECT_EQ(list.value.size(), 2u);

  ASSERT_OK(client_->project_ip_whitelist->Delete(Bg(), p, "10.1.0.0/16"));
  EXPECT_404(client_->project_ip_whitelist->Get(Bg(), p, "10.1.0.0/16"));
}

// The user name contains a space, so the read, update and delete by name also exercise path
// escaping against a real server.
TEST_F(FamiliesIntegrationTest, DatabaseUsers) {
  std::string p = NewProject("users");
  DatabaseUser u;
  u.username = "app user";
  u.password = "secret";
  u.database_name = "admin";
  u.group_id = p;
  u.roles = {Role{"readWrite", "db1", ""}};
  ASSERT_OK(client_->database_users->Create(Bg(), p, u));

  auto got = client_->database_users->Get(Bg(), p, "app user");
  ASSERT_OK(got);
  EXPECT_EQ(got.value.username, "app user");
  ASSERT_EQ(got.value.roles.size(), 1u);
  EXPECT_EQ(got.value.roles[0].database_name, "db1");

  // The record just read is sent back with new roles and a blank password. The collection c1
  // occurs only in the new role, so finding it in the list shows that the old role was replaced.
  got.value.roles = {Role{"read", "db2", "c1"}};
  got.value.password = "";
  ASSERT_OK(client_->database_users->Update(Bg(), p, "app user", got.value));
  auto list = client_->database_users->List(Bg(), p, nullptr);
  ASSERT_OK(list);
  ASSERT_EQ(list.value.size(), 1u);
  ASSERT_EQ(list.value[0].roles.size(), 1u);
  EXPECT_EQ(list.value[0].roles[0].collection_name, "c1");

  ASSERT_OK(client_->database_users->Delete(Bg(), p, "app user"));
  EXPECT_404(client_->database_users->Get(Bg(), p, "app user"));
}

TEST_F(FamiliesIntegrationTest, Clusters) {
  std::string p = NewProject("clusters");
  NewCluster(p, "c1");
  auto got = client_->clusters->Get(Bg(), p, "c1");
  ASSERT_OK(got);
  EXPECT_EQ(got.value.group_id, p);
  ASSERT_TRUE(got.value.provider_settings.has_value());
  EXPECT_EQ(got.value.provider_settings->instance_size_name, "M10");

  auto list = client_->clusters->List(Bg(), p, nullptr);
  ASSERT_OK(list);
  EXPECT_EQ(list.value.size(), 1u);

  // Only the disk size is set; the other members keep their defaults, so this is a change to one
  // value of the cluster.
  Cluster change;
  change.disk_size_gb = 40.5;
  auto updated = client_->clusters->Update(Bg(), p, "c1", change);
  ASSERT_OK(updated);
  // The member is optional, and comparing it with a filled optional fails both when it is absent
  // and when it differs. 40.5 has an exact binary form, so plain equality is enough.
  EXPECT_EQ(updated.value.disk_size_gb, std::optional<double>(40.5));

  ProcessArgs args;
  args.no_table_scan = true;
  args.oplog_size_mb = 2048;
  ASSERT_OK(client_->clusters->UpdateProcessArgs(Bg(), p, "c1", args));
  // The arguments are fetched by a separate call, which shows that they were stored and not merely
  // echoed by the update.
  auto read_args = client_->clusters->GetProcessArgs(Bg(), p, "c1");
  ASSERT_OK(read_args);
  EXPECT_EQ(read_args.value.no_table_scan, std::optional<bool>(true));
  EXPECT_EQ(read_args.value.oplog_size_mb, std::optional<int64_t>(2048));

  ASSERT_OK(client_->clusters->Delete(Bg(), p, "c1"));
  EXPECT_404(client_->clusters->Get(Bg(), p, "c1"));
}

// The order matters: the peer refers to the container by identifier, so the container is created
// first and the peer is deleted before it.
TEST_F(FamiliesIntegrationTest, ContainersPeersAndPrivateIpMode) {
  std::string p = NewProject("net");
  Container c;
  c.ombrix_cidr_block = "10.8.0.0/21";
  c.provider_name = "AWS";
  c.region_name = "US_EAST_1";
  auto created = client_->containers->Create(Bg(), p, c);
  ASSERT_OK(created);
  // The service assigns the identifier, and the later paths are built from it. An empty one would
  // make the following calls fail for a misleading reason, hence the fatal check below.
  const std::string cid = created.value.id;
  ASSERT_FALSE(cid.empty());
  auto got = client_->containers->Get(Bg(), p, cid);
  ASSERT_OK(got);
  EXPECT_EQ(got.value.ombrix_cidr_block, "10.8.0.0/21");
  Container change;
  change.ombrix_cidr_block = "10.9.0.0/21";
  change.provider_name = "AWS";
  ASSERT_OK(client_->containers->Update(Bg(), p, cid, change));
  auto containers = client_->containers->List(Bg(), p, nullptr);
  ASSERT_OK(containers);
  ASSERT_EQ(containers.value.size(), 1u);
  // One container with the new block shows that the update changed it in place.
  EXPECT_EQ(containers.value[0].ombrix_cidr_block, "10.9.0.0/21");

  Peer peer;
  peer.container_id = cid;
  peer.provider_name = "AWS";
  peer.accepter_region_name = "us-east-1";
  peer.aws_account_id = "123456789012";
  peer.route_table_cidr_block = "192.168.0.0/24";
  peer.vpc_id = "vpc-1";
  auto made = client_->peers->Create(Bg(), p, peer);
  ASSERT_OK(made);
  const std::string pid = made.value.id;
  ASSERT_FALSE(pid.empty());
  auto read_peer = client_->peers->Get(Bg(), p, pid);
  ASSERT_OK(read_peer);
  EXPECT_EQ(read_peer.value.vpc_id, "vpc-1");
  // Starts from the record that was read, so the update carries the peer's existing values along
  // with the new route table block.
  Peer peer_change = read_peer.value;
  peer_change.route_table_cidr_block = "192.168.1.0/24";
  ASSERT_OK(client_->peers->Update(Bg(), p, pid, peer_change));
  auto peers = client_->peers->List(Bg(), p, nullptr);
  ASSERT_OK(peers);
  EXPECT_EQ(peers.value.size(), 1u);
  ASSERT_OK(client_->peers->Delete(Bg(), p, pid));
  EXPECT_404(client_->peers->Get(Bg(), p, pid));

  // Drops the requests recorded so far. The peer delete above is one of them, and it would
  // otherwise be counted and have its headers checked below.
  emulator_->ClearJournal();
  ASSERT_OK(client_->containers->Delete(Bg(), p, cid));
  EXPECT_404(client_->containers->Get(Bg(), p, cid));
  // Through the whole chain, the container delete (sent once, on the kept digest nonce) goes
  // without a Content-Type.
  int deletes = 0;
  for (const auto& e : emulator_->Journal()) {
    // The read that follows the delete is recorded too and is passed over here. An entry without a
    // method counts as an empty string and is skipped as well.
    if (e.value("method", "") != "DELETE") continue;
    ++deletes;
    EXPECT_FALSE(e["headers"].contains("Content-Type")) << e.dump();
  }
  // Guards the loop as well as the count: with no recorded delete, the header check would pass
  // without having looked at anything. Two would mean that the request was repeated, for example
  // after a new digest challenge.
  EXPECT_EQ(deletes, 1);

  PrivateIPMode on{true};
  ASSERT_OK(client_->private_ip_mode->Update(Bg(), p, on));
  auto mode = client_->private_ip_mode->Get(Bg(), p);
  ASSERT_OK(mode);
  EXPECT_EQ(mode.value.enabled, std::optional<bool>(true));
  // No project was created under this identifier, so the read must report not found, unlike the
  // one above.
  EXPECT_404(client_->private_ip_mode->Get(Bg(), "000000000000000000000000"));
}

// Create takes the project from the record's group_id, while Get and Delete take it as an
// argument.
TEST_F(FamiliesIntegrationTest, EncryptionAtRest) {
  std::string p = NewProject("ear");
  EncryptionAtRest rec;
  rec.group_id = p;
  rec.aws_kms.enabled = true;
  rec.aws_kms.access_key_id = "AKIA";
  rec.aws_kms.secret_access_key = "s";
  rec.aws_kms.customer_master_key_id = "cmk";
  rec.aws_kms.region = "US_EAST_1";
  ASSERT_OK(client_->encryptions_at_rest->Create(Bg(), rec));
  auto got = client_->encryptions_at_rest->Get(Bg(), p);
  ASSERT_OK(got);
  EXPECT_EQ(got.value.aws_kms.enabled, std::optional<bool>(true));
  EXPECT_EQ(got.value.aws_kms.customer_master_key_id, "cmk");

  ASSERT_OK(client_->encryptions_at_rest->Delete(Bg(), p));
  // Unlike the other families, a read after the delete succeeds. The record remains and reports
  // each of the three key providers as disabled, with false present and not just missing.
  got = client_->encryptions_at_rest->Get(Bg(), p);
  ASSERT_OK(got);
  EXPECT_EQ(got.value.aws_kms.enabled, std::optional<bool>(false));
  EXPECT_EQ(got.value.azure_key_vault.enabled, std::optional<bool>(false));
  EXPECT_EQ(got.value.google_cloud_kms.enabled, std::optional<bool>(false));
}

// One params object carries the path identifiers through the whole test and is filled in as they
// become known: project and cluster first, then the snapshot, then the job. Each call depends on
// the members set before it.
TEST_F(FamiliesIntegrationTest, SnapshotsAndRestoreJobs) {
  std::string p = NewProject("backup");
  NewCluster(p, "c1");
  SnapshotReqPathParameters params;
  params.group_id = p;
  params.cluster_name = "c1";
  CloudProviderSnapshot snap;
  snap.description = "nightly";
  snap.retention_in_days = 3;
  auto made = client_->cloud_provider_snapshots->Create(Bg(), params, snap);
  ASSERT_OK(made);
  params.snapshot_id = made.value.id;
  ASSERT_FALSE(params.snapshot_id.empty());
  auto one = client_->cloud_provider_snapshots->GetOneCloudProviderSnapshot(Bg(), params);
  ASSERT_OK(one);
  EXPECT_EQ(one.value.description, "nightly");
  auto all = client_->cloud_provider_snapshots->GetAllCloudProviderSnapshots(Bg(), params);
  ASSERT_OK(all);
  EXPECT_EQ(all.value.total_count, 1);

  CloudProviderSnapshotRestoreJob job;
  job.snapshot_id = params.snapshot_id;
  job.delivery_type = "automated";
  job.target_cluster_name = "c1";
  job.target_group_id = p;
  auto started = client_->cloud_provider_snapshot_restore_jobs->Create(Bg(), params, job);
  ASSERT_OK(started);
  params.job_id = started.value.id;
  ASSERT_FALSE(params.job_id.empty());
  auto read_job = client_->cloud_provider_snapshot_restore_jobs->Get(Bg(), params);
  ASSERT_OK(read_job);
  EXPECT_EQ(read_job.value.target_cluster_name, "c1");
  auto jobs = client_->cloud_provider_snapshot_restore_jobs->List(Bg(), params);
  ASSERT_OK(jobs);
  EXPECT_EQ(jobs.value.results.size(), 1u);

  // A download job drops its targets, and cancelling it marks it cancelled.
  CloudProviderSnapshotRestoreJob download = job;
  download.delivery_type = "download";
  auto offered = client_->cloud_provider_snapshot_restore_jobs->Create(Bg(), params, download);
  ASSERT_OK(offered);
  EXPECT_EQ(offered.value.target_cluster_name, "");
  // From here on params points at the download job, so the delete and the read act on it and not
  // on the automated job started earlier.
  params.job_id = offered.value.id;
  ASSERT_OK(client_->cloud_provider_snapshot_restore_jobs->Delete(Bg(), params));
  // A cancelled job can still be read, so the test looks for the flag and not for a 404.
  read_job = client_->cloud_provider_snapshot_restore_jobs->Get(Bg(), params);
  ASSERT_OK(read_job);
  EXPECT_TRUE(read_job.value.cancelled);

  ASSERT_OK(client_->cloud_provider_snapshots->Delete(Bg(), params));
  EXPECT_404(client_->cloud_provider_snapshots->GetOneCloudProviderSnapshot(Bg(), params));
}

// Follows one key through its life: created in the organisation, given whitelist entries, assigned
// to a project, unassigned, and finally deleted from the organisation.
TEST_F(FamiliesIntegrationTest, ApiKeys) {
  const std::string org = options_.default_org_id;
  APIKeyInput input;
  input.desc = "ci key";
  input.roles = {"ORG_MEMBER"};
  auto key = client_->api_keys->Create(Bg(), org, input);
  ASSERT_OK(key);
  const std::string kid = key.value.id;
  ASSERT_FALSE(kid.empty());
  EXPECT_FALSE(key.value.public_key.empty());
  auto got = client_->api_keys->Get(Bg(), org, kid);
  ASSERT_OK(got);
  EXPECT_EQ(got.value.desc, "ci key");
  input.desc = "renamed";
  ASSERT_OK(client_->api_keys->Update(Bg(), org, kid, input));
  auto keys = client_->api_keys->List(Bg(), org, nullptr);
  ASSERT_OK(keys);
  bool found = false;
  // Searches for the key instead of counting, so other keys in the organisation do not matter.
  // Identifier and new description must match on the same key.
  for (const APIKey& k : keys.value) found = found || (k.id == kid && k.desc == "renamed");
  EXPECT_TRUE(found);

  std::vector<WhitelistAPIKeysReq> reqs(2);
  reqs[0].ip_address = "1.2.3.4";
  reqs[1].cidr_block = "10.0.0.0/8";
  ASSERT_OK(client_->whitelist_api_keys->Create(Bg(), org, kid, reqs));
  auto entry = client_->whitelist_api_keys->Get(Bg(), org, kid, "10.0.0.0/8");
  ASSERT_OK(entry);
  EXPECT_EQ(entry.value.cidr_block, "10.0.0.0/8");
  auto wl = client_->whitelist_api_keys->List(Bg(), org, kid);
  ASSERT_OK(wl);
  EXPECT_EQ(wl.value.total_count, 2);
  ASSERT_OK(client_->whitelist_api_keys->Delete(Bg(), org, kid, "10.0.0.0/8"));
  EXPECT_404(client_->whitelist_api_keys->Get(Bg(), org, kid, "10.0.0.0/8"));

  std::string p = NewProject("keys");
  AssignAPIKey assign{{"GROUP_READ_ONLY"}};
  ASSERT_OK(client_->project_api_keys->Assign(Bg(), p, kid, &assign));
  auto project_keys = client_->project_api_keys->List(Bg(), p, nullptr);
  ASSERT_OK(project_keys);
  // The count is taken before the project gets a key of its own further down, so only the assigned
  // key is expected.
  ASSERT_EQ(project_keys.value.size(), 1u);
  EXPECT_EQ(project_keys.value[0].id, kid);
  // Unassigning takes the key out of the project but not out of the organisation, where the delete
  // at the end still has to find it.
  ASSERT_OK(client_->project_api_keys->Unassign(Bg(), p, kid));
  APIKeyInput project_input;
  project_input.desc = "project key";
  project_input.roles = {"GROUP_OWNER"};
  ASSERT_OK(client_->project_api_keys->Create(Bg(), p, project_input));

  ASSERT_OK(client_->api_keys->Delete(Bg(), org, kid));
  EXPECT_404(client_->api_keys->Get(Bg(), org, kid));
}

}  // namespace
}  // namespace korvaneombrix::testing
