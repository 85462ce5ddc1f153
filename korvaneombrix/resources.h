#pragma once
// The constructors of the provider's resource types and data sources, and the
// small helpers they share.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "plugin/resource_data.h"
#include "plugin/schema.h"

namespace korvaneombrix {

// korvaneombrix_project.
std::shared_ptr<plugin::Resource> ResourceProject();
// Data source korvaneombrix_project: one project by name.
std::shared_ptr<plugin::Resource> DataSourceProject();
// Data source korvaneombrix_projects: every visible project.
std::shared_ptr<plugin::Resource> DataSourceProjects();
// korvaneombrix_project_ip_whitelist.
std::shared_ptr<plugin::Resource> ResourceProjectIPWhitelist();
// korvaneombrix_database_user.
std::shared_ptr<plugin::Resource> ResourceDatabaseUser();
// Data source korvaneombrix_database_user: one user by name.
std::shared_ptr<plugin::Resource> DataSourceDatabaseUser();
// Data source korvaneombrix_database_users: the users of a project.
std::shared_ptr<plugin::Resource> DataSourceDatabaseUsers();
// korvaneombrix_network_container.
std::shared_ptr<plugin::Resource> ResourceNetworkContainer();
// Data source korvaneombrix_network_container: one container by identifier.
std::shared_ptr<plugin::Resource> DataSourceNetworkContainer();
// Data source korvaneombrix_network_containers: the containers of a project.
std::shared_ptr<plugin::Resource> DataSourceNetworkContainers();
// korvaneombrix_network_peering.
std::shared_ptr<plugin::Resource> ResourceNetworkPeering();
// Data source korvaneombrix_network_peering: one peering connection by identifier.
std::shared_ptr<plugin::Resource> DataSourceNetworkPeering();
// Data source korvaneombrix_network_peerings: the peering connections of a project.
std::shared_ptr<plugin::Resource> DataSourceNetworkPeerings();
// korvaneombrix_private_ip_mode.
std::shared_ptr<plugin::Resource> ResourcePrivateIPMode();
// korvaneombrix_encryption_at_rest.
std::shared_ptr<plugin::Resource> ResourceEncryptionAtRest();
// korvaneombrix_cloud_provider_snapshot.
std::shared_ptr<plugin::Resource> ResourceCloudProviderSnapshot();
// Data source korvaneombrix_cloud_provider_snapshot: one snapshot of a cluster.
std::shared_ptr<plugin::Resource> DataSourceCloudProviderSnapshot();
// Data source korvaneombrix_cloud_provider_snapshots: the snapshots of a cluster.
std::shared_ptr<plugin::Resource> DataSourceCloudProviderSnapshots();
// korvaneombrix_cloud_provider_snapshot_restore_job.
std::shared_ptr<plugin::Resource> ResourceCloudProviderSnapshotRestoreJob();
// Data source korvaneombrix_cloud_provider_snapshot_restore_job: one restore job of a cluster.
std::shared_ptr<plugin::Resource> DataSourceCloudProviderSnapshotRestoreJob();
// Data source korvaneombrix_cloud_provider_snapshot_restore_jobs: the restore jobs of a cluster.
std::shared_ptr<plugin::Resource> DataSourceCloudProviderSnapshotRestoreJobs();

// korvaneombrix_cluster.
std::shared_ptr<plugin::Resource> ResourceCluster();
// Data source korvaneombrix_cluster: one cluster by name.
std::shared_ptr<plugin::Resource> DataSourceCluster();
// Data source korvaneombrix_clusters: the clusters of a project.
std::shared_ptr<plugin::Resource> DataSourceClusters();

// The list resources, each given the managed type it lists (whose read gives the listed state).
std::shared_ptr<plugin::ListResourceType> ListResourceProject(
    std::shared_ptr<const plugin::Resource> managed);
std::shared_ptr<plugin::ListResourceType> ListResourceProjectIPWhitelist(
    std::shared_ptr<const plugin::Resource> managed);
std::shared_ptr<plugin::ListResourceType> ListResourceDatabaseUser(
    std::shared_ptr<const plugin::Resource> managed);
std::shared_ptr<plugin::ListResourceType> ListResourceCluster(
    std::shared_ptr<const plugin::Resource> managed);
std::shared_ptr<plugin::ListResourceType> ListResourceNetworkContainer(
    std::shared_ptr<const plugin::Resource> managed);
std::shared_ptr<plugin::ListResourceType> ListResourceNetworkPeering(
    std::shared_ptr<const plugin::Resource> managed);
std::shared_ptr<plugin::ListResourceType> ListResourceCloudProviderSnapshot(
    std::shared_ptr<const plugin::Resource> managed);
std::shared_ptr<plugin::ListResourceType> ListResourceCloudProviderSnapshotRestoreJob(
    std::shared_ptr<const plugin::Resource> managed);

// The configuration generated for a cluster's state (Resource::generate_config): the default,
// without zone identifiers or the process arguments the service reports no value for.
base::Result<plugin::Value> GenerateClusterConfig(const plugin::Value& state);

// The resource identifier of a cluster: the service's id, project_id and cluster_name.
std::string ClusterStateID(const std::string& id, const std::string& project,
                           const std::string& name);
// The resource identifier of a database user: project_id and username.
std::string UserStateID(const std::string& project, const std::string& username);

// A resource read found the object gone (404): clears the identifier, so that the host drops it
// from state and plans to create it again, and logs a warning naming it.
void MarkGone(plugin::ResourceData& d, const std::string& what);
// The error of a read whose answer does not describe the object asked for (an empty record, or
// another identity): "the service's answer for <what> (<id>) did not describe it: <detail>".
base::Error AnswerMismatch(const std::string& what, const std::string& id,
                           const std::string& detail);

// The most pages a list data source reads before it gives up on a service that keeps answering
// "next".
inline constexpr int kMaxListPages = 1000;
// The error of a list that did not end within kMaxListPages pages.
base::Error TooManyPages(const std::string& what);

// Reads a list page by page until the service's last page, at most kMaxListPages pages, handing
// each page's items to `each` as it arrives; `fetch` reads the page its options name, and `each`
// returns false to stop there. The first error with its Response.
template <class T, class Fetch, class Each>
RespErr ListPages(Fetch fetch, Each each) {
  RespErr out;
  for (int page = 1; page <= kMaxListPages; ++page) {
    ListOptions opts{.page_num = page};
    Ret<std::vector<T>> got = fetch(&opts);
    out.resp = got.resp;
    if (got.err) {
      out.err = got.err;
      return out;
    }
    const bool last = got.value.empty() || !got.resp || got.resp->IsLastPage();
    if (!each(got.value) || last) return out;
  }
  out.err = base::Error("more than " + std::to_string(kMaxListPages) + " pages");
  return out;
}

// Reads a list page by page until the service's last page, at most kMaxListPages pages; `fetch`
// reads the page its options name. The items of every page, or the first error with its Response.
template <class T, class Fetch>
Ret<std::vector<T>> ListEveryPage(Fetch fetch) {
  Ret<std::vector<T>> all;
  RespErr paged = ListPages<T>(fetch, [&all](std::vector<T>& items) {
    for (T& item : items) all.value.push_back(std::move(item));
    return true;
  });
  all.resp = std::move(paged.resp);
  all.err = std::move(paged.err);
  return all;
}

// ListEveryPage for calls that answer the whole envelope (`results`, `total_count`); `total` gets
// the service's count from the first page.
template <class T, class Fetch>
Ret<std::vector<T>> ListEveryEnvelope(Fetch fetch, int64_t* total) {
  return ListEveryPage<T>([&](const ListOptions* opts) {
    auto page = fetch(opts);
    if (opts->page_num == 1) *total = page.value.total_count;
    return Ret<std::vector<T>>{std::move(page.value.results), std::move(page.resp),
                               std::move(page.err)};
  });
}

}  // namespace korvaneombrix
