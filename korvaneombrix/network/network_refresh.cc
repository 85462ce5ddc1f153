// Refresh functions of the network waits.
#include "korvaneombrix/network/network_refresh.h"

#include "base/log.h"

namespace korvaneombrix {

using plugin::RefreshResult;

namespace {
// What a poll returns for an object that is gone: only its presence matters to the waiter.
constexpr int kGonePlaceholder = 42;
}  // namespace

// Builds the functions that a waiter polls to learn the state of a container or a connection. A
// poll makes fresh requests and answers with an object, a state name and an error; a missing
// object counts as the deleted state, not as an error. The container poll also acts: once the
// container is free, it sends the delete itself. The identifiers are moved into the returned
// function, but ctx and c are kept as pointers and must outlive it.
plugin::StateRefreshFunc resourceNetworkContainerRefreshFunc(const Context* ctx,
                                                             std::string projectID,
                                                             std::string containerID, Client* c) {
  return [ctx, projectID = std::move(projectID), containerID = std::move(containerID),
          c]() -> RefreshResult {
    auto got = c->Containers->Get(ctx, projectID, containerID);
    if (IsNotFound(got.resp, got.err)) return {kGonePlaceholder, kContainerDeleted, {}};
    if (got.err) return {{}, "", got.err};
    // An answer without the flag counts as free: the delete decides.
    if (got.value.Provisioned.value_or(false)) return {got.value, kContainerProvisioned, {}};
    auto deleted = c->Containers->Delete(ctx, projectID, containerID);
    // Any error of the delete is taken as "still in use": it goes to the debug log and the state
    // of a provisioned container is returned, so a later poll can try again.
    if (deleted.err) {
      base::Log("DEBUG", "the delete of Korvane Network Peering Container " + containerID +
                             " was refused, waiting: " + deleted.err.message());
      return {got.value, kContainerProvisioned, {}};
    }
    return {kGonePlaceholder, kContainerDeleted, {}};
  };
}

// Reports the connection's own status, except that WAITING_FOR_USER turns into PENDING_ACCEPTANCE
// once the container is provisioned; the object returned is then the container, not the
// connection. A failed read of the container is returned as an error, even when the container is
// not found.
plugin::StateRefreshFunc resourceNetworkPeeringRefreshFunc(const Context* ctx, std::string peerID,
                                                           std::string projectID,
                                                           std::string containerID, Client* c) {
  return [ctx, peerID = std::move(peerID), projectID = std::move(projectID),
          containerID = std::move(containerID), c]() -> RefreshResult {
    auto got = c->Peers->Get(ctx, projectID, peerID);
    if (IsNotFound(got.resp, got.err)) return {kGonePlaceholder, kPeerDeleted, {}};
    if (got.err) {
      base::LogLine("error reading Korvane Network Peering Connection " + peerID + ": " +
                    got.err.message());
      return {{}, "", got.err};
    }
    // `Status` is used only when `StatusName` is empty, so one comparison below serves records
    // that fill either field.
    const std::string status =
        got.value.StatusName.empty() ? got.value.Status : got.value.StatusName;
    base::Log("DEBUG", "status for Korvane Network Peering Connection: " + peerID + ": " + status);
    if (status == "WAITING_FOR_USER") {
      auto container = c->Containers->Get(ctx, projectID, containerID);
      if (container.err)
        return {{},
                "",
                Error("error reading Korvane Network Peering Container (" + containerID +
                      "): " + container.err.message())};
      // An answer without the flag counts as not provisioned: the wait goes on.
      if (container.value.Provisioned.value_or(false))
        return {container.value, "PENDING_ACCEPTANCE", {}};
    }
    return {got.value, status, {}};
  };
}

std::string peerProviderName(const Peer& p) {
  if (!p.VNetName.empty()) return "AZURE";
  if (!p.NetworkName.empty()) return "GCP";
  return "AWS";
}

}  // namespace korvaneombrix
