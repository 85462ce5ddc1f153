// Resource korvaneombrix_cloud_provider_snapshot_restore_job: restores a snapshot into a cluster
// or offers it for download. Create waits for a download job's address; nothing waits for an
// automated restore to finish.
#include <chrono>

#include "base/log.h"
#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "korvaneombrix/backup/backup_ids.h"
#include "korvaneombrix/backup/restore_job_attributes.h"
#include "korvaneombrix/backup/restore_job_delivery.h"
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

// Starts a restore job from a snapshot, either into a target cluster or as a download, and keeps
// its record in the state. The delivery_type map decides the path: Create waits only for a
// download job, and Delete calls the service only for jobs that are not automated. The composite
// ID set by Create or Import is the address that Read and Delete use. This key names the job's
// part in that ID and is also the attribute that shows it, so changing it would leave stored IDs
// unreadable under the new key.
constexpr const char* kJobKey = "snapshot_restore_job_id";

// Fetches the job named by the composite ID and stores what the service reports about its
// progress. The inputs, delivery_type among them, are not written, so they keep the values from
// the configuration or the import.
Error resourceKorvaneOmbrixCloudProviderSnapshotRestoreJobRead(const Context* ctx, ResourceData& d,
                                                               Client& c) {
  SnapshotReqPathParameters p = backupPathParameters(d.Id(), kJobKey);
  auto got = c.CloudProviderSnapshotRestoreJobs->Get(ctx, p);
  // A missing job is marked gone and the read succeeds; tested after the general error check, it
  // would stop the host with an error instead.
  if (IsNotFound(got.resp, got.err)) {
    markGone(d, "restore job");
    return {};
  }
  if (got.err)
    return prefixed("error getting cloudProviderSnapshotRestoreJob Information", got.err);
  const CloudProviderSnapshotRestoreJob& j = got.value;
  // Guards the state against an answer about some other job, or one with no ID at all, before any
  // attribute is overwritten.
  if (j.ID != p.JobID)
    return answerMismatch("restore job", p.JobID, j.ID.empty() ? "no job ID" : "job " + j.ID);
  return setFields(d, "restore job (" + p.JobID + ")",
                   {
                       {"delivery_url", deliveryURLs(j)},
                       {"cancelled", j.Cancelled},
                       {"created_at", j.CreatedAt},
                       {"expired", j.Expired},
                       {"expires_at", j.ExpiresAt},
                       {"finished_at", j.FinishedAt},
                       {"timestamp", j.Timestamp},
                       {kJobKey, j.ID},
                   });
}

// Creates the job, stores its ID, waits if it is a download, and finishes with Read. A failure
// before SetId leaves nothing in the state.
Error resourceKorvaneOmbrixCloudProviderSnapshotRestoreJobCreate(const Context* ctx,
                                                                 ResourceData& d, Client& c,
                                                                 plugin::Clock& clock) {
  SnapshotReqPathParameters p;
  p.GroupID = d.Get("project_id").as_string();
  p.ClusterName = d.Get("cluster_name").as_string();
  CloudProviderSnapshotRestoreJob req;
  // Only the exact text "true" under automated selects a restore into a cluster. With automated =
  // "true" the type is "automated"; with download = "true" alone, or automated = "false", it is
  // "download". Delete makes the same comparison, so the two must stay in step.
  req.DeliveryType = deliveryEntry(d, "automated") == "true" ? "automated" : "download";
  req.SnapshotID = d.Get("snapshot_id").as_string();
  req.TargetClusterName = deliveryEntry(d, "target_cluster_name");
  req.TargetGroupID = deliveryEntry(d, "target_project_id");
  auto created = c.CloudProviderSnapshotRestoreJobs->Create(ctx, p, req);
  if (created.err) return prefixed("error restore a snapshot", created.err);
  // An answer without an ID gives no way to address the job afterwards, so it fails here rather
  // than storing an incomplete composite ID.
  if (created.value.ID.empty())
    return Error("error restore a snapshot: the service's answer holds no restore job ID");
  // Set before the wait below, so that a download whose wait fails or runs out of time is still
  // known to the state and can be deleted.
  d.SetId(backupStateID(kJobKey, created.value.ID, p.GroupID, p.ClusterName));
  // A download job is of use once it offers its address: waiting for it here puts the address
  // in the state of this apply, so the next plan finds nothing changed.
  if (req.DeliveryType == "download") {
    // Until now p addressed only the cluster; the wait needs the job as well.
    p.JobID = created.value.ID;
    plugin::WaitResult w = plugin::WaitForStateContext(
        ctx, restoreJobDeliveryWaitConf(ctx, p, c, d.Timeout("create"), clock));
    if (w.err) return prefixed("error waiting for the download address", w.err);
  }
  // Read fetches the job anew, so delivery_url holds the addresses that appeared during the wait.
  // For an automated job this is simply its first record, perhaps with no finish time yet.
  return resourceKorvaneOmbrixCloudProviderSnapshotRestoreJobRead(ctx, d, c);
}

// An automated restore cannot be cancelled: it is only forgotten.
Error resourceKorvaneOmbrixCloudProviderSnapshotRestoreJobDelete(const Context* ctx,
                                                                 ResourceData& d, Client& c) {
  SnapshotReqPathParameters p = backupPathParameters(d.Id(), kJobKey);
  // The decision rests on the delivery_type kept in the state, which is why Import has to fill it.
  // Returning without an error lets the host drop the resource while the restore itself carries
  // on.
  if (deliveryEntry(d, "automated") == "true") {
    base::LogLine("Automated restore cannot be cancelled");
    return {};
  }
  auto res = c.CloudProviderSnapshotRestoreJobs->Delete(ctx, p);
  // A job the service no longer knows needs no cancelling, so this is success.
  if (IsNotFound(res.resp, res.err)) return {};
  if (res.err)
    return prefixed("error deleting a cloudProviderSnapshotRestoreJob (" + p.JobID + ")", res.err);
  return {};
}

// Looks the job up by the parts of the import identifier and rebuilds the inputs from its record,
// including the delivery_type map that Delete later depends on.
plugin::ImportResult resourceKorvaneOmbrixCloudProviderSnapshotRestoreJobImportState(
    const Context* ctx, std::shared_ptr<ResourceData> d, Client& c) {
  // "p1-my-cluster-j1" is split into project "p1", cluster "my-cluster" and job "j1". An
  // identifier already in composite form, with the job under kJobKey, is accepted too.
  auto parts = splitBackupImportID(d->Id(), kJobKey);
  if (!parts)
    return Error(
        "import format error: to import a cloudProviderSnapshotRestoreJob, use the "
        "format {project_id}-{cluster_name}-{job_id}");
  SnapshotReqPathParameters p;
  p.GroupID = parts->project;
  p.ClusterName = parts->cluster;
  p.JobID = parts->id;
  auto got = c.CloudProviderSnapshotRestoreJobs->Get(ctx, p);
  // Not found is treated like other failures here: an import needs an existing job.
  if (got.err)
    return prefixed("couldn't import cloudProviderSnapshotRestoreJob " + parts->cluster +
                        " in project " + parts->project + ", error",
                    got.err);
  // A download job is recorded as one, so that the configuration that started it plans no
  // replacement (which would cancel the download).
  plugin::ValueMap delivery;
  // The map is written the way a configuration would hold it, with "true" as text, because
  // delivery_type is a map of strings and a change in it forces replacement. A delivery type other
  // than these two leaves the map empty.
  if (got.value.DeliveryType == "automated") {
    delivery = {{"automated", "true"},
                {"target_cluster_name", got.value.TargetClusterName},
                {"target_project_id", got.value.TargetGroupID}};
  } else if (got.value.DeliveryType == "download") {
    delivery = {{"download", "true"}};
  }
  if (Error e = setFields(*d, "restore job (" + parts->id + ")",
                          {{"project_id", parts->project},
                           {"cluster_name", parts->cluster},
                           {"snapshot_id", got.value.SnapshotID},
                           {"delivery_type", delivery}}))
    return e;
  // Replaces the identifier given by the user with the composite one. It comes after setFields, so
  // a failed import does not change the ID.
  d->SetId(backupStateID(kJobKey, got.value.ID, parts->project, parts->cluster));
  return std::vector{d};
}

}  // namespace

// Each input is force_new and there is no update handler, so a change starts a new job and removes
// the old one through Delete. For a download that cancels the old job; an automated restore that
// is under way is left running.
std::shared_ptr<plugin::Resource> resourceKorvaneOmbrixCloudProviderSnapshotRestoreJob() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .force_new = true,
                             .description = "ID of the project that holds the snapshot's cluster."};
  r->schema["cluster_name"] = {.type = Kind::String,
                               .required = true,
                               .force_new = true,
                               .description = "Name of the cluster that holds the snapshot."};
  r->schema["snapshot_id"] = {.type = Kind::String,
                              .required = true,
                              .force_new = true,
                              .description = "ID of the snapshot to restore."};
  // The host sends the entries as text; they are `automated` or `download` ("true"/"false"),
  // and for an automated restore `target_cluster_name` and `target_project_id`.
  r->schema["delivery_type"] = {
      .type = Kind::Map,
      .required = true,
      .force_new = true,
      .elem = Kind::String,
      .validate_func = validateDeliveryType,
      .description =
          "How to deliver the snapshot: automated = true with target_cluster_name and "
          "target_project_id restores it into that cluster; download = true offers "
          "it for download."};
  r->schema["delivery_url"] = {
      .type = Kind::List,
      .computed = true,
      .elem = Kind::String,
      .description =
          "Addresses to download the snapshot from; create waits until a download "
          "job offers them (within the create time limit), an automated job has "
          "none."};
  r->schema["cancelled"] = {
      .type = Kind::Bool, .computed = true, .description = "Whether the job was cancelled."};
  r->schema["created_at"] = {
      .type = Kind::String, .computed = true, .description = "When the job was created."};
  r->schema["expired"] = {.type = Kind::Bool,
                          .computed = true,
                          .description = "Whether the download offer has expired."};
  r->schema["expires_at"] = {
      .type = Kind::String, .computed = true, .description = "When the download offer expires."};
  r->schema["finished_at"] = {
      .type = Kind::String, .computed = true, .description = "When the job finished."};
  r->schema["timestamp"] = {
      .type = Kind::String, .computed = true, .description = "Point in time of the restored data."};
  r->schema[kJobKey] = {
      .type = Kind::String, .computed = true, .description = "ID of the restore job."};
  r->create = operation(resourceKorvaneOmbrixCloudProviderSnapshotRestoreJobCreate);
  r->read = operation(resourceKorvaneOmbrixCloudProviderSnapshotRestoreJobRead);
  r->del = operation(resourceKorvaneOmbrixCloudProviderSnapshotRestoreJobDelete);
  r->importer = operation(resourceKorvaneOmbrixCloudProviderSnapshotRestoreJobImportState);
  // The limit applies to the wait for a download address; an automated job is not waited for, so
  // it does not use it.
  r->timeouts = {{"create", std::chrono::hours(1)}};
  return r;
}

}  // namespace korvaneombrix
