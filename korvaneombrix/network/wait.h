#pragma once
// Waiting for network containers and peering connections: their states, the refresh functions
// the waits poll and the waiter settings of each operation.

#include <chrono>
#include <string>

#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/peers.h"
#include "plugin/clock.h"
#include "plugin/waiter.h"

namespace korvaneombrix {

// States of the container delete wait.
inline constexpr const char* kContainerProvisioned = "provisioned_container";
inline constexpr const char* kContainerDeleted = "deleted";

// States of a peering connection that its waits know; kPeerDeleted is what a 404 reads as.
inline constexpr const char* kPeerInitiating = "INITIATING";
inline constexpr const char* kPeerFinalizing = "FINALIZING";
inline constexpr const char* kPeerAddingPeer = "ADDING_PEER";
inline constexpr const char* kPeerWaitingForUser = "WAITING_FOR_USER";
inline constexpr const char* kPeerAvailable = "AVAILABLE";
inline constexpr const char* kPeerPendingAcceptance = "PENDING_ACCEPTANCE";
inline constexpr const char* kPeerTerminating = "TERMINATING";
inline constexpr const char* kPeerDeleting = "DELETING";
inline constexpr const char* kPeerDeleted = "DELETED";

// One poll of the container delete wait: kContainerDeleted when the container is gone or its
// delete was accepted (the delete is sent once the container is free), else
// kContainerProvisioned, so that a busy container keeps the wait going.
plugin::StateRefreshFunc ResourceNetworkContainerRefreshFunc(const Context* ctx,
                                                             std::string project_id,
                                                             std::string container_id, Client& c);

// One poll of a peering wait: the connection's status (kPeerDeleted once it is gone), with
// WAITING_FOR_USER reported as PENDING_ACCEPTANCE while the connection's container is provisioned.
plugin::StateRefreshFunc ResourceNetworkPeeringRefreshFunc(const Context* ctx, std::string peer_id,
                                                           std::string project_id,
                                                           std::string container_id, Client& c);

// The container delete wait: first poll after 2 minutes, then at least 10 seconds apart.
plugin::StateChangeConf ContainerDeleteWaitConf(plugin::StateRefreshFunc refresh,
                                                std::chrono::milliseconds timeout,
                                                plugin::Clock& clock);

enum class PeeringWait {
  kCreate,  // until available or waiting for the user's acceptance
  kUpdate,  // the same, polled less often
  kDelete,  // until gone
};
// The waiter settings of one peering operation, with the given time limit, on `clock`.
plugin::StateChangeConf PeeringWaitConf(PeeringWait which, plugin::StateRefreshFunc refresh,
                                        std::chrono::milliseconds timeout, plugin::Clock& clock);

}  // namespace korvaneombrix
