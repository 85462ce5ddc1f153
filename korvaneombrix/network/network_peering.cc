// Shared pieces of the network peering resource and data sources.
#include "korvaneombrix/network/network_peering.h"

#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/state_id.h"

namespace korvaneombrix {

// Converts peering records into attributes and identifiers. flattenPeer supplies the values and
// peerAttributeDescriptions the matching names, from which the data sources build their schemas,
// so the two have to change together. peerProviderName works out the provider from the fields that
// are filled. A region text that valRegion refuses is kept as written instead of causing an error.
std::string accepterRegionState(const plugin::Value& v) {
  auto r = valRegion(v, {"network_peering"});
  return r.err ? v.as_string() : r.value;
}

// The parts are encoded under these names, so code that decodes the identifier must ask for
// `peer_id`, not `peering_id`.
std::string peerStateID(const std::string& projectID, const std::string& peerID,
                        const std::string& providerName) {
  return encodeStateID(
      {{"project_id", projectID}, {"peer_id", peerID}, {"provider_name", providerName}});
}

// The fields are copied whatever the provider is; only `provider_name` is derived. Both
// `status_name` and `status` are given, without choosing between them.
plugin::ValueMap flattenPeer(const Peer& p) {
  return {{"container_id", p.ContainerID},
          {"aws_account_id", p.AWSAccountId},
          {"provider_name", peerProviderName(p)},
          {"route_table_cidr_block", p.RouteTableCIDRBlock},
          {"vpc_id", p.VpcID},
          {"connection_id", p.ConnectionID},
          {"error_state_name", p.ErrorStateName},
          {"status_name", p.StatusName},
          {"ombrix_cidr_block", p.OmbrixCIDRBlock},
          {"azure_directory_id", p.AzureDirectoryID},
          {"azure_subscription_id", p.AzureSubscriptionId},
          {"resource_group_name", p.ResourceGroupName},
          {"vnet_name", p.VNetName},
          {"error_state", p.ErrorState},
          {"status", p.Status},
          {"gcp_project_id", p.GCPProjectID},
          {"network_name", p.NetworkName},
          {"error_message", p.ErrorMessage}};
}

// Built once, on the first call, and returned by reference, so callers share one table. It has one
// name more than flattenPeer writes: `accepter_region_name`, which each data source adds itself.
const std::vector<std::pair<std::string, std::string>>& peerAttributeDescriptions() {
  static const std::vector<std::pair<std::string, std::string>> kDescriptions = {
      {"container_id", "Identifier of the network container of the connection."},
      {"accepter_region_name", "AWS region of the peer VPC."},
      {"aws_account_id", "AWS account of the peer VPC."},
      {"provider_name", "Cloud provider of the peer network, as the connection's record shows it."},
      {"route_table_cidr_block", "CIDR block of the peer VPC's route table."},
      {"vpc_id", "Identifier of the peer VPC."},
      {"connection_id", "The cloud provider's identifier of the peering connection."},
      {"error_state_name", "Name of the connection's error state, if any."},
      {"status_name", "Status of an AWS connection."},
      {"ombrix_cidr_block", "CIDR block of the container's network (Azure)."},
      {"azure_directory_id", "Azure directory of the peer."},
      {"azure_subscription_id", "Azure subscription of the peer."},
      {"resource_group_name", "Resource group of the peer virtual network."},
      {"vnet_name", "Name of the peer virtual network."},
      {"error_state", "Error state of a GCP or Azure connection, if any."},
      {"status", "Status of a GCP or Azure connection."},
      {"gcp_project_id", "GCP project of the peer network."},
      {"network_name", "Name of the peer GCP network."},
      {"error_message", "Error text of the connection, if any."},
  };
  return kDescriptions;
}

// The order decides: a record with both a vnet name and a network name counts as Azure. AWS is the
// remainder, so it is also the answer for a record with neither name.
std::string peerProviderName(const Peer& p) {
  if (!p.VNetName.empty()) return "AZURE";
  if (!p.NetworkName.empty()) return "GCP";
  return "AWS";
}

}  // namespace korvaneombrix
