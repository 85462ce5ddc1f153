// Refresh functions and waiter settings of the network waits.
#include "korvaneombrix/network/wait.h"

#include "base/log.h"
#include "korvaneombrix/common/operation.h"

namespace korvaneombrix {

using plugin::RefreshResult;
using namespace std::chrono_literals;

// Builds the polling functions and timing settings with which a caller waits for containers and
// peering connections to change state. Each refresh function returns a closure that asks the
// service once per call and reduces the answer to a state name, and the conf functions say which
// of those names keep the wait going and which end it. The two halves must agree on the names. The
// container closure does more than look: it sends the delete itself once the container is free.
// The closures hold the context pointer and the client by reference, so both must outlive the
// wait.
plugin::StateRefreshFunc resourceNetworkContainerRefreshFunc(const Context* ctx,
                                                             std::string projectID,
                                                             std::string containerID, Client& c) {
  return [ctx, projectID = std::move(projectID), containerID = std::move(containerID),
          &c]() -> RefreshResult {
    auto got = c.Containers->Get(ctx, projectID, containerID);
    if (IsNotFound(got.resp, got.err)) return RefreshResult::Seen(kContainerDeleted);
    if (got.err) return RefreshResult::Failed(got.err);
    // An answer without the flag counts as free: the delete decides.
    if (got.value.Provisioned.value_or(false)) return RefreshResult::Seen(kContainerProvisioned);
    // Reached only when the container is not reported as provisioned. The request is sent from
    // inside the poll, so it is repeated on later polls for as long as it is refused.
    auto deleted = c.Containers->Delete(ctx, projectID, containerID);
    if (deleted.err) {
      base::Log("DEBUG", "the delete of Korvane Network Peering Container " + containerID +
                             " was refused, waiting: " + deleted.err.message());
      // A refusal of any kind is reported as still provisioned, so it delays the wait instead of
      // failing it. Should the container vanish meanwhile, the lookup of the next poll ends the
      // wait.
      return RefreshResult::Seen(kContainerProvisioned);
    }
    return RefreshResult::Seen(kContainerDeleted);
  };
}

// Reads the connection on each poll and looks at the container only while the status is
// WAITING_FOR_USER, so containerID plays no part in the other states.
plugin::StateRefreshFunc resourceNetworkPeeringRefreshFunc(const Context* ctx, std::string peerID,
                                                           std::string projectID,
                                                           std::string containerID, Client& c) {
  return [ctx, peerID = std::move(peerID), projectID = std::move(projectID),
          containerID = std::move(containerID), &c]() -> RefreshResult {
    auto got = c.Peers->Get(ctx, projectID, peerID);
    if (IsNotFound(got.resp, got.err)) return RefreshResult::Seen(kPeerDeleted);
    if (got.err) {
      base::LogLine("error reading Korvane Network Peering Connection " + peerID + ": " +
                    got.err.message());
      return RefreshResult::Failed(got.err);
    }
    // StatusName wins when both fields are filled; Status is the fallback. With StatusName empty
    // and Status "AVAILABLE", the poll reports AVAILABLE.
    const std::string status =
        got.value.StatusName.empty() ? got.value.Status : got.value.StatusName;
    base::Log("DEBUG", "status for Korvane Network Peering Connection: " + peerID + ": " + status);
    // WAITING_FOR_USER is a pending state for create and update, while PENDING_ACCEPTANCE is a
    // target. Renaming the state only once the container is provisioned keeps those waits from
    // ending too early.
    if (status == kPeerWaitingForUser) {
      auto container = c.Containers->Get(ctx, projectID, containerID);
      if (container.err)
        return RefreshResult::Failed(
            prefixed("error reading Korvane Network Peering Container (" + containerID + ")",
                     container.err));
      // An answer without the flag counts as not provisioned: the wait goes on.
      if (container.value.Provisioned.value_or(false))
        return RefreshResult::Seen(kPeerPendingAcceptance);
    }
    return RefreshResult::Seen(status);
  };
}

plugin::StateChangeConf containerDeleteWaitConf(plugin::StateRefreshFunc refresh,
                                                std::chrono::milliseconds timeout,
                                                plugin::Clock& clock) {
  plugin::StateChangeConf conf;
  conf.pending = {kContainerProvisioned};
  conf.target = {kContainerDeleted};
  conf.refresh = std::move(refresh);
  conf.timeout = timeout;
  conf.min_timeout = 10s;
  conf.delay = 2min;
  // Only the address is stored, so the clock must live as long as the returned settings are used.
  conf.clock = &clock;
  return conf;
}

// Create and update differ only in their timing; delete has its own state lists. The refresh
// function, time limit and clock are filled in after the switch because they apply to each
// operation.
plugin::StateChangeConf peeringWaitConf(PeeringWait which, plugin::StateRefreshFunc refresh,
                                        std::chrono::milliseconds timeout, plugin::Clock& clock) {
  plugin::StateChangeConf conf;
  switch (which) {
    case PeeringWait::Create:
    case PeeringWait::Update:
      conf.pending = {kPeerInitiating, kPeerFinalizing, kPeerAddingPeer, kPeerWaitingForUser};
      conf.target = {kPeerAvailable, kPeerPendingAcceptance};
      conf.min_timeout = which == PeeringWait::Create ? 10s : 30s;
      conf.delay = which == PeeringWait::Create ? 30s : 1min;
      break;
    case PeeringWait::Delete:
      // The live states are pending here too, since a poll after the delete request may still see
      // the status from before it.
      conf.pending = {kPeerAvailable,  kPeerInitiating,     kPeerPendingAcceptance, kPeerFinalizing,
                      kPeerAddingPeer, kPeerWaitingForUser, kPeerTerminating,       kPeerDeleting};
      conf.target = {kPeerDeleted};
      conf.min_timeout = 30s;
      conf.delay = 10s;
      break;
  }
  conf.refresh = std::move(refresh);
  conf.timeout = timeout;
  conf.clock = &clock;
  return conf;
}

}  // namespace korvaneombrix
