/*
 * Checks the client's snapshot and restore-job calls against a fake transport: the request line of
 * each call, its argument errors, the JSON it writes and the replies it decodes. The first two
 * tests hand tables of lambdas to ExpectLines and ExpectArgErrors, which pair each call with its
 * expected outcome. The later tests call `client_` directly, then look at the request the
 * transport recorded or at the decoded result. A canned reply is set with Answer before the call
 * that receives it.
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
  // In member order these are the project, snapshot, cluster and job values. The space and the
  // slash are there to prove escaping: "c 1" must become c%201, and "j/1" must become j%2F1 so
  // that it stays one path segment. The objects are static because the lambdas capture nothing and
  // could not use ordinary locals.
  static const Params kP{"p1", "s1", "c 1", "j/1"};
  static const CloudProviderSnapshot kSnap{};
  static Job job;
  ExpectLines({
      {"all",
       [](Client& c) {
         return Of(c.CloudProviderSnapshots->GetAllCloudProviderSnapshots(Bg(), kP));
       },
       "GET groups/p1/clusters/c%201/backup/snapshots"},
      {"one",
       [](Client& c) {
         return Of(c.CloudProviderSnapshots->GetOneCloudProviderSnapshot(Bg(), kP));
       },
       "GET groups/p1/clusters/c%201/backup/snapshots/s1"},
      {"create", [](Client& c) { return Of(c.CloudProviderSnapshots->Create(Bg(), kP, kSnap)); },
       "POST groups/p1/clusters/c%201/backup/snapshots"},
      {"delete", [](Client& c) { return Of(c.CloudProviderSnapshots->Delete(Bg(), kP)); },
       "DELETE groups/p1/clusters/c%201/backup/snapshots/s1"},
      {"jobs", [](Client& c) { return Of(c.CloudProviderSnapshotRestoreJobs->List(Bg(), kP)); },
       "GET groups/p1/clusters/c%201/backup/restoreJobs"},
      {"job", [](Client& c) { return Of(c.CloudProviderSnapshotRestoreJobs->Get(Bg(), kP)); },
       "GET groups/p1/clusters/c%201/backup/restoreJobs/j%2F1"},
      {"job create",
       [](Client& c) { return Of(c.CloudProviderSnapshotRestoreJobs->Create(Bg(), kP, job)); },
       "POST groups/p1/clusters/c%201/backup/restoreJobs"},
      {"job delete",
       [](Client& c) { return Of(c.CloudProviderSnapshotRestoreJobs->Delete(Bg(), kP)); },
       "DELETE groups/p1/clusters/c%201/backup/restoreJobs/j%2F1"},
  });
}

TEST_F(SnapshotsTest, PathValuesAreTestedInOrder) {
  static const Params kNone{};
  // Snapshot and job IDs are filled in as well; only the cluster name is empty. An error about
  // clusterName therefore shows that the project test passed and that the cluster is looked at
  // separately from the identifiers.
  static const Params kGroupOnly{"p1", "s1", "", "j1"};
  // Project and cluster are valid here, so the check gets as far as the identifier that each
  // operation needs: snapshotId for snapshots, jobId for restore jobs.
  static const Params kNoIds{"p1", "", "c1", ""};
  static const CloudProviderSnapshot kSnap{};
  static Job job;
  ExpectArgErrors({
      // Both empty: every operation names the project first, also before an absent record.
      {"all",
       [](Client& c) {
         return Of(c.CloudProviderSnapshots->GetAllCloudProviderSnapshots(Bg(), kNone));
       },
       "groupId", "must be set"},
      {"one",
       [](Client& c) {
         return Of(c.CloudProviderSnapshots->GetOneCloudProviderSnapshot(Bg(), kNone));
       },
       "groupId", "must be set"},
      {"create", [](Client& c) { return Of(c.CloudProviderSnapshots->Create(Bg(), kNone, {})); },
       "groupId", "must be set"},
      {"delete", [](Client& c) { return Of(c.CloudProviderSnapshots->Delete(Bg(), kNone)); },
       "groupId", "must be set"},
      {"jobs", [](Client& c) { return Of(c.CloudProviderSnapshotRestoreJobs->List(Bg(), kNone)); },
       "groupId", "must be set"},
      {"job", [](Client& c) { return Of(c.CloudProviderSnapshotRestoreJobs->Get(Bg(), kNone)); },
       "groupId", "must be set"},
      {"job create",
       [](Client& c) { return Of(c.CloudProviderSnapshotRestoreJobs->Create(Bg(), kNone, {})); },
       "groupId", "must be set"},
      {"job delete",
       [](Client& c) { return Of(c.CloudProviderSnapshotRestoreJobs->Delete(Bg(), kNone)); },
       "groupId", "must be set"},
      // Then the cluster, then the identifier, then the record.
      {"one no cluster",
       [](Client& c) {
         return Of(c.CloudProviderSnapshots->GetOneCloudProviderSnapshot(Bg(), kGroupOnly));
       },
       "clusterName", "must be set"},
      {"one no snapshot",
       [](Client& c) {
         return Of(c.CloudProviderSnapshots->GetOneCloudProviderSnapshot(Bg(), kNoIds));
       },
       "snapshotId", "must be set"},
      {"delete no snapshot",
       [](Client& c) { return Of(c.CloudProviderSnapshots->Delete(Bg(), kNoIds)); }, "snapshotId",
       "must be set"},
      {"job no id",
       [](Client& c) { return Of(c.CloudProviderSnapshotRestoreJobs->Get(Bg(), kNoIds)); }, "jobId",
       "must be set"},
      {"job delete no id",
       [](Client& c) { return Of(c.CloudProviderSnapshotRestoreJobs->Delete(Bg(), kNoIds)); },
       "jobId", "must be set"},
  });
}

TEST_F(SnapshotsTest, DownloadJobsNeverCarryATarget) {
  const Params p{"p1", "", "c1", ""};
  Job download;
  download.SnapshotID = "s1";
  download.DeliveryType = "download";
  // Both targets are filled in on purpose: the body below must lack them although the caller
  // supplied them.
  download.TargetClusterName = "c2";
  download.TargetGroupID = "p2";
  ASSERT_FALSE(client_->CloudProviderSnapshotRestoreJobs->Create(ctx(), p, download).err);
  // The comparison is on the exact text, so member order and the newline after the JSON count too.
  EXPECT_EQ(Sent().body, R"({"snapshotId":"s1","deliveryType":"download"})"
                         "\n");

  // Forgets the download request, so that the next body is read from a transport holding just the
  // automated one.
  transport_->requests.clear();
  Job automated = download;
  automated.DeliveryType = "automated";
  // The targets are assigned again so that this half does not depend on what the first Create did
  // to the job it was given.
  automated.TargetClusterName = "c2";
  automated.TargetGroupID = "p2";
  ASSERT_FALSE(client_->CloudProviderSnapshotRestoreJobs->Create(ctx(), p, automated).err);
  EXPECT_EQ(Sent().body,
            R"({"snapshotId":"s1","deliveryType":"automated","targetClusterName":"c2",)"
            R"("targetGroupId":"p2"})"
            "\n");
  // Sending an automated job must also leave the caller's own record unchanged.
  EXPECT_EQ(automated.TargetClusterName, "c2");

  // Only the exact word clears the targets; cancelled and expired false are left out.
  transport_->requests.clear();
  // The copy still has both targets, so finding "c2" in the body means that the capitalised
  // "Download" did not trigger the clearing.
  Job odd = automated;
  odd.DeliveryType = "Download";
  ASSERT_FALSE(client_->CloudProviderSnapshotRestoreJobs->Create(ctx(), p, odd).err);
  EXPECT_EQ(Body()["targetClusterName"], "c2");
  EXPECT_FALSE(Body().contains("cancelled"));
  EXPECT_FALSE(Body().contains("expired"));
}

TEST_F(SnapshotsTest, SnapshotEncodingLeavesOutEmptyMembers) {
  const Params p{"p1", "", "c1", ""};
  CloudProviderSnapshot s;
  // Two members are set and the rest keep their defaults. The exact match below fails if any
  // default is written, and it also fixes the order: retentionInDays comes first although it is
  // assigned second.
  s.Description = "nightly";
  s.RetentionInDays = 5;
  ASSERT_FALSE(client_->CloudProviderSnapshots->Create(ctx(), p, s).err);
  EXPECT_EQ(Sent().body, R"({"retentionInDays":5,"description":"nightly"})"
                         "\n");
}

TEST_F(SnapshotsTest, ListsReturnTheWholeEnvelope) {
  const Params p{"p1", "s1", "c1", "j1"};
  // The total of 7 beside a single result shows that TotalCount is read from the reply and not
  // counted from the list. The reply has no "links" member, which must give an empty Links and not
  // an error.
  Answer(200, R"({"results":[{"id":"s1","status":"completed","storageSizeBytes":5368709120}],
                  "totalCount":7})");
  auto all = client_->CloudProviderSnapshots->GetAllCloudProviderSnapshots(ctx(), p);
  ASSERT_FALSE(all.err) << all.err.message();
  EXPECT_EQ(all.value.TotalCount, 7);
  ASSERT_EQ(all.value.Results.size(), 1u);
  EXPECT_EQ(all.value.Results[0].StorageSizeBytes, 5368709120);  // larger than 32 bits
  EXPECT_TRUE(all.resp->Links.empty());

  // This reply does carry links. They are expected on the response object, next to the decoded
  // value.
  Answer(200, R"({"links":[{"rel":"self","href":"h"}],"results":[{"id":"j1","cancelled":true}],
                  "totalCount":1})");
  auto jobs = client_->CloudProviderSnapshotRestoreJobs->List(ctx(), p);
  ASSERT_FALSE(jobs.err) << jobs.err.message();
  EXPECT_EQ(jobs.value.TotalCount, 1);
  EXPECT_TRUE(jobs.value.Results.at(0).Cancelled);
  EXPECT_EQ(jobs.resp->Links.size(), 1u);

  Job job;
  // A single created record can have links at its top level too, and they must reach the response
  // in the same way as for a list.
  Answer(201, R"({"id":"j2","links":[{"rel":"self","href":"h"}]})");
  auto created = client_->CloudProviderSnapshotRestoreJobs->Create(ctx(), p, job);
  ASSERT_FALSE(created.err) << created.err.message();
  EXPECT_EQ(created.value.ID, "j2");
  EXPECT_EQ(created.resp->Links.size(), 1u);

  Answer(404, R"({"error":404,"reason":"Not Found"})");
  auto one = client_->CloudProviderSnapshots->GetOneCloudProviderSnapshot(ctx(), p);
  // The 404 is recognised from the response and the error together, and the value stays
  // default-constructed, so its ID is empty.
  EXPECT_TRUE(IsNotFound(one.resp, one.err));
  EXPECT_TRUE(one.value.ID.empty());
}

}  // namespace
}  // namespace korvaneombrix::testing
