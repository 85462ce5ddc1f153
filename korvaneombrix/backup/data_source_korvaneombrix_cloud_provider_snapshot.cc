// Data source korvaneombrix_cloud_provider_snapshot: one snapshot of a cluster.
#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "korvaneombrix/backup/snapshot_binding.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// Reads one snapshot, addressed by three required arguments, and copies it into the resource data.
// The same binding supplies the schema and flattens the record, so the fields written match the
// fields declared. The service's answer lacks the project and cluster as the record holds them, so
// both are filled in from the arguments before flattening.
Error ReadDataSourceCloudProviderSnapshot(const Context* ctx, ResourceData& d, Client& c) {
  SnapshotReqPathParameters p;
  p.snapshot_id = d.Get("snapshot_id").as_string();
  p.group_id = d.Get("project_id").as_string();
  p.cluster_name = d.Get("cluster_name").as_string();
  auto got = c.cloud_provider_snapshots->GetOneCloudProviderSnapshot(ctx, p);
  if (got.err) return Prefixed("error getting cloudProviderSnapshot Information", got.err);
  SnapshotRecord rec;
  // Assigns only the base part of the record; the members that SnapshotRecord adds are set on the
  // next lines.
  static_cast<CloudProviderSnapshot&>(rec) = got.value;
  rec.project_id = p.group_id;
  rec.cluster_name = p.cluster_name;
  if (Error e = SnapshotBinding().Flatten(rec, d, "snapshot (" + p.snapshot_id + ")")) return e;
  // Set last, so a failed request or flattening returns before this read assigns an identifier.
  d.SetId(got.value.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceCloudProviderSnapshot() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = SnapshotBinding().DataSourceSchema({
      {"snapshot_id",
       {.type = Kind::String, .required = true, .description = "ID of the snapshot."}},
      {"project_id",
       {.type = Kind::String,
        .required = true,
        .description = "ID of the project that holds the cluster."}},
      {"cluster_name",
       {.type = Kind::String, .required = true, .description = "Name of the cluster."}},
  });
  // The read function looks up its arguments by name, so the keys in the schema above must stay
  // equal to those it passes to Get.
  r->read = Operation(ReadDataSourceCloudProviderSnapshot);
  return r;
}

}  // namespace korvaneombrix
