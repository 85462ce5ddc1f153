/*
 * Turns operations on a cluster's backup snapshots into HTTP requests and hands back the decoded
 * answers. Each call checks its path values first, so a missing one comes back as an argument
 * error before any request is built. A path helper then assembles the path, NewRequest joins it
 * with the method and body, and a service_call helper sends it through the shared client.
 */
#include "client/korvaneombrix/cloud_provider_snapshots.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

Error CheckSnapshotPathParameters(const SnapshotReqPathParameters& p,
                                  std::string SnapshotReqPathParameters::*third,
                                  const char* third_name) {
  // Only the first empty value is reported: with the group and the cluster both empty, the caller
  // sees "groupId".
  if (p.group_id.empty()) return NewArgError("groupId", "must be set");
  if (p.cluster_name.empty()) return NewArgError("clusterName", "must be set");
  // The null test must stay first, because applying a null member pointer to p is undefined. Calls
  // on the whole collection pass no third value and stop short of this test.
  if (third != nullptr && (p.*third).empty()) return NewArgError(third_name, "must be set");
  return {};
}

namespace {
std::string SnapshotsPath(const SnapshotReqPathParameters& p) {
  // The explicit std::string is needed because two bare literals cannot be joined with +. Group g1
  // and cluster c1 give groups/g1/clusters/c1/backup/snapshots.
  return std::string("groups") + "/" + PathEscape(p.group_id) + "/clusters/" +
         PathEscape(p.cluster_name) + "/backup/snapshots";
}
std::string SnapshotPath(const SnapshotReqPathParameters& p) {
  return SnapshotsPath(p) + "/" + PathEscape(p.snapshot_id);
}
}  // namespace

Ret<CloudProviderSnapshots> CloudProviderSnapshotsServiceOp::GetAllCloudProviderSnapshots(
    const Context* ctx, const SnapshotReqPathParameters& request_parameters,
    const ListOptions* opts) {
  if (Error e = CheckSnapshotPathParameters(request_parameters)) {
    return Ret<CloudProviderSnapshots>{{}, nullptr, e};
  }
  Error err;
  const std::string path = WithListOptions(SnapshotsPath(request_parameters), opts, err);
  // WithListOptions reports failure through err, so path must not be used before this test.
  if (err) return Ret<CloudProviderSnapshots>{{}, nullptr, err};
  // The envelope itself is the result type here, so the caller keeps the links and the total count
  // beside the snapshots.
  return FetchWithLinks<CloudProviderSnapshots>(*client_, ctx,
                                                client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<CloudProviderSnapshot> CloudProviderSnapshotsServiceOp::GetOneCloudProviderSnapshot(
    const Context* ctx, const SnapshotReqPathParameters& request_parameters) {
  if (Error e = CheckSnapshotPathParameters(
          request_parameters, &SnapshotReqPathParameters::snapshot_id, "snapshotId")) {
    return Ret<CloudProviderSnapshot>{{}, nullptr, e};
  }
  return Fetch<CloudProviderSnapshot>(
      *client_, ctx, client_->NewRequest(ctx, "GET", SnapshotPath(request_parameters), kNoBody));
}

Ret<CloudProviderSnapshot> CloudProviderSnapshotsServiceOp::Create(
    const Context* ctx, const SnapshotReqPathParameters& request_parameters,
    const CloudProviderSnapshot& create_request) {
  if (Error e = CheckSnapshotPathParameters(request_parameters)) {
    return Ret<CloudProviderSnapshot>{{}, nullptr, e};
  }
  return Fetch<CloudProviderSnapshot>(
      *client_, ctx,
      client_->NewRequest(ctx, "POST", SnapshotsPath(request_parameters), create_request));
}

RespErr CloudProviderSnapshotsServiceOp::Delete(
    const Context* ctx, const SnapshotReqPathParameters& request_parameters) {
  if (Error e = CheckSnapshotPathParameters(
          request_parameters, &SnapshotReqPathParameters::snapshot_id, "snapshotId")) {
    return RespErr{nullptr, e};
  }
  // A deletion has no decoded value to return, hence Send and RespErr instead of Fetch and Ret.
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", SnapshotPath(request_parameters), kNoBody));
}

}  // namespace korvaneombrix
