// Data source korvaneombrix_cloud_provider_snapshot_restore_job: one restore job of a cluster.
#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "korvaneombrix/backup/restore_job_binding.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// Fetches one restore job by project, cluster and job identifier and flattens it through the view
// binding that also builds the schema. The request's path values serve twice: they address the
// job, and they then complete the record with the project and cluster.
Error ReadDataSourceCloudProviderSnapshotRestoreJob(const Context* ctx, ResourceData& d,
                                                    Client& c) {
  SnapshotReqPathParameters p;
  p.job_id = d.Get("job_id").as_string();
  p.group_id = d.Get("project_id").as_string();
  p.cluster_name = d.Get("cluster_name").as_string();
  auto got = c.cloud_provider_snapshot_restore_jobs->Get(ctx, p);
  // Returns before the record is built, so a failed request leaves `d` as it was.
  if (got.err)
    return Prefixed("error getting cloudProviderSnapshotRestoreJob Information", got.err);
  RestoreJobRecord rec;
  // The cast selects the service's part of the record, so this assignment leaves the project and
  // cluster members to the two lines below.
  static_cast<CloudProviderSnapshotRestoreJob&>(rec) = got.value;
  rec.project_id = p.group_id;
  rec.cluster_name = p.cluster_name;
  if (Error e = RestoreJobViewBinding().Flatten(rec, d, "restore job (" + p.job_id + ")")) return e;
  // The identifier comes from the answer rather than from the `job_id` argument, and is assigned
  // only once flattening has succeeded.
  d.SetId(got.value.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceCloudProviderSnapshotRestoreJob() {
  auto r = std::make_shared<plugin::Resource>();
  // The entries given here are the lookup arguments. All three are required, so the read function
  // can use them without checking for absence, and their names must match its Get calls.
  r->schema = RestoreJobViewBinding().DataSourceSchema({
      {"project_id",
       {.type = Kind::String,
        .required = true,
        .force_new = true,
        .description = "ID of the project that holds the cluster."}},
      {"cluster_name",
       {.type = Kind::String,
        .required = true,
        .force_new = true,
        .description = "Name of the cluster that holds the snapshot."}},
      {"job_id",
       {.type = Kind::String,
        .required = true,
        .force_new = true,
        .description = "ID of the restore job."}},
  });
  r->read = Operation(ReadDataSourceCloudProviderSnapshotRestoreJob);
  return r;
}

}  // namespace korvaneombrix
