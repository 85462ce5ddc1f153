// Data source korvaneombrix_cloud_provider_snapshot_restore_jobs: the restore jobs of a cluster.
#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "korvaneombrix/backup/restore_job_binding.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// Reads every page of the list; the total is the service's count of the first page.
Error ReadDataSourceCloudProviderSnapshotRestoreJobs(const Context* ctx, ResourceData& d,
                                                     Client& c) {
  // Filled once and shared by every page request; only the list options differ between calls.
  SnapshotReqPathParameters p;
  p.group_id = d.Get("project_id").as_string();
  p.cluster_name = d.Get("cluster_name").as_string();
  int64_t total = 0;
  auto listed = ListEveryEnvelope<CloudProviderSnapshotRestoreJob>(
      [&](const ListOptions* opts) {
        return c.cloud_provider_snapshot_restore_jobs->List(ctx, p, opts);
      },
      &total);
  // A failure returns here before anything is written to `d`, so a partly read list is never
  // stored.
  if (listed.err)
    return Error("error getting cloudProviderSnapshotRestoreJobs information: " +
                 listed.err.message());
  plugin::ValueList results;
  for (const CloudProviderSnapshotRestoreJob& j : listed.value) {
    // A fresh record for each job, so no value carries over from the job before.
    RestoreJobRecord rec;
    static_cast<CloudProviderSnapshotRestoreJob&>(rec) = j;
    rec.project_id = p.group_id;
    rec.cluster_name = p.cluster_name;
    // Flattened to a map rather than into `d`, because each job becomes one element of a list.
    plugin::ValueMap m = RestoreJobViewBinding().FlattenObject(rec);
    // The identifier is added by hand; its key must match the extra "id" attribute that the
    // element schema declares.
    m["id"] = j.id;
    results.push_back(std::move(m));
  }
  // The count is the service's own figure, not the size of `results`, so the two can differ if
  // jobs are added or removed while the pages are read. A cluster without jobs gives an empty
  // list, not an error.
  if (Error e = SetFields(d, "restore jobs", {{"results", results}, {"total_count", total}}))
    return e;
  // A list has no identifier in the service, so one is generated, and it does not identify the
  // cluster.
  d.SetId(plugin::PrefixedUniqueId("ostrell-"));
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceCloudProviderSnapshotRestoreJobs() {
  auto block = std::make_shared<plugin::Resource>();
  // Describes one element of `results`. It comes from the same binding that flattens each job,
  // which keeps the keys of the maps and the declared attributes in step.
  block->schema = RestoreJobViewBinding().DataSourceSchema(
      {{"id", {.type = Kind::String, .computed = true, .description = "ID of the restore job."}}});
  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .description = "ID of the project that holds the cluster."};
  r->schema["cluster_name"] = {
      .type = Kind::String, .required = true, .description = "Name of the cluster."};
  // Both this and `total_count` are computed, so the project and cluster name are the only inputs.
  r->schema["results"] = {.type = Kind::List,
                          .computed = true,
                          .elem = block,
                          .description = "The restore jobs of the cluster.",
                          .nesting = plugin::Nesting::kAttribute};
  r->schema["total_count"] = {
      .type = Kind::Int, .computed = true, .description = "Number of restore jobs of the cluster."};
  r->read = Operation(ReadDataSourceCloudProviderSnapshotRestoreJobs);
  return r;
}

}  // namespace korvaneombrix
