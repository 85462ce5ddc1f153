/*
 * Checks the snapshot and restore job operations of the client against a fake transport: request
 * lines, argument errors, JSON bodies and decoded answers. Two tests pass tables of lambdas to
 * shared helpers, and the others call the services through client_ directly. Those either read
 * back what was sent through Sent() and Body(), or set a reply with Answer() just before the call
 * that consumes it. The recorded requests live in transport_, so a test that inspects several
 * bodies clears them between calls.
 */
#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix::testing {
namespace {

using SnapshotsTest = FamilyTest;
using Params = SnapshotReqPathParameters;
using Job = CloudProviderSnapshotRestoreJob;

TEST_F(SnapshotsTest, Paths) {
  // The values go in by position: project, snapshot, cluster, job. "c 1" must come out as c%201
  // and "j/1" as j%2F1, since a bare slash would split the job identifier into two path segments.
  // The objects are static because the lambdas below capture nothing and so could not use ordinary
  // locals.
  static const Params kP{"p1", "s1", "c 1", "j/1"};
  static const CloudProviderSnapshot kSnap{};
  static Job job;
  // Every row gets the same full set of values, so the list and create rows also show that an
  // identifier they do not need stays out of the path.
  ExpectLines({
      {"all",
       [](Client& c) {
         return Of(c.cloud_provider_snapshots->GetAllCloudProviderSnapshots(Bg(), kP));
       },
       "GET groups/p1/clusters/c%201/backup/snapshots"},
      {"one",
       [](Client& c) {
         return Of(c.cloud_provider_snapshots->GetOneCloudProviderSnapshot(Bg(), kP));
       },
       "GET groups/p1/clusters/c%201/backup/snapshots/s1"},
      {"create", [](Client& c) { return Of(c.cloud_provider_snapshots->Create(Bg(), kP, kSnap)); },
       "POST groups/p1/clusters/c%201/backup/snapshots"},
      {"delete", [](Client& c) { return Of(c.cloud_provider_snapshots->Delete(Bg(), kP)); },
       "DELETE groups/p1/clusters/c%201/backup/snapshots/s1"},
      {"jobs", [](Client& c) { return Of(c.cloud_provider_snapshot_restore_jobs->List(Bg(), kP)); },
       "GET groups/p1/clusters/c%201/backup/restoreJobs"},
      {"job", [](Client& c) { return Of(c.cloud_provider_snapshot_restore_jobs->Get(Bg(), kP)); },
       "GET groups/p1/clusters/c%201/backup/restoreJobs/j%2F1"},
      {"job create",
       [](Client& c) { return Of(c.cloud_provider_snapshot_restore_jobs->Create(Bg(), kP, job)); },
       "POST groups/p1/clusters/c%201/backup/restoreJobs"},
      {"job delete",
       [](Client& c) { return Of(c.cloud_provider_snapshot_restore_jobs->Delete(Bg(), kP)); },
       "DELETE groups/p1/clusters/c%201/backup/restoreJobs/j%2F1"},
  });
}

TEST_F(SnapshotsTest, PathValuesAreTestedInOrder) {
  static const Params kNone{};
  // Only the cluster is empty here, so the error cannot come from the identifiers.
  static const Params kGroupOnly{"p1", "s1", "", "j1"};
  // Both identifiers are empty, yet the job calls must name jobId, which shows that they do not
  // ask for a snapshot identifier.
  static const Params kNoIds{"p1", "", "c1", ""};
  static const CloudProviderSnapshot kSnap{};
  static Job job;
  ExpectArgErrors({
      // Both empty: every operation names the project first, also before an absent record.
      {"all",
       [](Client& c) {
         return Of(c.cloud_provider_snapshots->GetAllCloudProviderSnapshots(Bg(), kNone));
       },
       "groupId", "must be set"},
      {"one",
       [](Client& c) {
         return Of(c.cloud_provider_snapshots->GetOneCloudProviderSnapshot(Bg(), kNone));
       },
       "groupId", "must be set"},
      {"create", [](Client& c) { return Of(c.cloud_provider_snapshots->Create(Bg(), kNone, {})); },
       "groupId", "must be set"},
      {"delete", [](Client& c) { return Of(c.cloud_provider_snapshots->Delete(Bg(), kNone)); },
       "groupId", "must be set"},
      {"jobs",
       [](Client& c) { return Of(c.cloud_provider_snapshot_restore_jobs->List(Bg(), kNone)); },
       "groupId", "must be set"},
      {"job",
       [](Client& c) { return Of(c.cloud_provider_snapshot_restore_jobs->Get(Bg(), kNone)); },
       "groupId", "must be set"},
      {"job create",
       [](Client& c) {
         return Of(c.cloud_provider_snapshot_restore_jobs->Create(Bg(), kNone, {}));
       },
       "groupId", "must be set"},
      {"job delete",
       [](Client& c) { return Of(c.cloud_provider_snapshot_restore_jobs->Delete(Bg(), kNone)); },
       "groupId", "must be set"},
      // Then the cluster, then the identifier, then the record.
      {"one no cluster",
       [](Client& c) {
         return Of(c.cloud_provider_snapshots->GetOneCloudProviderSnapshot(Bg(), kGroupOnly));
       },
       "clusterName", "must be set"},
      {"one no snapshot",
       [](Client& c) {
         return Of(c.cloud_provider_snapshots->GetOneCloudProviderSnapshot(Bg(), kNoIds));
       },
       "snapshotId", "must be set"},
      {"delete no snapshot",
       [](Client& c) { return Of(c.cloud_provider_snapshots->Delete(Bg(), kNoIds)); }, "snapshotId",
       "must be set"},
      {"job no id",
       [](Client& c) { return Of(c.cloud_provider_snapshot_restore_jobs->Get(Bg(), kNoIds)); },
       "jobId", "must be set"},
      {"job delete no id",
       [](Client& c) { return Of(c.cloud_provider_snapshot_restore_jobs->Delete(Bg(), kNoIds)); },
       "jobId", "must be set"},
  });
}

TEST_F(SnapshotsTest, DownloadJobsNeverCarryATarget) {
  // Creating a job needs only the project and the cluster in the path; the snapshot identifier
  // travels in the body.
  const Params p{"p1", "", "c1", ""};
  Job download;
  download.snapshot_id = "s1";
  download.delivery_type = "download";
  // The targets are filled in on purpose: if they were empty, their absence from the body would
  // prove nothing.
  download.target_cluster_name = "c2";
  download.target_group_id = "p2";
  ASSERT_FALSE(client_->cloud_provider_snapshot_restore_jobs->Create(ctx(), p, download).err);
  // The text is compared exactly, so member order and the final newline count too.
  EXPECT_EQ(Sent().body, R"({"snapshotId":"s1","deliveryType":"download"})"
                         "\n");

  transport_->requests.clear();
  Job automated = download;
  automated.delivery_type = "automated";
  // Set again so that this case does not depend on what the first Create did to the record it was
  // given.
  automated.target_cluster_name = "c2";
  automated.target_group_id = "p2";
  ASSERT_FALSE(client_->cloud_provider_snapshot_restore_jobs->Create(ctx(), p, automated).err);
  EXPECT_EQ(Sent().body,
            R"({"snapshotId":"s1","deliveryType":"automated","targetClusterName":"c2",)"
            R"("targetGroupId":"p2"})"
            "\n");
  EXPECT_EQ(automated.target_cluster_name, "c2");

  // Only the exact word clears the targets; cancelled and expired false are left out.
  transport_->requests.clear();
  // The copy still holds target c2, and "Download" differs from "download" only in case, so c2
  // must reach the body.
  Job odd = automated;
  odd.delivery_type = "Download";
  ASSERT_FALSE(client_->cloud_provider_snapshot_restore_jobs->Create(ctx(), p, odd).err);
  EXPECT_EQ(Body()["targetClusterName"], "c2");
  EXPECT_FALSE(Body().contains("cancelled"));
  EXPECT_FALSE(Body().contains("expired"));
}

// The description is assigned first but comes second in the body: the encoder fixes the member
// order, not the caller.
TEST_F(SnapshotsTest, SnapshotEncodingLeavesOutEmptyMembers) {
  const Params p{"p1", "", "c1", ""};
  CloudProviderSnapshot s;
  s.description = "nightly";
  s.retention_in_days = 5;
  ASSERT_FALSE(client_->cloud_provider_snapshots->Create(ctx(), p, s).err);
  EXPECT_EQ(Sent().body, R"({"retentionInDays":5,"description":"nightly"})"
                         "\n");
}

TEST_F(SnapshotsTest, ListsReturnTheWholeEnvelope) {
  const Params p{"p1", "s1", "c1", "j1"};
  // A total of 7 beside a single result shows that total_count is read from the answer, not
  // counted from the results.
  Answer(200, R"({"results":[{"id":"s1","status":"completed","storageSizeBytes":5368709120}],
                  "totalCount":7})");
  auto all = client_->cloud_provider_snapshots->GetAllCloudProviderSnapshots(ctx(), p);
  ASSERT_FALSE(all.err) << all.err.message();
  EXPECT_EQ(all.value.total_count, 7);
  // Stops the test on a wrong size, because indexing an empty vector below would be undefined
  // behaviour.
  ASSERT_EQ(all.value.results.size(), 1u);
  // Cut to 32 bits, 5368709120 would become 1073741824.
  EXPECT_EQ(all.value.results[0].storage_size_bytes, 5368709120);  // larger than 32 bits
  // The answer has no links member, which must read as an empty list and not as an error.
  EXPECT_TRUE(all.resp->links.empty());

  Answer(200, R"({"links":[{"rel":"self","href":"h"}],"results":[{"id":"j1","cancelled":true}],
                  "totalCount":1})");
  auto jobs = client_->cloud_provider_snapshot_restore_jobs->List(ctx(), p);
  ASSERT_FALSE(jobs.err) << jobs.err.message();
  EXPECT_EQ(jobs.value.total_count, 1);
  EXPECT_TRUE(jobs.value.results.at(0).cancelled);
  // Links from the body are exposed on the response object.
  EXPECT_EQ(jobs.resp->links.size(), 1u);

  Job job;
  Answer(201, R"({"id":"j2","links":[{"rel":"self","href":"h"}]})");
  auto created = client_->cloud_provider_snapshot_restore_jobs->Create(ctx(), p, job);
  ASSERT_FALSE(created.err) << created.err.message();
  // The path values hold j1 and the sent record has no identifier, so j2 can only come from the
  // answer.
  EXPECT_EQ(created.value.id, "j2");
  EXPECT_EQ(created.resp->links.size(), 1u);

  Answer(404, R"({"error":404,"reason":"Not Found"})");
  auto one = client_->cloud_provider_snapshots->GetOneCloudProviderSnapshot(ctx(), p);
  // The response must stay available next to the error, as the check takes both.
  EXPECT_TRUE(IsNotFound(one.resp, one.err));
  EXPECT_TRUE(one.value.id.empty());
}

}  // namespace
}  // namespace korvaneombrix::testing
