// List resource korvaneombrix_cloud_provider_snapshot_restore_job: the restore jobs of a cluster.
#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "korvaneombrix/backup/backup_ids.h"
#include "korvaneombrix/common/lister.h"
#include "korvaneombrix/resources.h"

namespace korvaneombrix {

// Builds the list resource that enumerates the restore jobs of one cluster. The configuration's
// project and cluster fill the request path, the first callback fetches a page of jobs with it,
// and the second turns each job into a listed object. The state ID is built with the key the
// managed resource decodes, so both name a job in the same form.
std::shared_ptr<plugin::ListResourceType> ListResourceCloudProviderSnapshotRestoreJob(
    std::shared_ptr<const plugin::Resource> managed) {
  auto l = std::make_shared<plugin::ListResourceType>();
  l->schema["project_id"] = ListProjectIDSchema("ID of the project that holds the cluster.");
  l->schema["cluster_name"] = ListClusterNameSchema();
  l->list =
      ListOperation(std::move(managed), [](const plugin::Value& config, Lister& lister, Client& c) {
        SnapshotReqPathParameters p;
        p.group_id = plugin::Field(config, "project_id").as_string();
        p.cluster_name = plugin::Field(config, "cluster_name").as_string();
        // Both callbacks capture `p` by reference, and it is local to this lambda, so ListInto has
        // to be done with them when it returns.
        return ListInto<CloudProviderSnapshotRestoreJob>(
            lister, "restore jobs of cluster " + p.cluster_name + " of project " + p.group_id,
            [&](const ListOptions* opts) {
              auto page = c.cloud_provider_snapshot_restore_jobs->List(lister.ctx(), p, opts);
              return Ret<std::vector<CloudProviderSnapshotRestoreJob>>{
                  std::move(page.value.results), std::move(page.resp), std::move(page.err)};
            },
            [&](const CloudProviderSnapshotRestoreJob& j) {
              return ListedObject{
                  .display_name = j.id,
                  .id = BackupStateID(kRestoreJobIdKey, j.id, p.group_id, p.cluster_name)};
            });
      });
  return l;
}

}  // namespace korvaneombrix
