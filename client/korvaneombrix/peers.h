/*
 * Defines the peering record, its JSON mapping, and an abstract service with an implementation
 * that works through a Client. One flat record serves as both request body and decoded answer,
 * whatever the provider. Callers can depend on the abstract class alone, which lets another
 * implementation take the place of the client-backed one. A member added to the record takes part
 * in JSON only once it is also listed in the field tuple.
 */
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
  std::string AccepterRegionName;
  // These strings start out empty, and empty is the only way the record can express "not set";
  // there is no separate flag for a member that was absent from an answer.
  std::string AWSAccountId;
  std::string ConnectionID;
  std::string ContainerID;
  // Separate from ErrorState and ErrorMessage below: each of the three has its own JSON key, and
  // nothing here copies one into another.
  std::string ErrorStateName;
  std::string ID;
  std::string ProviderName;
  std::string RouteTableCIDRBlock;
  // Maps to "statusName", while Status maps to "status". Code that waits for a state has to read
  // the member that its provider fills.
  std::string StatusName;
  std::string VpcID;
  std::string OmbrixCIDRBlock;
  std::string AzureDirectoryID;
  std::string AzureSubscriptionId;
  std::string ResourceGroupName;
  std::string VNetName;
  std::string ErrorState;
  std::string Status;
  std::string GCPProjectID;
  std::string NetworkName;
  std::string ErrorMessage;
};

// Ties each JSON key to a member. Since every field is marked kOmitEmpty, a request body holds
// just the members that were filled in: a Peer with only ProviderName "X" and VpcID "v1" becomes
// {"providerName":"X","vpcId":"v1"}. It follows that an update cannot send an empty string to
// clear a value.
template <>
struct JsonRecord<Peer> {
  static constexpr const char* name = "Peer";
  static constexpr auto fields = std::make_tuple(
      Field{"accepterRegionName", &Peer::AccepterRegionName, kOmitEmpty},
      Field{"awsAccountId", &Peer::AWSAccountId, kOmitEmpty},
      Field{"connectionId", &Peer::ConnectionID, kOmitEmpty},
      Field{"containerId", &Peer::ContainerID, kOmitEmpty},
      Field{"errorStateName", &Peer::ErrorStateName, kOmitEmpty},
      Field{"id", &Peer::ID, kOmitEmpty}, Field{"providerName", &Peer::ProviderName, kOmitEmpty},
      Field{"routeTableCidrBlock", &Peer::RouteTableCIDRBlock, kOmitEmpty},
      Field{"statusName", &Peer::StatusName, kOmitEmpty}, Field{"vpcId", &Peer::VpcID, kOmitEmpty},
      Field{"ombrixCidrBlock", &Peer::OmbrixCIDRBlock, kOmitEmpty},
      Field{"azureDirectoryId", &Peer::AzureDirectoryID, kOmitEmpty},
      Field{"azureSubscriptionId", &Peer::AzureSubscriptionId, kOmitEmpty},
      Field{"resourceGroupName", &Peer::ResourceGroupName, kOmitEmpty},
      Field{"vnetName", &Peer::VNetName, kOmitEmpty},
      Field{"errorState", &Peer::ErrorState, kOmitEmpty},
      Field{"status", &Peer::Status, kOmitEmpty},
      Field{"gcpProjectId", &Peer::GCPProjectID, kOmitEmpty},
      Field{"networkName", &Peer::NetworkName, kOmitEmpty},
      Field{"errorMessage", &Peer::ErrorMessage, kOmitEmpty});
};

// Lists, reads, creates, changes and deletes the peering connections of a project.
class PeersService {
 public:
  // Virtual so that an implementation can be destroyed through a pointer to this interface.
  virtual ~PeersService() = default;
  // GET groups/{project}/peers (one page).
  virtual Ret<std::vector<Peer>> List(const Context* ctx, const std::string& groupID,
                                      const ListOptions* opts) = 0;
  // GET groups/{project}/peers/{id}.
  virtual Ret<Peer> Get(const Context* ctx, const std::string& groupID,
                        const std::string& peerID) = 0;
  // POST groups/{project}/peers with the connection.
  virtual Ret<Peer> Create(const Context* ctx, const std::string& groupID,
                           const Peer& createRequest) = 0;
  // PATCH groups/{project}/peers/{id} with the connection.
  virtual Ret<Peer> Update(const Context* ctx, const std::string& groupID,
                           const std::string& peerID, const Peer& updateRequest) = 0;
  // DELETE groups/{project}/peers/{id}.
  virtual RespErr Delete(const Context* ctx, const std::string& groupID,
                         const std::string& peerID) = 0;
};

// The PeersService of a Client.
class PeersServiceOp final : public PeersService {
 public:
  // Stores the pointer without taking ownership; the client must outlive this object.
  explicit PeersServiceOp(Client* client) : client_(client) {}
  Ret<std::vector<Peer>> List(const Context* ctx, const std::string& groupID,
                              const ListOptions* opts) override;
  Ret<Peer> Get(const Context* ctx, const std::string& groupID, const std::string& peerID) override;
  Ret<Peer> Create(const Context* ctx, const std::string& groupID,
                   const Peer& createRequest) override;
  Ret<Peer> Update(const Context* ctx, const std::string& groupID, const std::string& peerID,
                   const Peer& updateRequest) override;
  RespErr Delete(const Context* ctx, const std::string& groupID,
                 const std::string& peerID) override;

 private:
  // Borrowed and dereferenced by each operation without a null check, so it must point to a live
  // Client.
  Client* client_;
};

}  // namespace korvaneombrix
