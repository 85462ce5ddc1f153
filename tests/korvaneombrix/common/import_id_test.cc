// Import identifiers: the split of the user's forms, and every importer through the plugin
// protocol with the user's form, the identifier the state shows, and malformed texts.
#include <gtest/gtest.h>

#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/database_users.h"
#include "client/korvaneombrix/peers.h"
#include "client/korvaneombrix/project_ip_whitelist.h"
#include "korvaneombrix/common/state_id.h"
#include "tests/korvaneombrix/backup/snapshot_fixture.h"

namespace kotest {
namespace {

using korvaneombrix::ParseImportID;
using korvaneombrix::StateIDValues;

TEST(ImportID, SplitsFixedPartsFromBothEnds) {
  struct Case {
    std::string id;
    std::vector<std::string> names;
    // The index in names of the part that takes whatever is left once the others are cut off from
    // the left and the right, and which may therefore hold hyphens itself.
    size_t free;
    // No value means that the identifier must be refused as a whole; there is no partial result.
    std::optional<StateIDValues> want;
  };
  const std::vector<std::string> user = {"project_id", "username"};
  // With the middle part free, "p1-my-big-cluster-s1" loses "p1" on the left and "s1" on the
  // right, and "my-big-cluster" remains for cluster_name.
  const std::vector<std::string> snap = {"project_id", "cluster_name", "snapshot_id"};
  // The peer cases make the last part free, so both identifiers before it are cut from the left.
  const std::vector<std::string> peer = {"project_id", "peer_id", "provider_name"};
  // The refused forms are those with too few parts, such as "bob" or "p1-x" for three names, and
  // those with an empty part at the start or the end. In "p1-c-s1-" the text after the last hyphen
  // is the snapshot_id, and it is empty. Encoded identifiers may hold extra names: "entries" is
  // dropped from the result because it was not asked for.
  const std::vector<Case> cases = {
      {"p1-app-reader", user, 1, StateIDValues{{"project_id", "p1"}, {"username", "app-reader"}}},
      {"p1-", user, 1, std::nullopt},
      {"-bob", user, 1, std::nullopt},
      {"bob", user, 1, std::nullopt},
      {"p1-my-big-cluster-s1", snap, 1,
       StateIDValues{
           {"project_id", "p1"}, {"cluster_name", "my-big-cluster"}, {"snapshot_id", "s1"}}},
      {"p1-c-s1-", snap, 1, std::nullopt},
      {"p1-x-AWS", peer, 2,
       StateIDValues{{"project_id", "p1"}, {"peer_id", "x"}, {"provider_name", "AWS"}}},
      {"p1-x", peer, 2, std::nullopt},
      {"p1", {"project_id"}, 0, StateIDValues{{"project_id", "p1"}}},
      {"", {"project_id"}, 0, std::nullopt},
      // The identifier the state shows: every name must be in it, with a value.
      {korvaneombrix::EncodeStateID({{"project_id", "p-1"}, {"username", "a-b:c"}}), user, 1,
       StateIDValues{{"project_id", "p-1"}, {"username", "a-b:c"}}},
      {korvaneombrix::EncodeStateID({{"project_id", "p1"}, {"entries", "10.0.0.0/16"}}),
       {"project_id"},
       0,
       StateIDValues{{"project_id", "p1"}}},
      {korvaneombrix::EncodeStateID({{"project_id", "p1"}}), user, 1, std::nullopt},
      {korvaneombrix::EncodeStateID({{"project_id", "p1"}, {"username", ""}}), user, 1,
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseImportID(c.id, c.names, c.free), c.want) << c.id;
}

// One object of every importable type in the emulator, made through the API, with a cluster
// whose name holds hyphens.
class ImportTableTest : public BackupTest {
 protected:
  void SetUp() override {
    // The name has to be set before the base class's SetUp runs, so that the fixture is built with
    // it. Its hyphens make the cluster, snapshot and job identifiers below depend on the split
    // from both ends.
    cluster = "my-big-cluster";
    // A fatal failure in a called function only leaves that function. The macro is what stops this
    // SetUp as well, instead of going on with a half-built fixture.
    ASSERT_NO_FATAL_FAILURE(BackupTest::SetUp());
    const base::Context* ctx = base::Context::Background();
    std::vector<korvaneombrix::ProjectIPWhitelist> entries(1);
    entries[0].cidr_block = "10.1.0.0/16";
    ASSERT_FALSE(client->project_ip_whitelist->Create(ctx, project, entries).err);
    korvaneombrix::DatabaseUser u;
    u.username = "app-reader";
    u.database_name = "admin";
    u.group_id = project;
    ASSERT_FALSE(client->database_users->Create(ctx, project, u).err);
    korvaneombrix::Container k;
    k.provider_name = "GCP";
    k.ombrix_cidr_block = "192.168.0.0/18";
    auto made = client->containers->Create(ctx, project, k);
    ASSERT_FALSE(made.err) << made.err.message();
    // The service chooses this identifier. The peer below refers to it, so the container has to be
    // made first.
    container = made.value.id;
    korvaneombrix::Peer p;
    p.container_id = container;
    p.provider_name = "GCP";
    p.gcp_project_id = "customer-project";
    p.network_name = "customer-network";
    auto peered = client->peers->Create(ctx, project, p);
    ASSERT_FALSE(peered.err) << peered.err.message();
    peer = peered.value.id;
    ASSERT_NO_FATAL_FAILURE(TakeSnapshot("for import", &snapshot));
    auto snap_path = Path(snapshot);  // read once, so that it completes
    ASSERT_FALSE(client->cloud_provider_snapshots->GetOneCloudProviderSnapshot(ctx, snap_path).err);
    korvaneombrix::CloudProviderSnapshotRestoreJob j;
    // The job is made from the snapshot, so it comes after the read above that lets the snapshot
    // complete.
    j.snapshot_id = snapshot;
    j.delivery_type = "download";
    auto path = Path();
    auto started = client->cloud_provider_snapshot_restore_jobs->Create(ctx, path, j);
    ASSERT_FALSE(started.err) << started.err.message();
    job = started.value.id;
  }
  // Identifiers given out by the service and stored by SetUp; the test builds the import texts
  // from them.
  std::string container, peer, snapshot, job;
};

TEST_F(ImportTableTest, EveryImporterTakesTheUsersFormAndTheStateID) {
  struct Case {
    const char* type;
    std::string id;           // the user's form
    std::string attr, value;  // an attribute the import must fill in
    std::string format;       // the error of a malformed identifier ("" when none can be)
  };
  const std::string p = project;
  // The types identified by the project alone leave the format empty, as there is nothing to split
  // and so no malformed form to try. For the others it is the text that follows "import format
  // error: ".
  const std::vector<Case> cases = {
      {"korvaneombrix_project", p, "name", "backup", ""},
      {"korvaneombrix_project_ip_whitelist", p, "project_id", p, ""},
      {"korvaneombrix_database_user", p + "-app-reader", "username", "app-reader",
       "to import a database user, use the format {project_id}-{username}"},
      {"korvaneombrix_cluster", p + "-" + cluster, "name", cluster,
       "to import a cluster, use the format {project_id}-{name}"},
      {"korvaneombrix_network_container", p + "-" + container, "container_id", container,
       "to import a container, use the format {project_id}-{container_id}"},
      {"korvaneombrix_network_peering", p + "-" + peer + "-GCP", "peer_id", peer,
       "to import a peer, use the format {project_id}-{peer_id}-{provider_name}"},
      {"korvaneombrix_private_ip_mode", p, "project_id", p, ""},
      {"korvaneombrix_encryption_at_rest", p, "project_id", p, ""},
      {"korvaneombrix_cloud_provider_snapshot", p + "-" + cluster + "-" + snapshot, "snapshot_id",
       snapshot, "to import a snapshot, use the format {project_id}-{cluster_name}-{snapshot_id}"},
      {"korvaneombrix_cloud_provider_snapshot_restore_job", p + "-" + cluster + "-" + job,
       "snapshot_restore_job_id", job,
       "to import a cloudProviderSnapshotRestoreJob, use the format "
       "{project_id}-{cluster_name}-{job_id}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    StateResult by_form = h->Import(c.type, c.id);
    // An ASSERT, because the steps below read the imported state, including the id used for the
    // second import.
    ASSERT_TRUE(by_form.diags.ok()) << by_form.diags.text();
    EXPECT_EQ(Attr(by_form.state, c.attr), Value(c.value)) << Show(by_form.state);
    // The identifier the host shows in state imports the same object.
    const std::string state_id = Attr(by_form.state, "id").as_string();
    StateResult by_state = h->Import(c.type, state_id);
    ASSERT_TRUE(by_state.diags.ok()) << by_state.diags.text();
    // The whole state is compared, id included, so an importer must not let the form it was given
    // show in the result.
    EXPECT_EQ(by_state.state, by_form.state) << Show(by_state.state);
    if (c.format.empty()) continue;
    // Drops the requests of the two good imports, so that the journal checked below holds only
    // what the malformed ones caused.
    h->emulator().ClearJournal();
    // The project alone lacks the remaining parts, a hyphen at the end leaves an empty part, and a
    // hyphen in front leaves the project empty.
    for (const std::string& bad : {p, p + "-", std::string("-") + c.id}) {
      StateResult refused = h->Import(c.type, bad);
      EXPECT_TRUE(refused.diags.Has("import format error: " + c.format))
          << bad << ": " << refused.diags.text();
    }
    // The form must be checked before the service is asked, so no authenticated request may
    // appear. An entry without the field counts as not authenticated.
    for (const auto& r : h->emulator().Journal())
      EXPECT_FALSE(r.value("authenticated", false)) << "reached the service: " << r.dump();
  }
}

}  // namespace
}  // namespace kotest
