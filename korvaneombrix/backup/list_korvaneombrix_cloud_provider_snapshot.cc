// List resource korvaneombrix_cloud_provider_snapshot: the snapshots of a cluster.
#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "korvaneombrix/backup/backup_ids.h"
#include "korvaneombrix/common/lister.h"
#include "korvaneombrix/resources.h"

namespace korvaneombrix {

// Lists a cluster's snapshots page by page and gives each one the composite identifier used for
// backup resources. The configuration's project and cluster serve both as the request path and as
// parts of every identifier. One callback fetches a page and the other turns a snapshot into a
// listed object, while ListInto drives both.
std::shared_ptr<plugin::ListResourceType> ListResourceCloudProviderSnapshot(
    std::shared_ptr<const plugin::Resource> managed) {
  auto l = std::make_shared<plugin::ListResourceType>();
  l->schema["project_id"] = ListProjectIDSchema("ID of the project that holds the cluster.");
  l->schema["cluster_name"] = ListClusterNameSchema();
  l->list = ListOperation(std::move(managed), [](const plugin::Value& config, Lister& lister,
                                                 Client& c) {
    SnapshotReqPathParameters p;
    p.group_id = plugin::Field(config, "project_id").as_string();
    p.cluster_name = plugin::Field(config, "cluster_name").as_string();
    return ListInto<CloudProviderSnapshot>(
        lister, "snapshots of cluster " + p.cluster_name + " of project " + p.group_id,
        [&](const ListOptions* opts) {
          auto page =
              c.cloud_provider_snapshots->GetAllCloudProviderSnapshots(lister.ctx(), p, opts);
          // The client returns an envelope around the snapshots, so its list is taken out and
          // repackaged with the response and the error; dropping the error here would hide a
          // failed page.
          return Ret<std::vector<CloudProviderSnapshot>>{std::move(page.value.results),
                                                         std::move(page.resp), std::move(page.err)};
        },
        [&](const CloudProviderSnapshot& s) {
          // The snapshot's bare identifier is the display name, while the resource identifier also
          // carries project and cluster, which BackupPathParameters needs to address the snapshot
          // later.
          return ListedObject{.display_name = s.id,
                              .id = BackupStateID(kSnapshotIdKey, s.id, p.group_id, p.cluster_name)};
        });
  });
  return l;
}

}  // namespace korvaneombrix
