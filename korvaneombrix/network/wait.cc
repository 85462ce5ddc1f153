// Refresh functions and waiter settings of the network waits.
#include "korvaneombrix/network/wait.h"

#include "base/log.h"
#include "korvaneombrix/common/operation.h"

namespace korvaneombrix {

using plugin::RefreshResult;
using namespace std::chrono_literals;

// Supplies the two halves of a wait: refresh functions, which make one poll and name the state
// found, and waiter settings, which sort those names into pending and target. A refresh function
// is passed into the settings function for its kind of wait, so a state name added on one side has
// to be known on the other. The refresh functions copy the identifiers but hold the context and
// the client by pointer and reference, so both must outlive the wait.
plugin::StateRefreshFunc ResourceNetworkContainerRefreshFunc(const Context* ctx,
                                                             std::string project_id,
                                                             std::string container_id, Client& c) {
  return [ctx, project_id = std::move(project_id), container_id = std::move(container_id),
          &c]() -> RefreshResult {
    auto got = c.containers->Get(ctx, project_id, container_id);
    if (IsNotFound(got.resp, got.err)) return RefreshResult::Seen(kContainerDeleted);
    if (got.err) return RefreshResult::Failed(got.err);
    // An answer without the flag counts as free: the delete decides.
    if (got.value.provisioned.value_or(false)) return RefreshResult::Seen(kContainerProvisioned);
    auto deleted = c.containers->Delete(ctx, project_id, container_id);
    // Every delete error reads as still provisioned, so the next poll starts again at Get and
    // retries the delete. If the container vanished in between, that Get finds nothing and the
    // poll reports it deleted. The error text goes to the debug log only, whereas a failed Get
    // above is returned as a failure.
    if (deleted.err) {
      base::Log("DEBUG", "the delete of Korvane Network Peering Container " + container_id +
                             " was refused, waiting: " + deleted.err.message());
      return RefreshResult::Seen(kContainerProvisioned);
    }
    return RefreshResult::Seen(kContainerDeleted);
  };
}

plugin::StateRefreshFunc ResourceNetworkPeeringRefreshFunc(const Context* ctx, std::string peer_id,
                                                           std::string project_id,
                                                           std::string container_id, Client& c) {
  return [ctx, peer_id = std::move(peer_id), project_id = std::move(project_id),
          container_id = std::move(container_id), &c]() -> RefreshResult {
    auto got = c.peers->Get(ctx, project_id, peer_id);
    if (IsNotFound(got.resp, got.err)) return RefreshResult::Seen(kPeerDeleted);
    if (got.err) {
      base::LogLine("error reading Korvane Network Peering Connection " + peer_id + ": " +
                    got.err.message());
      return RefreshResult::Failed(got.err);
    }
    // The name field wins and the plain status is the fallback: an empty status_name with status
    // "AVAILABLE" gives "AVAILABLE".
    const std::string status =
        got.value.status_name.empty() ? got.value.status : got.value.status_name;
    base::Log("DEBUG", "status for Korvane Network Peering Connection: " + peer_id + ": " + status);
    // Only this status costs a second request. The rename matters to the create and update waits,
    // where WAITING_FOR_USER is pending but PENDING_ACCEPTANCE is a target: with a provisioned
    // container the wait can end, without one it polls on. An error reading the container, a
    // missing container included, fails the poll.
    if (status == kPeerWaitingForUser) {
      auto container = c.containers->Get(ctx, project_id, container_id);
      if (container.err)
        return RefreshResult::Failed(
            Prefixed("error reading Korvane Network Peering Container (" + container_id + ")",
                     container.err));
      // An answer without the flag counts as not provisioned: the wait goes on.
      if (container.value.provisioned.value_or(false))
        return RefreshResult::Seen(kPeerPendingAcceptance);
    }
    return RefreshResult::Seen(status);
  };
}

plugin::StateChangeConf ContainerDeleteWaitConf(plugin::StateRefreshFunc refresh,
                                                std::chrono::milliseconds timeout,
                                                plugin::Clock& clock) {
  plugin::StateChangeConf conf;
  // These two states are the only ones the container refresh function reports, apart from
  // failures.
  conf.pending = {kContainerProvisioned};
  conf.target = {kContainerDeleted};
  conf.refresh = std::move(refresh);
  conf.timeout = timeout;
  conf.min_timeout = 10s;
  conf.delay = 2min;
  // Only the address is kept, so the clock must outlive the returned settings.
  conf.clock = &clock;
  return conf;
}

plugin::StateChangeConf PeeringWaitConf(PeeringWait which, plugin::StateRefreshFunc refresh,
                                        std::chrono::milliseconds timeout, plugin::Clock& clock) {
  plugin::StateChangeConf conf;
  switch (which) {
    case PeeringWait::kCreate:
    case PeeringWait::kUpdate:
      conf.pending = {kPeerInitiating, kPeerFinalizing, kPeerAddingPeer, kPeerWaitingForUser};
      conf.target = {kPeerAvailable, kPeerPendingAcceptance};
      // Both operations share the states and differ only in pace: create uses 10 seconds between
      // polls after a 30 second delay, update 30 seconds after 1 minute.
      conf.min_timeout = which == PeeringWait::kCreate ? 10s : 30s;
      conf.delay = which == PeeringWait::kCreate ? 30s : 1min;
      break;
    case PeeringWait::kDelete:
      // Holds every peering state that wait.h names except kPeerDeleted. AVAILABLE and
      // PENDING_ACCEPTANCE, targets of the other waits, are pending here because a connection may
      // still show its old status while its delete is under way.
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
