// Resource korvaneombrix_cloud_provider_snapshot_restore_job: restores a snapshot into a cluster
// or offers it for download. Create waits for a download job's address; nothing waits for an
// automated restore to finish.
#include <chrono>

#include "base/log.h"
#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "korvaneombrix/backup/backup_ids.h"
#include "korvaneombrix/backup/restore_job_binding.h"
#include "korvaneombrix/backup/restore_job_delivery.h"
#include "korvaneombrix/backup/wait.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::ResourceData;

constexpr const char* kJobKey = kRestoreJobIdKey;

// Writes the answer for the job at `p` into the state; `prior_delivery` is the state's
// `delivery_type` (null in an import).
Error FlattenRestoreJob(const CloudProviderSnapshotRestoreJob& j,
                        const SnapshotReqPathParameters& p, plugin::Value prior_delivery,
                        ResourceData& d) {
  RestoreJobRecord rec;
  static_cast<CloudProviderSnapshotRestoreJob&>(rec) = j;
  rec.project_id = p.group_id;
  rec.cluster_name = p.cluster_name;
  rec.prior_delivery = std::move(prior_delivery);
  return RestoreJobBinding().Flatten(rec, d, "restore job (" + p.job_id + ")");
}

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
  return FlattenRestoreJob(j, p, d.Written("delivery_type"), d);
}

Error CreateCloudProviderSnapshotRestoreJob(const Context* ctx, ResourceData& d, Client& c,
                                            plugin::Clock& clock) {
  auto rec = RestoreJobBinding().Expand(d);
  if (!rec.ok()) return Prefixed("error restore a snapshot", rec.err);
  SnapshotReqPathParameters p;
  p.group_id = rec.value.project_id;
  p.cluster_name = rec.value.cluster_name;
  CloudProviderSnapshotRestoreJob req = rec.value;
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
  const plugin::Value delivery = d.Written("delivery_type");
  if (delivery.kind() == plugin::Value::Kind::Map &&
      DeliveryRequestOf(delivery.as_map()).delivery_type == "automated") {
    base::LogLine("Automated restore cannot be cancelled");
    return {};
  }
  auto res = c.cloud_provider_snapshot_restore_jobs->Delete(ctx, p);
  if (IsNotFound(res.resp, res.err)) return {};
  if (res.err)
    return Prefixed("error deleting a cloudProviderSnapshotRestoreJob (" + p.job_id + ")", res.err);
  return {};
}

// Records the whole job; a download job is recorded as one, so that the configuration that
// started it plans no replacement (which would cancel the download).
plugin::ImportResult ImportCloudProviderSnapshotRestoreJob(const Context* ctx,
                                                           std::shared_ptr<ResourceData> d,
                                                           Client& c) {
  auto parts = SplitBackupImportID(d->Id(), kJobKey);
  if (Error e = CheckBackupImportParts("a cloudProviderSnapshotRestoreJob", "job_id", parts))
    return e;
  SnapshotReqPathParameters p;
  p.group_id = parts->project;
  p.cluster_name = parts->cluster;
  p.job_id = parts->id;
  auto got = c.cloud_provider_snapshot_restore_jobs->Get(ctx, p);
  if (got.err)
    return Prefixed("couldn't import cloudProviderSnapshotRestoreJob " + parts->cluster +
                        " in project " + parts->project + ", error",
                    got.err);
  if (Error e = FlattenRestoreJob(got.value, p, plugin::Value::Null(), *d)) return e;
  d->SetId(BackupStateID(kJobKey, got.value.id, parts->project, parts->cluster));
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceCloudProviderSnapshotRestoreJob() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = RestoreJobBinding().ResourceSchema();
  r->create = Operation(CreateCloudProviderSnapshotRestoreJob);
  r->read = Operation(ReadCloudProviderSnapshotRestoreJob);
  r->del = Operation(DeleteCloudProviderSnapshotRestoreJob);
  r->importer = Operation(ImportCloudProviderSnapshotRestoreJob);
  r->timeouts = {{"create", std::chrono::hours(1)}};
  return r;
}

}  // namespace korvaneombrix
