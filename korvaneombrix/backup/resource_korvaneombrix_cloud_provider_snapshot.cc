// Resource korvaneombrix_cloud_provider_snapshot: an on-demand backup snapshot of a cluster.
#include <chrono>

#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "korvaneombrix/backup/backup_ids.h"
#include "korvaneombrix/backup/snapshot_binding.h"
#include "korvaneombrix/backup/wait.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::ResourceData;

// Manages an on-demand snapshot through create, read, delete and import. Create expands the
// configuration, sends the request, records the state ID, waits, and ends in the read. The state
// ID carries the project, cluster and snapshot ID; read and delete rebuild the request path from
// it alone, so it has to be set before either runs. Read and import both write the state through
// FlattenSnapshot.
constexpr const char* kIdKey = kSnapshotIdKey;

// The snapshot ID copied here does not last in a create, which overwrites it with the one the
// service assigns.
SnapshotReqPathParameters PathOf(const SnapshotRecord& r) {
  SnapshotReqPathParameters p;
  p.group_id = r.project_id;
  p.cluster_name = r.cluster_name;
  p.snapshot_id = r.id;
  return p;
}

// Writes the answer for the snapshot at `p` into the state.
Error FlattenSnapshot(const CloudProviderSnapshot& s, const SnapshotReqPathParameters& p,
                      ResourceData& d) {
  SnapshotRecord rec;
  // The cast assigns the service's part of the record alone, so project and cluster have to come
  // from the request path.
  static_cast<CloudProviderSnapshot&>(rec) = s;
  rec.project_id = p.group_id;
  rec.cluster_name = p.cluster_name;
  // An answer without the retention keeps the one the state knows.
  if (rec.retention_in_days <= 0) {
    // With 7 in the state and 0 in the answer, 7 is written; if the state holds no integer, the
    // answer's value stays.
    const plugin::Value known = d.Written("retention_in_days");
    if (known.kind() == plugin::Value::Kind::Int) rec.retention_in_days = known.as_int();
  }
  return SnapshotBinding().Flatten(rec, d, "snapshot (" + p.snapshot_id + ")");
}

Error ReadCloudProviderSnapshot(const Context* ctx, ResourceData& d, Client& c) {
  SnapshotReqPathParameters p = BackupPathParameters(d.Id(), kIdKey);
  auto got = c.cloud_provider_snapshots->GetOneCloudProviderSnapshot(ctx, p);
  // Tested before the general error, so that a snapshot that no longer exists ends the read
  // without failing it.
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, "snapshot");
    return {};
  }
  if (got.err) return Prefixed("error getting snapshot Information", got.err);
  // An answer that names another snapshot, or none, must not overwrite this one's state.
  if (got.value.id != p.snapshot_id)
    return AnswerMismatch("snapshot", p.snapshot_id,
                          got.value.id.empty() ? "no snapshot ID" : "snapshot " + got.value.id);
  return FlattenSnapshot(got.value, p, d);
}

Error CreateCloudProviderSnapshot(const Context* ctx, ResourceData& d, Client& c,
                                  plugin::Clock& clock) {
  auto rec = SnapshotBinding().Expand(d);
  if (!rec.ok()) return Prefixed("error taking a snapshot", rec.err);
  SnapshotReqPathParameters p = PathOf(rec.value);
  auto created = c.cloud_provider_snapshots->Create(ctx, p, rec.value);
  if (created.err) return Prefixed("error taking a snapshot", created.err);
  if (created.value.id.empty())
    return Error("error taking a snapshot: the service's answer holds no snapshot ID");
  p.snapshot_id = created.value.id;
  // Recorded before the wait, so that a failed or interrupted wait leaves the snapshot in the
  // state (tainted) instead of unknown to the host.
  d.SetId(BackupStateID(kIdKey, p.snapshot_id, p.group_id, p.cluster_name));
  plugin::WaitResult w =
      plugin::WaitForStateContext(ctx, SnapshotWaitConf(ctx, p, c, d.Timeout("create"), clock));
  if (w.err) return Error("error " + w.err.message());
  // The snapshot is fetched again because the create answer predates the wait, and its computed
  // attributes may have changed since.
  return ReadCloudProviderSnapshot(ctx, d, c);
}

Error DeleteCloudProviderSnapshot(const Context* ctx, ResourceData& d, Client& c) {
  SnapshotReqPathParameters p = BackupPathParameters(d.Id(), kIdKey);
  auto res = c.cloud_provider_snapshots->Delete(ctx, p);
  // A snapshot that is already gone counts as deleted, so repeating a delete succeeds.
  if (IsNotFound(res.resp, res.err)) return {};
  if (res.err) return Prefixed("error deleting a snapshot (" + p.snapshot_id + ")", res.err);
  return {};
}

// Records the whole snapshot, so that the configuration that took it plans nothing.
plugin::ImportResult ImportCloudProviderSnapshot(const Context* ctx,
                                                 std::shared_ptr<ResourceData> d, Client& c) {
  auto parts = SplitBackupImportID(d->Id(), kIdKey);
  // This check has to pass before `parts` is dereferenced below.
  if (Error e = CheckBackupImportParts("a snapshot", kIdKey, parts)) return e;
  SnapshotReqPathParameters p;
  p.group_id = parts->project;
  p.cluster_name = parts->cluster;
  p.snapshot_id = parts->id;
  auto got = c.cloud_provider_snapshots->GetOneCloudProviderSnapshot(ctx, p);
  // Unlike the read, an import reports a missing snapshot as an error, since the user asked for
  // that very one.
  if (got.err)
    return Prefixed(
        "couldn't import snapshot " + parts->cluster + " in project " + parts->project + ", error",
        got.err);
  // Replaces the ID text the user typed with the encoded form that read and delete decode.
  d->SetId(BackupStateID(kIdKey, parts->id, parts->project, parts->cluster));
  if (Error e = FlattenSnapshot(got.value, p, *d)) return e;
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceCloudProviderSnapshot() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = SnapshotBinding().ResourceSchema();
  // The key has to match the name create passes to `d.Timeout`, which bounds its wait.
  r->timeouts = {{"create", std::chrono::hours(3)}};
  r->create = Operation(CreateCloudProviderSnapshot);
  r->read = Operation(ReadCloudProviderSnapshot);
  r->del = Operation(DeleteCloudProviderSnapshot);
  r->importer = Operation(ImportCloudProviderSnapshot);
  return r;
}

}  // namespace korvaneombrix
