// Data source korvaneombrix_cloud_provider_snapshot: one snapshot of a cluster.
#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "korvaneombrix/backup/snapshot_attributes.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;

Error ReadDataSourceCloudProviderSnapshot(const Context* ctx, ResourceData& d, Client& c) {
  SnapshotReqPathParameters p;
  p.snapshot_id = d.Get("snapshot_id").as_string();
  p.group_id = d.Get("project_id").as_string();
  p.cluster_name = d.Get("cluster_name").as_string();
  auto got = c.cloud_provider_snapshots->GetOneCloudProviderSnapshot(ctx, p);
  if (got.err) return Prefixed("error getting cloudProviderSnapshot Information", got.err);
  const auto& attrs = SnapshotComputedAttributes();
  const std::vector<Value> values = SnapshotComputedValues(got.value);
  std::vector<FieldValue> fields;
  for (size_t i = 0; i < attrs.size(); ++i) fields.push_back({attrs[i].name, values[i]});
  if (Error e = SetFields(d, "snapshot (" + p.snapshot_id + ")", fields)) return e;
  d.SetId(got.value.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceCloudProviderSnapshot() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["snapshot_id"] = {
      .type = Kind::String, .required = true, .description = "ID of the snapshot."};
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .description = "ID of the project that holds the cluster."};
  r->schema["cluster_name"] = {
      .type = Kind::String, .required = true, .description = "Name of the cluster."};
  for (const auto& a : SnapshotComputedAttributes())
    r->schema[a.name] = {.type = a.kind, .computed = true, .description = a.description};
  r->read = Operation(ReadDataSourceCloudProviderSnapshot);
  return r;
}

}  // namespace korvaneombrix
