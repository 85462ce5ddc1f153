/*
 * Holds the path-value test used by both the snapshot and the restore-job services, and carries
 * out the snapshot calls. A call tests its values, builds an escaped path from them and passes the
 * request to a service_call helper. The test comes first, so a missing value is reported without a
 * request being made.
 */
#include "client/korvaneombrix/cloud_provider_snapshots.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

// The pointer to member lets one function test either SnapshotID or JobID. The defaults for the
// last two parameters stand in the header declaration and may not be repeated here.
Error CheckSnapshotPathParameters(const SnapshotReqPathParameters& p,
                                  std::string SnapshotReqPathParameters::*third,
                                  const char* third_name) {
  // The first empty value wins: if GroupID is "g1" and both ClusterName and SnapshotID are empty,
  // the error names just clusterName.
  if (p.GroupID.empty()) return NewArgError("groupId", "must be set");
  if (p.ClusterName.empty()) return NewArgError("clusterName", "must be set");
  // The null test must come before the dereference. The name is used only on this path, so a
  // caller who passes a member must pass its name too.
  if (third != nullptr && (p.*third).empty()) return NewArgError(third_name, "must be set");
  // A default Error tests false, which the callers take as success.
  return {};
}

namespace {
std::string SnapshotsPath(const SnapshotReqPathParameters& p) {
  return std::string("groups") + "/" + PathEscape(p.GroupID) + "/clusters/" +
         PathEscape(p.ClusterName) + "/backup/snapshots";
}
// Project "g1", cluster "c1" and snapshot "s1" give groups/g1/clusters/c1/backup/snapshots/s1.
std::string SnapshotPath(const SnapshotReqPathParameters& p) {
  return SnapshotsPath(p) + "/" + PathEscape(p.SnapshotID);
}
}  // namespace

Ret<CloudProviderSnapshots> CloudProviderSnapshotsServiceOp::GetAllCloudProviderSnapshots(
    const Context* ctx, const SnapshotReqPathParameters& requestParameters,
    const ListOptions* opts) {
  if (Error e = CheckSnapshotPathParameters(requestParameters)) {
    return Ret<CloudProviderSnapshots>{{}, nullptr, e};
  }
  Error err;
  const std::string path = WithListOptions(SnapshotsPath(requestParameters), opts, err);
  // Stops before a request is built from a path whose options could not be added.
  if (err) return Ret<CloudProviderSnapshots>{{}, nullptr, err};
  return FetchWithLinks<CloudProviderSnapshots>(*client_, ctx,
                                                client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<CloudProviderSnapshot> CloudProviderSnapshotsServiceOp::GetOneCloudProviderSnapshot(
    const Context* ctx, const SnapshotReqPathParameters& requestParameters) {
  // SnapshotID is required here because it forms the last path segment.
  if (Error e = CheckSnapshotPathParameters(requestParameters,
                                            &SnapshotReqPathParameters::SnapshotID, "snapshotId")) {
    return Ret<CloudProviderSnapshot>{{}, nullptr, e};
  }
  return Fetch<CloudProviderSnapshot>(
      *client_, ctx, client_->NewRequest(ctx, "GET", SnapshotPath(requestParameters), kNoBody));
}

Ret<CloudProviderSnapshot> CloudProviderSnapshotsServiceOp::Create(
    const Context* ctx, const SnapshotReqPathParameters& requestParameters,
    const CloudProviderSnapshot& createRequest) {
  // No third member is given: the path stops at the collection, so a SnapshotID in the parameters
  // is ignored.
  if (Error e = CheckSnapshotPathParameters(requestParameters)) {
    return Ret<CloudProviderSnapshot>{{}, nullptr, e};
  }
  return Fetch<CloudProviderSnapshot>(
      *client_, ctx,
      client_->NewRequest(ctx, "POST", SnapshotsPath(requestParameters), createRequest));
}

RespErr CloudProviderSnapshotsServiceOp::Delete(
    const Context* ctx, const SnapshotReqPathParameters& requestParameters) {
  if (Error e = CheckSnapshotPathParameters(requestParameters,
                                            &SnapshotReqPathParameters::SnapshotID, "snapshotId")) {
    return RespErr{nullptr, e};
  }
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", SnapshotPath(requestParameters), kNoBody));
}

}  // namespace korvaneombrix
