// Data source korvaneombrix_cloud_provider_snapshot: one snapshot of a cluster.
#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "korvaneombrix/resources.h"
#include "korvaneombrix/backup/snapshot_attributes.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;

Error dataSourceKorvaneOmbrixCloudProviderSnapshotRead(const Context* ctx, ResourceData& d,
                                                       const plugin::Meta& meta) {
  Client* c = clientOf(meta);
  if (!c) return notConfigured();
  SnapshotReqPathParameters p;
  p.SnapshotID = d.Get("snapshot_id").as_string();
  p.GroupID = d.Get("project_id").as_string();
  p.ClusterName = d.Get("cluster_name").as_string();
  auto got = c->CloudProviderSnapshots->GetOneCloudProviderSnapshot(ctx, &p);
  if (got.err)
    return Error("error getting cloudProviderSnapshot Information: " + got.err.message());
  const auto& attrs = snapshotComputedAttributes();
  const std::vector<Value> values = snapshotComputedValues(got.value);
  for (size_t i = 0; i < attrs.size(); ++i) {
    if (Error e = d.Set(attrs[i].name, values[i]))
      return Error(std::string("error setting `") + attrs[i].name +
                   "` for cloudProviderSnapshot (" + d.Id() + "): " + e.message());
  }
  d.SetId(got.value.ID);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> dataSourceKorvaneOmbrixCloudProviderSnapshot() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["snapshot_id"] = {
      .type = Kind::String, .required = true, .description = "ID of the snapshot."};
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .description = "ID of the project that holds the cluster."};
  r->schema["cluster_name"] = {
      .type = Kind::String, .required = true, .description = "Name of the cluster."};
  for (const auto& a : snapshotComputedAttributes())
    r->schema[a.name] = {.type = a.kind, .computed = true, .description = a.description};
  r->read = dataSourceKorvaneOmbrixCloudProviderSnapshotRead;
  return r;
}

}  // namespace korvaneombrix
