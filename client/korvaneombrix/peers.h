#pragma once
// Network peering connections of a project.

#include <string>
#include <tuple>
#include <vector>

#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix {

// One network peering connection; which members are set depends on its provider.
struct Peer {
  std::string accepter_region_name;
  std::string aws_account_id;
  std::string connection_id;
  std::string container_id;
  std::string error_state_name;
  std::string id;
  std::string provider_name;
  std::string route_table_cidr_block;
  std::string status_name;
  std::string vpc_id;
  std::string ombrix_cidr_block;
  std::string azure_directory_id;
  std::string azure_subscription_id;
  std::string resource_group_name;
  std::string vnet_name;
  std::string error_state;
  std::string status;
  std::string gcp_project_id;
  std::string network_name;
  std::string error_message;
};

template <>
struct JsonRecord<Peer> {
  static constexpr const char* name = "Peer";
  static constexpr auto fields = std::make_tuple(
      Field{"accepterRegionName", &Peer::accepter_region_name, kOmitEmpty},
      Field{"awsAccountId", &Peer::aws_account_id, kOmitEmpty},
      Field{"connectionId", &Peer::connection_id, kOmitEmpty},
      Field{"containerId", &Peer::container_id, kOmitEmpty},
      Field{"errorStateName", &Peer::error_state_name, kOmitEmpty},
      Field{"id", &Peer::id, kOmitEmpty}, Field{"providerName", &Peer::provider_name, kOmitEmpty},
      Field{"routeTableCidrBlock", &Peer::route_table_cidr_block, kOmitEmpty},
      Field{"statusName", &Peer::status_name, kOmitEmpty},
      Field{"vpcId", &Peer::vpc_id, kOmitEmpty},
      Field{"ombrixCidrBlock", &Peer::ombrix_cidr_block, kOmitEmpty},
      Field{"azureDirectoryId", &Peer::azure_directory_id, kOmitEmpty},
      Field{"azureSubscriptionId", &Peer::azure_subscription_id, kOmitEmpty},
      Field{"resourceGroupName", &Peer::resource_group_name, kOmitEmpty},
      Field{"vnetName", &Peer::vnet_name, kOmitEmpty},
      Field{"errorState", &Peer::error_state, kOmitEmpty},
      Field{"status", &Peer::status, kOmitEmpty},
      Field{"gcpProjectId", &Peer::gcp_project_id, kOmitEmpty},
      Field{"networkName", &Peer::network_name, kOmitEmpty},
      Field{"errorMessage", &Peer::error_message, kOmitEmpty});
};

// Lists, reads, creates, changes and deletes the peering connections of a project.
class PeersService {
 public:
  virtual ~PeersService() = default;
  // GET groups/{project}/peers (one page).
  virtual Ret<std::vector<Peer>> List(const Context* ctx, const std::string& group_id,
                                      const ListOptions* opts) = 0;
  // GET groups/{project}/peers/{id}.
  virtual Ret<Peer> Get(const Context* ctx, const std::string& group_id,
                        const std::string& peer_id) = 0;
  // POST groups/{project}/peers with the connection.
  virtual Ret<Peer> Create(const Context* ctx, const std::string& group_id,
                           const Peer& create_request) = 0;
  // PATCH groups/{project}/peers/{id} with the connection.
  virtual Ret<Peer> Update(const Context* ctx, const std::string& group_id,
                           const std::string& peer_id, const Peer& update_request) = 0;
  // DELETE groups/{project}/peers/{id}.
  virtual RespErr Delete(const Context* ctx, const std::string& group_id,
                         const std::string& peer_id) = 0;
};

// The PeersService of a Client.
class PeersServiceOp final : public PeersService {
 public:
  explicit PeersServiceOp(Client* client) : client_(client) {}
  Ret<std::vector<Peer>> List(const Context* ctx, const std::string& group_id,
                              const ListOptions* opts) override;
  Ret<Peer> Get(const Context* ctx, const std::string& group_id,
                const std::string& peer_id) override;
  Ret<Peer> Create(const Context* ctx, const std::string& group_id,
                   const Peer& create_request) override;
  Ret<Peer> Update(const Context* ctx, const std::string& group_id, const std::string& peer_id,
                   const Peer& update_request) override;
  RespErr Delete(const Context* ctx, const std::string& group_id,
                 const std::string& peer_id) override;

 private:
  // Borrowed and dereferenced by each operation without a null check, so it must point to a live
  // Client.
  Client* client_;
};

}  // namespace korvaneombrix
