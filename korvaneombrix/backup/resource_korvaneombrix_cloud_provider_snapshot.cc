// Resource korvaneombrix_cloud_provider_snapshot: an on-demand backup snapshot of a cluster.
#include <chrono>

#include "base/log.h"
#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "korvaneombrix/backup/backup_ids.h"
#include "korvaneombrix/backup/wait.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;

Error ReadCloudProviderSnapshot(const Context* ctx, ResourceData& d, Client& c) {
  SnapshotReqPathParameters p = BackupPathParameters(d.Id(), "snapshot_id");
  auto got = c.cloud_provider_snapshots->GetOneCloudProviderSnapshot(ctx, p);
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, "snapshot");
    return {};
  }
  if (got.err) return Prefixed("error getting snapshot Information", got.err);
  const CloudProviderSnapshot& s = got.value;
  if (s.id != p.snapshot_id)
    return AnswerMismatch("snapshot", p.snapshot_id,
                          s.id.empty() ? "no snapshot ID" : "snapshot " + s.id);
  return SetFields(d, "snapshot (" + p.snapshot_id + ")",
                   {
                       {"snapshot_id", s.id},
                       {"created_at", s.created_at},
                       {"expires_at", s.expires_at},
                       {"master_key_uuid", s.master_key_uuid},
                       {"korvaned_version", s.korvaned_version},
                       {"snapshot_type", s.snapshot_type},
                       {"status", s.status},
                       {"storage_size_bytes", s.storage_size_bytes},
                       {"type", s.type},
                   });
}

Error CreateCloudProviderSnapshot(const Context* ctx, ResourceData& d, Client& c,
                                  plugin::Clock& clock) {
  SnapshotReqPathParameters p;
  p.group_id = d.Get("project_id").as_string();
  p.cluster_name = d.Get("cluster_name").as_string();
  CloudProviderSnapshot req;
  req.description = d.Get("description").as_string();
  req.retention_in_days = d.Get("retention_in_days").as_int();
  auto created = c.cloud_provider_snapshots->Create(ctx, p, req);
  if (created.err) return Prefixed("error taking a snapshot", created.err);
  if (created.value.id.empty())
    return Error("error taking a snapshot: the service's answer holds no snapshot ID");
  p.snapshot_id = created.value.id;
  // Recorded before the wait, so that a failed or interrupted wait leaves the snapshot in the
  // state (tainted) instead of unknown to the host.
  d.SetId(BackupStateID("snapshot_id", p.snapshot_id, p.group_id, p.cluster_name));
  plugin::WaitResult w =
      plugin::WaitForStateContext(ctx, SnapshotWaitConf(ctx, p, c, d.Timeout("create"), clock));
  if (w.err) return Error("error " + w.err.message());
  return ReadCloudProviderSnapshot(ctx, d, c);
}

Error DeleteCloudProviderSnapshot(const Context* ctx, ResourceData& d, Client& c) {
  SnapshotReqPathParameters p = BackupPathParameters(d.Id(), "snapshot_id");
  auto res = c.cloud_provider_snapshots->Delete(ctx, p);
  if (IsNotFound(res.resp, res.err)) return {};
  if (res.err) return Prefixed("error deleting a snapshot (" + p.snapshot_id + ")", res.err);
  return {};
}

plugin::ImportResult ImportCloudProviderSnapshot(const Context* ctx,
                                                 std::shared_ptr<ResourceData> d, Client& c) {
  auto parts = SplitBackupImportID(d->Id(), "snapshot_id");
  if (!parts)
    return Error(
        "import format error: to import a snapshot, use the format "
        "{project_id}-{cluster_name}-{snapshot_id}");
  SnapshotReqPathParameters p;
  p.group_id = parts->project;
  p.cluster_name = parts->cluster;
  p.snapshot_id = parts->id;
  auto got = c.cloud_provider_snapshots->GetOneCloudProviderSnapshot(ctx, p);
  if (got.err)
    return Prefixed(
        "couldn't import snapshot " + parts->cluster + " in project " + parts->project + ", error",
        got.err);
  d->SetId(BackupStateID("snapshot_id", parts->id, parts->project, parts->cluster));
  const std::string what = "snapshot (" + parts->id + ")";
  if (Error e = SetFields(*d, what,
                          {{"project_id", parts->project},
                           {"cluster_name", parts->cluster},
                           {"description", got.value.description}}))
    return e;
  // Where the service reports the retention, the imported snapshot keeps it, so that the
  // configuration that took it plans no replacement.
  if (got.value.retention_in_days > 0) {
    if (Error e = SetFields(*d, what, {{"retention_in_days", got.value.retention_in_days}}))
      return e;
  }
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceCloudProviderSnapshot() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .force_new = true,
                             .description = "ID of the project that holds the cluster."};
  r->schema["cluster_name"] = {.type = Kind::String,
                               .required = true,
                               .force_new = true,
                               .description = "Name of the cluster to take the snapshot of."};
  r->schema["description"] = {.type = Kind::String,
                              .required = true,
                              .force_new = true,
                              .description = "Description of the snapshot."};
  r->schema["retention_in_days"] = {.type = Kind::Int,
                                    .required = true,
                                    .force_new = true,
                                    .description = "Number of days the snapshot is kept."};
  auto computed = [](Kind kind, const char* description) {
    return plugin::Schema{.type = kind, .computed = true, .description = description};
  };
  r->schema["snapshot_id"] = computed(Kind::String, "ID of the snapshot.");
  r->schema["created_at"] = computed(Kind::String, "When the snapshot was taken.");
  r->schema["expires_at"] = computed(Kind::String, "When the snapshot expires.");
  r->schema["master_key_uuid"] =
      computed(Kind::String, "ID of the encryption master key of the snapshot.");
  r->schema["korvaned_version"] =
      computed(Kind::String, "Version of the database server that wrote the snapshot.");
  r->schema["snapshot_type"] = computed(Kind::String, "Kind of snapshot, such as onDemand.");
  r->schema["status"] = computed(Kind::String, "Progress of the snapshot, such as completed.");
  r->schema["storage_size_bytes"] = computed(Kind::Int, "Size of the snapshot in bytes.");
  r->schema["type"] = computed(Kind::String, "Type of the cluster the snapshot was taken of.");
  r->timeouts = {{"create", std::chrono::hours(3)}};
  r->create = Operation(CreateCloudProviderSnapshot);
  r->read = Operation(ReadCloudProviderSnapshot);
  r->del = Operation(DeleteCloudProviderSnapshot);
  r->importer = Operation(ImportCloudProviderSnapshot);
  return r;
}

}  // namespace korvaneombrix
