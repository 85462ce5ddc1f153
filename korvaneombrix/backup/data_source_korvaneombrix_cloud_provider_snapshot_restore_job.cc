// Data source korvaneombrix_cloud_provider_snapshot_restore_job: one restore job of a cluster.
#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "korvaneombrix/backup/restore_job_attributes.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;

Error ReadDataSourceCloudProviderSnapshotRestoreJob(const Context* ctx, ResourceData& d,
                                                    Client& c) {
  SnapshotReqPathParameters p;
  p.job_id = d.Get("job_id").as_string();
  p.group_id = d.Get("project_id").as_string();
  p.cluster_name = d.Get("cluster_name").as_string();
  auto got = c.cloud_provider_snapshot_restore_jobs->Get(ctx, p);
  if (got.err)
    return Prefixed("error getting cloudProviderSnapshotRestoreJob Information", got.err);
  const auto& attrs = RestoreJobComputedAttributes();
  const std::vector<Value> values = RestoreJobComputedValues(got.value);
  std::vector<FieldValue> fields;
  for (size_t i = 0; i < attrs.size(); ++i) fields.push_back({attrs[i].name, values[i]});
  if (Error e = SetFields(d, "restore job (" + p.job_id + ")", fields)) return e;
  d.SetId(got.value.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceCloudProviderSnapshotRestoreJob() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .force_new = true,
                             .description = "ID of the project that holds the cluster."};
  r->schema["cluster_name"] = {.type = Kind::String,
                               .required = true,
                               .force_new = true,
                               .description = "Name of the cluster that holds the snapshot."};
  r->schema["job_id"] = {.type = Kind::String,
                         .required = true,
                         .force_new = true,
                         .description = "ID of the restore job."};
  for (const auto& a : RestoreJobComputedAttributes())
    r->schema[a.name] = RestoreJobComputedSchema(a);
  r->read = Operation(ReadDataSourceCloudProviderSnapshotRestoreJob);
  return r;
}

}  // namespace korvaneombrix
