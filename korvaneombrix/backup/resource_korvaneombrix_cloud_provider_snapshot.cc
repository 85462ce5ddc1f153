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

// Takes a snapshot of a cluster, waits for it, and keeps it in the state until it is deleted or
// found gone. Create stores a composite ID made of project, cluster name and snapshot ID; Read and
// Delete take their whole address back out of that ID rather than from the attributes. Create ends
// by calling Read, so computed attributes are filled in one place. Import builds the same
// composite ID and restores the configured inputs, which Read does not write.
Error resourceKorvaneOmbrixCloudProviderSnapshotRead(const Context* ctx, ResourceData& d,
                                                     Client& c) {
  SnapshotReqPathParameters p = backupPathParameters(d.Id(), "snapshot_id");
  auto got = c.CloudProviderSnapshots->GetOneCloudProviderSnapshot(ctx, p);
  // This test has to come before the general error check. Otherwise a snapshot that was removed
  // outside the host would fail each read instead of being marked gone, which is not an error.
  if (IsNotFound(got.resp, got.err)) {
    markGone(d, "snapshot");
    return {};
  }
  if (got.err) return prefixed("error getting snapshot Information", got.err);
  const CloudProviderSnapshot& s = got.value;
  // The answer must be about the snapshot that was asked for. An empty ID is reported in its own
  // words, so that an answer without a usable record is not stored over good attributes.
  if (s.ID != p.SnapshotID)
    return answerMismatch("snapshot", p.SnapshotID,
                          s.ID.empty() ? "no snapshot ID" : "snapshot " + s.ID);
  // Only what the service determines is written. The project, cluster name, description and
  // retention stay as the configuration or the import left them, so a difference in those on the
  // service's side does not show up here.
  return setFields(d, "snapshot (" + p.SnapshotID + ")",
                   {
                       {"snapshot_id", s.ID},
                       {"created_at", s.CreatedAt},
                       {"expires_at", s.ExpiresAt},
                       {"master_key_uuid", s.MasterKeyUUID},
                       {"korvaned_version", s.KorvanedVersion},
                       {"snapshot_type", s.SnapshotType},
                       {"status", s.Status},
                       {"storage_size_bytes", s.StorageSizeBytes},
                       {"type", s.Type},
                   });
}

// Sends the description and retention, records the composite ID as soon as the service names the
// snapshot, then waits and reads. Errors before SetId leave no resource behind; errors after it
// leave one that Read and Delete can address.
Error resourceKorvaneOmbrixCloudProviderSnapshotCreate(const Context* ctx, ResourceData& d,
                                                       Client& c, plugin::Clock& clock) {
  SnapshotReqPathParameters p;
  p.GroupID = d.Get("project_id").as_string();
  p.ClusterName = d.Get("cluster_name").as_string();
  CloudProviderSnapshot req;
  req.Description = d.Get("description").as_string();
  req.RetentionInDays = d.Get("retention_in_days").as_int();
  auto created = c.CloudProviderSnapshots->Create(ctx, p, req);
  if (created.err) return prefixed("error taking a snapshot", created.err);
  // Without an ID there is nothing to wait for, read or delete later, so a successful answer that
  // lacks one is treated as a failure before any ID is stored.
  if (created.value.ID.empty())
    return Error("error taking a snapshot: the service's answer holds no snapshot ID");
  p.SnapshotID = created.value.ID;
  // Recorded before the wait, so that a failed or interrupted wait leaves the snapshot in the
  // state (tainted) instead of unknown to the host.
  d.SetId(backupStateID("snapshot_id", p.SnapshotID, p.GroupID, p.ClusterName));
  // p must already hold the new SnapshotID here, since the wait is set up from it. The wait is
  // bounded by the create time limit, which is three hours by default.
  plugin::WaitResult w =
      plugin::WaitForStateContext(ctx, snapshotWaitConf(ctx, p, c, d.Timeout("create"), clock));
  if (w.err) return Error("error " + w.err.message());
  // The answer to Create is older than the wait, so the record is fetched again to store the
  // status, size and times as they stand now.
  return resourceKorvaneOmbrixCloudProviderSnapshotRead(ctx, d, c);
}

// Addresses the snapshot through the composite ID and returns as soon as the service has answered;
// it does not wait for the removal to finish.
Error resourceKorvaneOmbrixCloudProviderSnapshotDelete(const Context* ctx, ResourceData& d,
                                                       Client& c) {
  SnapshotReqPathParameters p = backupPathParameters(d.Id(), "snapshot_id");
  auto res = c.CloudProviderSnapshots->Delete(ctx, p);
  // A snapshot that is already gone counts as deleted, so repeating a delete succeeds.
  if (IsNotFound(res.resp, res.err)) return {};
  if (res.err) return prefixed("error deleting a snapshot (" + p.SnapshotID + ")", res.err);
  return {};
}

// Turns the identifier typed by the user into a full state entry. The snapshot is fetched first,
// so a wrong identifier fails before the ID or an attribute is changed. The inputs are set here
// because Read leaves them alone.
plugin::ImportResult resourceKorvaneOmbrixCloudProviderSnapshotImportState(
    const Context* ctx, std::shared_ptr<ResourceData> d, Client& c) {
  // For example, "p1-my-cluster-s1" gives project "p1", cluster "my-cluster" and ID "s1": the
  // outer hyphens separate the parts and the inner one stays in the name.
  auto parts = splitBackupImportID(d->Id(), "snapshot_id");
  if (!parts)
    return Error(
        "import format error: to import a snapshot, use the format "
        "{project_id}-{cluster_name}-{snapshot_id}");
  SnapshotReqPathParameters p;
  p.GroupID = parts->project;
  p.ClusterName = parts->cluster;
  p.SnapshotID = parts->id;
  auto got = c.CloudProviderSnapshots->GetOneCloudProviderSnapshot(ctx, p);
  // Unlike in Read, a snapshot that is not found is an error here, as there is nothing to import.
  if (got.err)
    return prefixed(
        "couldn't import snapshot " + parts->cluster + " in project " + parts->project + ", error",
        got.err);
  // From here on the ID has the form that backupPathParameters expects with the key "snapshot_id";
  // the hyphenated import form must not stay in the state.
  d->SetId(backupStateID("snapshot_id", parts->id, parts->project, parts->cluster));
  const std::string what = "snapshot (" + parts->id + ")";
  if (Error e = setFields(*d, what,
                          {{"project_id", parts->project},
                           {"cluster_name", parts->cluster},
                           {"description", got.value.Description}}))
    return e;
  // Where the service reports the retention, the imported snapshot keeps it, so that the
  // configuration that took it plans no replacement.
  if (got.value.RetentionInDays > 0) {
    // A reported 7 is stored as 7, while 0 is taken as not reported and leaves the attribute
    // unset.
    if (Error e = setFields(*d, what, {{"retention_in_days", got.value.RetentionInDays}})) return e;
  }
  return std::vector{d};
}

}  // namespace

// The four inputs are all force_new and no update handler is registered: a change to one of them
// replaces the snapshot with a new one. An input added without force_new would need an update
// handler as well.
std::shared_ptr<plugin::Resource> resourceKorvaneOmbrixCloudProviderSnapshot() {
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
  // The service alone fills these attributes. Their names must match the ones that Read passes to
  // setFields.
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
  // Create looks this limit up under the same key, "create".
  r->timeouts = {{"create", std::chrono::hours(3)}};
  r->create = operation(resourceKorvaneOmbrixCloudProviderSnapshotCreate);
  r->read = operation(resourceKorvaneOmbrixCloudProviderSnapshotRead);
  r->del = operation(resourceKorvaneOmbrixCloudProviderSnapshotDelete);
  r->importer = operation(resourceKorvaneOmbrixCloudProviderSnapshotImportState);
  return r;
}

}  // namespace korvaneombrix
