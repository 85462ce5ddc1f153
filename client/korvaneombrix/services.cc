// Creates the service objects of a Client, one per API family.
#include "client/korvaneombrix/all.h"

namespace korvaneombrix {

// Defined here, where every service type is complete.
Client::~Client() = default;

void AttachServices(Client& c) {
  c.DatabaseUsers = std::make_unique<DatabaseUsersServiceOp>(&c);
  c.ProjectIPWhitelist = std::make_unique<ProjectIPWhitelistServiceOp>(&c);
  c.Projects = std::make_unique<ProjectsServiceOp>(&c);
  c.Clusters = std::make_unique<ClustersServiceOp>(&c);
  c.CloudProviderSnapshots = std::make_unique<CloudProviderSnapshotsServiceOp>(&c);
  c.APIKeys = std::make_unique<APIKeysServiceOp>(&c);
  c.ProjectAPIKeys = std::make_unique<ProjectAPIKeysOp>(&c);
  c.CloudProviderSnapshotRestoreJobs =
      std::make_unique<CloudProviderSnapshotRestoreJobsServiceOp>(&c);
  c.Peers = std::make_unique<PeersServiceOp>(&c);
  c.Containers = std::make_unique<ContainersServiceOp>(&c);
  c.EncryptionsAtRest = std::make_unique<EncryptionsAtRestServiceOp>(&c);
  c.WhitelistAPIKeys = std::make_unique<WhitelistAPIKeysServiceOp>(&c);
  c.PrivateIPMode = std::make_unique<PrivateIpModeServiceOp>(&c);
}

}  // namespace korvaneombrix
