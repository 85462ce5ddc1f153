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

constexpr const char* kJobKey = "snapshot_restore_job_id";

Error ReadCloudProviderSnapshotRestoreJob(const Context* ctx, ResourceData& d, Client& c) {
  SnapshotReqPathParameters p = BackupPathParameters(d.Id(), kJobKey);
  auto got = c.cloud_provider_snapshot_restore_jobs->Get(ctx, p);
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, "restore job");
    return {};
  }
  if (got.err)
    return Prefixed("error getting cloudProviderSnapshotRestoreJob Information", got.err);
  const CloudProviderSnapshotRestoreJob& j = got.value;
  if (j.id != p.job_id)
    return AnswerMismatch("restore job", p.job_id, j.id.empty() ? "no job ID" : "job " + j.id);
  return SetFields(d, "restore job (" + p.job_id + ")",
                   {
                       {"delivery_url", DeliveryURLs(j)},
                       {"cancelled", j.cancelled},
                       {"created_at", j.created_at},
                       {"expired", j.expired},
                       {"expires_at", j.expires_at},
                       {"finished_at", j.finished_at},
                       {"timestamp", j.timestamp},
                       {kJobKey, j.id},
                   });
}

Error CreateCloudProviderSnapshotRestoreJob(const Context* ctx, ResourceData& d, Client& c,
                                            plugin::Clock& clock) {
  SnapshotReqPathParameters p;
  p.group_id = d.Get("project_id").as_string();
  p.cluster_name = d.Get("cluster_name").as_string();
  CloudProviderSnapshotRestoreJob req;
  req.delivery_type = DeliveryEntry(d, "automated") == "true" ? "automated" : "download";
  req.snapshot_id = d.Get("snapshot_id").as_string();
  req.target_cluster_name = DeliveryEntry(d, "target_cluster_name");
  req.target_group_id = DeliveryEntry(d, "target_project_id");
  auto created = c.cloud_provider_snapshot_restore_jobs->Create(ctx, p, req);
  if (created.err) return Prefixed("error restore a snapshot", created.err);
  if (created.value.id.empty())
    return Error("error restore a snapshot: the service's answer holds no restore job ID");
  d.SetId(BackupStateID(kJobKey, created.value.id, p.group_id, p.cluster_name));
  // A download job is of use once it offers its address: waiting for it here puts the address
  // in the state of this apply, so the next plan finds nothing changed.
  if (req.delivery_type == "download") {
    p.job_id = created.value.id;
    plugin::WaitResult w = plugin::WaitForStateContext(
        ctx, RestoreJobDeliveryWaitConf(ctx, p, c, d.Timeout("create"), clock));
    if (w.err) return Prefixed("error waiting for the download address", w.err);
  }
  return ReadCloudProviderSnapshotRestoreJob(ctx, d, c);
}

// An automated restore cannot be cancelled: it is only forgotten.
Error DeleteCloudProviderSnapshotRestoreJob(const Context* ctx, ResourceData& d, Client& c) {
  SnapshotReqPathParameters p = BackupPathParameters(d.Id(), kJobKey);
  if (DeliveryEntry(d, "automated") == "true") {
    base::LogLine("Automated restore cannot be cancelled");
    return {};
  }
  auto res = c.cloud_provider_snapshot_restore_jobs->Delete(ctx, p);
  if (IsNotFound(res.resp, res.err)) return {};
  if (res.err)
    return Prefixed("error deleting a cloudProviderSnapshotRestoreJob (" + p.job_id + ")", res.err);
  return {};
}

plugin::ImportResult ImportCloudProviderSnapshotRestoreJob(const Context* ctx,
                                                           std::shared_ptr<ResourceData> d,
                                                           Client& c) {
  auto parts = SplitBackupImportID(d->Id(), kJobKey);
  if (!parts)
    return Error(
        "import format error: to import a cloudProviderSnapshotRestoreJob, use the "
        "format {project_id}-{cluster_name}-{job_id}");
  SnapshotReqPathParameters p;
  p.group_id = parts->project;
  p.cluster_name = parts->cluster;
  p.job_id = parts->id;
  auto got = c.cloud_provider_snapshot_restore_jobs->Get(ctx, p);
  if (got.err)
    return Prefixed("couldn't import cloudProviderSnapshotRestoreJob " + parts->cluster +
                        " in project " + parts->project + ", error",
                    got.err);
  // A download job is recorded as one, so that the configuration that started it plans no
  // replacement (which would cancel the download).
  plugin::ValueMap delivery;
  if (got.value.delivery_type == "automated") {
    delivery = {{"automated", "true"},
                {"target_cluster_name", got.value.target_cluster_name},
                {"target_project_id", got.value.target_group_id}};
  } else if (got.value.delivery_type == "download") {
    delivery = {{"download", "true"}};
  }
  if (Error e = SetFields(*d, "restore job (" + parts->id + ")",
                          {{"project_id", parts->project},
                           {"cluster_name", parts->cluster},
                           {"snapshot_id", got.value.snapshot_id},
                           {"delivery_type", delivery}}))
    return e;
  d->SetId(BackupStateID(kJobKey, got.value.id, parts->project, parts->cluster));
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceCloudProviderSnapshotRestoreJob() {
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
      .validate_func = ValidateDeliveryType,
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
  r->create = Operation(CreateCloudProviderSnapshotRestoreJob);
  r->read = Operation(ReadCloudProviderSnapshotRestoreJob);
  r->del = Operation(DeleteCloudProviderSnapshotRestoreJob);
  r->importer = Operation(ImportCloudProviderSnapshotRestoreJob);
  r->timeouts = {{"create", std::chrono::hours(1)}};
  return r;
}

}  // namespace korvaneombrix
