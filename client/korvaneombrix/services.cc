// Creates the service objects of a Client, one per API family.
#include "client/korvaneombrix/all.h"

namespace korvaneombrix {

// Defined here, where every service type is complete.
Client::~Client() = default;

void AttachServices(Client& c) {
  c.database_users = std::make_unique<DatabaseUsersServiceOp>(&c);
  c.project_ip_whitelist = std::make_unique<ProjectIPWhitelistServiceOp>(&c);
  c.projects = std::make_unique<ProjectsServiceOp>(&c);
  c.clusters = std::make_unique<ClustersServiceOp>(&c);
  c.cloud_provider_snapshots = std::make_unique<CloudProviderSnapshotsServiceOp>(&c);
  c.api_keys = std::make_unique<APIKeysServiceOp>(&c);
  c.project_api_keys = std::make_unique<ProjectAPIKeysOp>(&c);
  c.cloud_provider_snapshot_restore_jobs =
      std::make_unique<CloudProviderSnapshotRestoreJobsServiceOp>(&c);
  c.peers = std::make_unique<PeersServiceOp>(&c);
  c.containers = std::make_unique<ContainersServiceOp>(&c);
  c.encryptions_at_rest = std::make_unique<EncryptionsAtRestServiceOp>(&c);
  c.whitelist_api_keys = std::make_unique<WhitelistAPIKeysServiceOp>(&c);
  c.private_ip_mode = std::make_unique<PrivateIpModeServiceOp>(&c);
}

}  // namespace korvaneombrix
