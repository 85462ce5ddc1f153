#pragma once
// The attributes of a network peering connection, declared once for the resource and both data
// sources.

#include "client/korvaneombrix/peers.h"
#include "plugin/binding.h"

namespace korvaneombrix {

// The binding of korvaneombrix_network_peering to the service's Peer record.
const plugin::Binding<Peer>& NetworkPeeringBinding();

}  // namespace korvaneombrix
