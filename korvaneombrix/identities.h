#pragma once
// The resource identity of every resource type: the parts of the object's identifier as typed
// attributes, how a state gives them, and the import identifier that an identity given in an
// import block stands for (the one the type's importer parses).

#include <memory>

#include "plugin/identity.h"

namespace korvaneombrix {

// korvaneombrix_project: `id`.
std::shared_ptr<plugin::ResourceIdentity> ProjectIdentity();
// korvaneombrix_project_ip_whitelist: `project_id`.
std::shared_ptr<plugin::ResourceIdentity> ProjectIPWhitelistIdentity();
// korvaneombrix_database_user: `project_id`, `username`.
std::shared_ptr<plugin::ResourceIdentity> DatabaseUserIdentity();
// korvaneombrix_cluster: `project_id`, `name`.
std::shared_ptr<plugin::ResourceIdentity> ClusterIdentity();
// korvaneombrix_network_container: `project_id`, `container_id`.
std::shared_ptr<plugin::ResourceIdentity> NetworkContainerIdentity();
// korvaneombrix_network_peering: `project_id`, `peer_id`, `provider_name` (optional for import:
// the importer reads it from the service).
std::shared_ptr<plugin::ResourceIdentity> NetworkPeeringIdentity();
// korvaneombrix_private_ip_mode: `project_id`.
std::shared_ptr<plugin::ResourceIdentity> PrivateIPModeIdentity();
// korvaneombrix_encryption_at_rest: `project_id`.
std::shared_ptr<plugin::ResourceIdentity> EncryptionAtRestIdentity();
// korvaneombrix_cloud_provider_snapshot: `project_id`, `cluster_name`, `snapshot_id`.
std::shared_ptr<plugin::ResourceIdentity> CloudProviderSnapshotIdentity();
// korvaneombrix_cloud_provider_snapshot_restore_job: `project_id`, `cluster_name`,
// `snapshot_restore_job_id`.
std::shared_ptr<plugin::ResourceIdentity> CloudProviderSnapshotRestoreJobIdentity();

}  // namespace korvaneombrix
