// The registries: one line per resource type and data source.
#include "korvaneombrix/registry.h"

#include "korvaneombrix/resources.h"

namespace korvaneombrix {

// Fills a map supplied by the caller with the descriptors that the constructor functions return,
// keyed by type name. Both functions assign through operator[], so a name already in the map is
// replaced and other entries stay. Several names, such as korvaneombrix_project, are used for a
// resource and for a data source alike. The two functions therefore need separate maps: with a
// shared one, the later call would overwrite the earlier entry.
void RegisterResources(Registry& r) {
  r["korvaneombrix_project"] = resourceKorvaneOmbrixProject();
  r["korvaneombrix_project_ip_whitelist"] = resourceKorvaneOmbrixProjectIPWhitelist();
  r["korvaneombrix_database_user"] = resourceKorvaneOmbrixDatabaseUser();
  r["korvaneombrix_cluster"] = resourceKorvaneOmbrixCluster();
  r["korvaneombrix_encryption_at_rest"] = resourceKorvaneOmbrixEncryptionAtRest();
  r["korvaneombrix_cloud_provider_snapshot"] = resourceKorvaneOmbrixCloudProviderSnapshot();
  r["korvaneombrix_cloud_provider_snapshot_restore_job"] =
      resourceKorvaneOmbrixCloudProviderSnapshotRestoreJob();
  r["korvaneombrix_network_container"] = resourceKorvaneOmbrixNetworkContainer();
  r["korvaneombrix_network_peering"] = resourceKorvaneOmbrixNetworkPeering();
  r["korvaneombrix_private_ip_mode"] = resourceKorvaneOmbrixPrivateIPMode();
}

// A singular name and its plural are separate entries with their own constructors. The
// project_ip_whitelist, encryption_at_rest and private_ip_mode resources have no entry here, so a
// new resource type does not need a data source to be registered.
void RegisterDataSources(Registry& r) {
  r["korvaneombrix_project"] = dataSourceKorvaneOmbrixProject();
  r["korvaneombrix_projects"] = dataSourceKorvaneOmbrixProjects();
  r["korvaneombrix_database_user"] = dataSourceKorvaneOmbrixDatabaseUser();
  r["korvaneombrix_database_users"] = dataSourceKorvaneOmbrixDatabaseUsers();
  r["korvaneombrix_cluster"] = dataSourceKorvaneOmbrixCluster();
  r["korvaneombrix_clusters"] = dataSourceKorvaneOmbrixClusters();
  r["korvaneombrix_cloud_provider_snapshot"] = dataSourceKorvaneOmbrixCloudProviderSnapshot();
  r["korvaneombrix_cloud_provider_snapshots"] = dataSourceKorvaneOmbrixCloudProviderSnapshots();
  r["korvaneombrix_cloud_provider_snapshot_restore_job"] =
      dataSourceKorvaneOmbrixCloudProviderSnapshotRestoreJob();
  r["korvaneombrix_cloud_provider_snapshot_restore_jobs"] =
      dataSourceKorvaneOmbrixCloudProviderSnapshotRestoreJobs();
  r["korvaneombrix_network_container"] = dataSourceKorvaneOmbrixNetworkContainer();
  r["korvaneombrix_network_containers"] = dataSourceKorvaneOmbrixNetworkContainers();
  r["korvaneombrix_network_peering"] = dataSourceKorvaneOmbrixNetworkPeering();
  r["korvaneombrix_network_peerings"] = dataSourceKorvaneOmbrixNetworkPeerings();
}

}  // namespace korvaneombrix
