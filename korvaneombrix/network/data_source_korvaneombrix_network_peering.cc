// Data source korvaneombrix_network_peering: one peering connection by identifier.
#include "client/korvaneombrix/peers.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/network/network_peering.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

Error ReadDataSourceNetworkPeering(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  const std::string peer_id = d.Get("peering_id").as_string();
  auto got = c.peers->Get(ctx, project, peer_id);
  if (IsNotFound(got.resp, got.err)) return {};
  if (got.err)
    return Prefixed("error reading Korvane Network Peering Connection (" + peer_id + ")", got.err);
  const Peer& p = got.value;
  const std::string what = "Network Peering Connection (" + peer_id + ")";
  plugin::ValueMap values = FlattenPeer(p);
  values["ombrix_id"] = p.id;
  values["provider_name"] = PeerProviderName(p);
  std::vector<FieldValue> fields;
  if (!p.accepter_region_name.empty())
    fields.push_back({"accepter_region_name", p.accepter_region_name});
  for (const char* name :
       {"aws_account_id", "container_id", "route_table_cidr_block", "vpc_id", "connection_id",
        "error_state_name", "ombrix_id", "status_name", "ombrix_cidr_block", "azure_directory_id",
        "azure_subscription_id", "resource_group_name", "vnet_name", "error_state", "status",
        "gcp_project_id", "network_name", "error_message", "provider_name"})
    fields.push_back({name, values[name]});
  if (Error e = SetFields(d, what, fields)) return e;
  d.SetId(p.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceNetworkPeering() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .description = "Identifier of the project that owns the connection."};
  r->schema["peering_id"] = {.type = Kind::String,
                             .required = true,
                             .description = "The service's identifier of the connection."};
  for (const auto& [name, description] : PeerAttributeDescriptions()) {
    r->schema[name] = {.type = Kind::String, .computed = true, .description = description};
  }
  r->schema["ombrix_id"] = {.type = Kind::String,
                            .computed = true,
                            .description = "The service's identifier of the connection."};
  r->read = Operation(ReadDataSourceNetworkPeering);
  return r;
}

}  // namespace korvaneombrix
