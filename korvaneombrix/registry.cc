// The registries: one line per resource type and data source.
#include "korvaneombrix/registry.h"

#include "korvaneombrix/resources.h"

namespace korvaneombrix {

void RegisterResources(Registry& r) {
  r["korvaneombrix_project"] = ResourceProject();
  r["korvaneombrix_project_ip_whitelist"] = ResourceProjectIPWhitelist();
  r["korvaneombrix_database_user"] = ResourceDatabaseUser();
  r["korvaneombrix_cluster"] = ResourceCluster();
  r["korvaneombrix_encryption_at_rest"] = ResourceEncryptionAtRest();
  r["korvaneombrix_cloud_provider_snapshot"] = ResourceCloudProviderSnapshot();
  r["korvaneombrix_cloud_provider_snapshot_restore_job"] =
      ResourceCloudProviderSnapshotRestoreJob();
  r["korvaneombrix_network_container"] = ResourceNetworkContainer();
  r["korvaneombrix_network_peering"] = ResourceNetworkPeering();
  r["korvaneombrix_private_ip_mode"] = ResourcePrivateIPMode();
}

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
