// Shared pieces of the network peering resource and data sources.
#include "korvaneombrix/network/network_peering.h"

#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/state_id.h"

namespace korvaneombrix {

// Converts connection values for the peering code: a region spelling, a state id and a provider
// name inferred from the record. Text that `ValRegion` rejects is returned as written, with no
// error raised.
std::string AccepterRegionState(const plugin::Value& v) {
  auto r = ValRegion(v, {"network_peering"});
  return r.err ? v.as_string() : r.value;
}

std::string PeerStateID(const std::string& project_id, const std::string& peer_id,
                        const std::string& provider_name) {
  return EncodeStateID(
      {{"project_id", project_id}, {"peer_id", peer_id}, {"provider_name", provider_name}});
}

std::string PeerProviderName(const Peer& p) {
  // The vnet name is tested first, so a record that holds both names counts as AZURE.
  if (!p.vnet_name.empty()) return "AZURE";
  if (!p.network_name.empty()) return "GCP";
  return "AWS";
}

}  // namespace korvaneombrix
