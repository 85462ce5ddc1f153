// Shared pieces of the network peering resource and data sources.
#include "korvaneombrix/network/network_peering.h"

#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/state_id.h"

namespace korvaneombrix {

std::string AccepterRegionState(const plugin::Value& v) {
  auto r = ValRegion(v, {"network_peering"});
  return r.err ? v.as_string() : r.value;
}

std::string PeerStateID(const std::string& project_id, const std::string& peer_id,
                        const std::string& provider_name) {
  return EncodeStateID(
      {{"project_id", project_id}, {"peer_id", peer_id}, {"provider_name", provider_name}});
}

plugin::ValueMap FlattenPeer(const Peer& p) {
  return {{"container_id", p.container_id},
          {"aws_account_id", p.aws_account_id},
          {"provider_name", PeerProviderName(p)},
          {"route_table_cidr_block", p.route_table_cidr_block},
          {"vpc_id", p.vpc_id},
          {"connection_id", p.connection_id},
          {"error_state_name", p.error_state_name},
          {"status_name", p.status_name},
          {"ombrix_cidr_block", p.ombrix_cidr_block},
          {"azure_directory_id", p.azure_directory_id},
          {"azure_subscription_id", p.azure_subscription_id},
          {"resource_group_name", p.resource_group_name},
          {"vnet_name", p.vnet_name},
          {"error_state", p.error_state},
          {"status", p.status},
          {"gcp_project_id", p.gcp_project_id},
          {"network_name", p.network_name},
          {"error_message", p.error_message}};
}

const std::vector<std::pair<std::string, std::string>>& PeerAttributeDescriptions() {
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

std::string PeerProviderName(const Peer& p) {
  if (!p.vnet_name.empty()) return "AZURE";
  if (!p.network_name.empty()) return "GCP";
  return "AWS";
}

}  // namespace korvaneombrix
