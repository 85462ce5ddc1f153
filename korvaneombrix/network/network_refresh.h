#pragma once
// The refresh functions that the network container and peering waits poll, and
// the provider name that a peering connection's record implies.

#include <string>

#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/peers.h"
#include "plugin/waiter.h"

namespace korvaneombrix {

// States of the container delete wait.
inline constexpr const char* kContainerProvisioned = "provisioned_container";
inline constexpr const char* kContainerDeleted = "deleted";
// The peering wait's state of a connection that no longer exists.
inline constexpr const char* kPeerDeleted = "DELETED";

// One poll of the container delete wait: "deleted" when the container is gone or its delete
// was accepted (the delete is sent once the container is free), else "provisioned_container"
// with the container record, so that a busy container keeps the wait going.
plugin::StateRefreshFunc resourceNetworkContainerRefreshFunc(const Context* ctx,
                                                             std::string projectID,
                                                             std::string containerID, Client* c);

// One poll of a peering wait: the connection's status ("DELETED" once it is gone), with
// WAITING_FOR_USER reported as PENDING_ACCEPTANCE while the connection's container is provisioned.
plugin::StateRefreshFunc resourceNetworkPeeringRefreshFunc(const Context* ctx, std::string peerID,
                                                           std::string projectID,
                                                           std::string containerID, Client* c);

// "AZURE" when the connection has a vnet name, else "GCP" when it has a network name, else "AWS".
std::string peerProviderName(const Peer& p);

}  // namespace korvaneombrix
