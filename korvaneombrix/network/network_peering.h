#pragma once
// What the network peering resource and data sources share.

#include <string>

#include "client/korvaneombrix/peers.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The service's spelling of an AWS accepter region ("US_EAST_1" -> "us-east-1"); text that the
// region table does not hold is kept as written.
std::string AccepterRegionState(const plugin::Value& v);

// The resource identifier of a connection: project_id, peer_id and provider_name.
std::string PeerStateID(const std::string& project_id, const std::string& peer_id,
                        const std::string& provider_name);

// "AZURE" when the connection has a vnet name, else "GCP" when it has a network name, else "AWS".
std::string PeerProviderName(const Peer& p);

}  // namespace korvaneombrix
