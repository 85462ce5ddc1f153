/*
 * Describes network containers and the interface for managing them. One flat struct carries a
 * container in both directions, as the body of create and change requests and as the decoded
 * answer, and its JsonRecord table maps the members to JSON keys. The abstract service lets
 * callers depend on the operations alone, while its implementation passes them to a borrowed
 * Client.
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
  std::string ombrix_cidr_block;
  // Members for different cloud providers sit side by side in this struct. Nothing here ties them
  // to provider_name, so the caller must fill the ones that belong together.
  std::string azure_subscription_id;
  std::string gcp_project_id;
  // Separate from the container_id argument of the service calls: the path is built from that
  // argument, and this member is not consulted.
  std::string id;
  std::string network_name;
  std::string provider_name;
  // Three states: true, false, and nullopt when no value was given. Test has_value() before
  // reading it as a plain bool.
  std::optional<bool> provisioned;
  std::string region;
  // Independent of region above, with its own JSON key "regionName" beside "region". Filling one
  // leaves the other empty.
  std::string region_name;
  std::string vnet_name;
  std::string vpc_id;
};

template <>
struct JsonRecord<Container> {
  static constexpr const char* name = "Container";
  // The table, not the struct, decides what takes part in JSON, so a new member needs an entry
  // here too. Keys follow the service's spelling, as in "vpcId" for vpc_id.
  static constexpr auto fields =
      std::make_tuple(Field{"ombrixCidrBlock", &Container::ombrix_cidr_block, kOmitEmpty},
                      Field{"azureSubscriptionId", &Container::azure_subscription_id, kOmitEmpty},
                      Field{"gcpProjectId", &Container::gcp_project_id, kOmitEmpty},
                      Field{"id", &Container::id, kOmitEmpty},
                      Field{"networkName", &Container::network_name, kOmitEmpty},
                      Field{"providerName", &Container::provider_name, kOmitEmpty},
                      Field{"provisioned", &Container::provisioned, kOmitEmpty},
                      Field{"region", &Container::region, kOmitEmpty},
                      Field{"regionName", &Container::region_name, kOmitEmpty},
                      Field{"vnetName", &Container::vnet_name, kOmitEmpty},
                      Field{"vpcId", &Container::vpc_id, kOmitEmpty});
};

// Lists, reads, creates, changes and deletes the network containers of a project.
class ContainersService {
 public:
  // Needed so that deleting an implementation through this interface runs the right destructor.
  virtual ~ContainersService() = default;
  // GET groups/{project}/containers (one page).
  virtual Ret<std::vector<Container>> List(const Context* ctx, const std::string& group_id,
                                           const ListOptions* opts) = 0;
  // GET groups/{project}/containers/{id}.
  virtual Ret<Container> Get(const Context* ctx, const std::string& group_id,
                             const std::string& container_id) = 0;
  // POST groups/{project}/containers with the container.
  virtual Ret<Container> Create(const Context* ctx, const std::string& group_id,
                                const Container& create_request) = 0;
  // PATCH groups/{project}/containers/{id} with the container; the identifier goes in unescaped.
  virtual Ret<Container> Update(const Context* ctx, const std::string& group_id,
                                const std::string& container_id,
                                const Container& update_request) = 0;
  // DELETE groups/{project}/containers/{id}, sent without a "Content-Type" header.
  virtual RespErr Delete(const Context* ctx, const std::string& group_id,
                         const std::string& container_id) = 0;
};

// The ContainersService of a Client.
class ContainersServiceOp final : public ContainersService {
 public:
  // explicit keeps a bare Client pointer from silently turning into a service object.
  explicit ContainersServiceOp(Client* client) : client_(client) {}
  Ret<std::vector<Container>> List(const Context* ctx, const std::string& group_id,
                                   const ListOptions* opts) override;
  Ret<Container> Get(const Context* ctx, const std::string& group_id,
                     const std::string& container_id) override;
  Ret<Container> Create(const Context* ctx, const std::string& group_id,
                        const Container& create_request) override;
  Ret<Container> Update(const Context* ctx, const std::string& group_id,
                        const std::string& container_id, const Container& update_request) override;
  RespErr Delete(const Context* ctx, const std::string& group_id,
                 const std::string& container_id) override;

 private:
  // Borrowed, never deleted here, and dereferenced without a null test. It must be valid for as
  // long as calls are made.
  Client* client_;
};

}  // namespace korvaneombrix
