/*
 * Describes a network peering container, its JSON form and the operations on it. The same
 * Container record is the body of Create and Update and the value that the reads return, so a
 * field without a value has to be recognisable as such. Code that uses containers can depend on
 * the abstract ContainersService, while ContainersServiceOp carries the calls out through a
 * Client. A new field needs both a member in the struct and an entry in the JsonRecord tuple.
 */
#pragma once
// Network peering containers of a project.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix {

// One network peering container.
struct Container {
  // Like the other strings here, an empty value means "not set" and its key is left out of the
  // JSON.
  std::string OmbrixCIDRBlock;
  std::string AzureSubscriptionID;
  std::string GCPProjectID;
  std::string ID;
  std::string NetworkName;
  std::string ProviderName;
  // Has three states: unset, false and true. A plain bool could not tell a missing value from
  // false.
  std::optional<bool> Provisioned;
  std::string Region;
  std::string RegionName;
  std::string VNetName;
  std::string VPCID;
};

// Must follow the full definition of Container, since the table takes pointers to its members.
template <>
struct JsonRecord<Container> {
  static constexpr const char* name = "Container";
  // Pairs each JSON key with a member. The spellings differ, for example VPCID travels as "vpcId",
  // so renaming a member leaves the JSON unchanged while editing a key string changes what is
  // exchanged with the service. With only ProviderName "AWS" and Region "r1" set, the body holds
  // just "providerName" and "region".
  static constexpr auto fields =
      std::make_tuple(Field{"ombrixCidrBlock", &Container::OmbrixCIDRBlock, kOmitEmpty},
                      Field{"azureSubscriptionId", &Container::AzureSubscriptionID, kOmitEmpty},
                      Field{"gcpProjectId", &Container::GCPProjectID, kOmitEmpty},
                      Field{"id", &Container::ID, kOmitEmpty},
                      Field{"networkName", &Container::NetworkName, kOmitEmpty},
                      Field{"providerName", &Container::ProviderName, kOmitEmpty},
                      Field{"provisioned", &Container::Provisioned, kOmitEmpty},
                      Field{"region", &Container::Region, kOmitEmpty},
                      Field{"regionName", &Container::RegionName, kOmitEmpty},
                      Field{"vnetName", &Container::VNetName, kOmitEmpty},
                      Field{"vpcId", &Container::VPCID, kOmitEmpty});
};

// Lists, reads, creates, changes and deletes the network containers of a project.
class ContainersService {
 public:
  // Virtual so that deleting an implementation through a pointer to this interface runs the right
  // destructor.
  virtual ~ContainersService() = default;
  // GET groups/{project}/containers (one page).
  virtual Ret<std::vector<Container>> List(const Context* ctx, const std::string& groupID,
                                           const ListOptions* opts) = 0;
  // GET groups/{project}/containers/{id}.
  virtual Ret<Container> Get(const Context* ctx, const std::string& groupID,
                             const std::string& containerID) = 0;
  // POST groups/{project}/containers with the container.
  virtual Ret<Container> Create(const Context* ctx, const std::string& groupID,
                                const Container& createRequest) = 0;
  // PATCH groups/{project}/containers/{id} with the container; the identifier goes in unescaped.
  virtual Ret<Container> Update(const Context* ctx, const std::string& groupID,
                                const std::string& containerID, const Container& updateRequest) = 0;
  // DELETE groups/{project}/containers/{id}, sent without a "Content-Type" header.
  virtual RespErr Delete(const Context* ctx, const std::string& groupID,
                         const std::string& containerID) = 0;
};

// The ContainersService of a Client.
class ContainersServiceOp final : public ContainersService {
 public:
  // Stores the pointer without checking it or taking ownership; explicit keeps a Client* from
  // turning into a service silently.
  explicit ContainersServiceOp(Client* client) : client_(client) {}
  Ret<std::vector<Container>> List(const Context* ctx, const std::string& groupID,
                                   const ListOptions* opts) override;
  Ret<Container> Get(const Context* ctx, const std::string& groupID,
                     const std::string& containerID) override;
  Ret<Container> Create(const Context* ctx, const std::string& groupID,
                        const Container& createRequest) override;
  Ret<Container> Update(const Context* ctx, const std::string& groupID,
                        const std::string& containerID, const Container& updateRequest) override;
  RespErr Delete(const Context* ctx, const std::string& groupID,
                 const std::string& containerID) override;

 private:
  // Borrowed, not deleted here. The methods dereference it without a null test, so it has to be
  // non-null and outlive this object.
  Client* client_;
};

}  // namespace korvaneombrix
