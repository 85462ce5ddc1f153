// The registries: one line per resource type, data source and list resource.
#include "korvaneombrix/registry.h"

#include <utility>

#include "korvaneombrix/identities.h"
#include "korvaneombrix/resources.h"

namespace korvaneombrix {
namespace {

// The resource type with its identity attached.
std::shared_ptr<plugin::Resource> WithIdentity(std::shared_ptr<plugin::Resource> r,
                                               std::shared_ptr<plugin::ResourceIdentity> id) {
  // Sets the identity on the shared object itself and returns the same pointer, so every later
  // holder of the resource, such as the list resource made from it, sees the identity too.
  r->identity = std::move(id);
  return r;
}

}  // namespace

// Pairs each listable type name with its constructor and calls that constructor with the resource
// already registered under the same name. Both registries therefore use the same key for a type,
// and `resources` is only read.
void RegisterListResources(const Registry& resources, ListRegistry& l) {
  using Make =
      std::shared_ptr<plugin::ListResourceType> (*)(std::shared_ptr<const plugin::Resource>);
  // Each name must match its key in RegisterResources exactly, as a misspelt one is skipped
  // silently below. Encryption at rest and private IP mode are registered as resources but have no
  // entry here.
  const std::pair<const char*, Make> kLists[] = {
      {"korvaneombrix_project", ListResourceProject},
      {"korvaneombrix_project_ip_whitelist", ListResourceProjectIPWhitelist},
      {"korvaneombrix_database_user", ListResourceDatabaseUser},
      {"korvaneombrix_cluster", ListResourceCluster},
      {"korvaneombrix_network_container", ListResourceNetworkContainer},
      {"korvaneombrix_network_peering", ListResourceNetworkPeering},
      {"korvaneombrix_cloud_provider_snapshot", ListResourceCloudProviderSnapshot},
      {"korvaneombrix_cloud_provider_snapshot_restore_job",
       ListResourceCloudProviderSnapshotRestoreJob},
  };
  // A type that is absent or registered as null gets no list resource, so a constructor never
  // receives a null managed type. The lookup uses find because operator[] would insert missing
  // keys and does not compile on a const map.
  for (const auto& [type, make] : kLists)
    if (auto it = resources.find(type); it != resources.end() && it->second)
      l[type] = make(it->second);
}

// Assignment through operator[] replaces an entry that already has the same key, so calling this
// twice on one map leaves one entry per type, holding the newer object.
void RegisterResources(Registry& r) {
  r["korvaneombrix_project"] = WithIdentity(ResourceProject(), ProjectIdentity());
  r["korvaneombrix_project_ip_whitelist"] =
      WithIdentity(ResourceProjectIPWhitelist(), ProjectIPWhitelistIdentity());
  r["korvaneombrix_database_user"] = WithIdentity(ResourceDatabaseUser(), DatabaseUserIdentity());
  r["korvaneombrix_cluster"] = WithIdentity(ResourceCluster(), ClusterIdentity());
  r["korvaneombrix_encryption_at_rest"] =
      WithIdentity(ResourceEncryptionAtRest(), EncryptionAtRestIdentity());
  r["korvaneombrix_cloud_provider_snapshot"] =
      WithIdentity(ResourceCloudProviderSnapshot(), CloudProviderSnapshotIdentity());
  r["korvaneombrix_cloud_provider_snapshot_restore_job"] = WithIdentity(
      ResourceCloudProviderSnapshotRestoreJob(), CloudProviderSnapshotRestoreJobIdentity());
  r["korvaneombrix_network_container"] =
      WithIdentity(ResourceNetworkContainer(), NetworkContainerIdentity());
  r["korvaneombrix_network_peering"] =
      WithIdentity(ResourceNetworkPeering(), NetworkPeeringIdentity());
  r["korvaneombrix_private_ip_mode"] =
      WithIdentity(ResourcePrivateIPMode(), PrivateIPModeIdentity());
}

// Several keys here, such as korvaneombrix_project, are also resource type names. Data sources
// therefore need a map of their own: filling the resources' map would overwrite those resources.
// No identity is attached to them.
void RegisterDataSources(Registry& r) {
  r["korvaneombrix_project"] = DataSourceProject();
  r["korvaneombrix_projects"] = DataSourceProjects();
  r["korvaneombrix_database_user"] = DataSourceDatabaseUser();
  r["korvaneombrix_database_users"] = DataSourceDatabaseUsers();
  r["korvaneombrix_cluster"] = DataSourceCluster();
  r["korvaneombrix_clusters"] = DataSourceClusters();
  r["korvaneombrix_cloud_provider_snapshot"] = DataSourceCloudProviderSnapshot();
  r["korvaneombrix_cloud_provider_snapshots"] = DataSourceCloudProviderSnapshots();
  r["korvaneombrix_cloud_provider_snapshot_restore_job"] =
      DataSourceCloudProviderSnapshotRestoreJob();
  r["korvaneombrix_cloud_provider_snapshot_restore_jobs"] =
      DataSourceCloudProviderSnapshotRestoreJobs();
  r["korvaneombrix_network_container"] = DataSourceNetworkContainer();
  r["korvaneombrix_network_containers"] = DataSourceNetworkContainers();
  r["korvaneombrix_network_peering"] = DataSourceNetworkPeering();
  r["korvaneombrix_network_peerings"] = DataSourceNetworkPeerings();
}

}  // namespace korvaneombrix
