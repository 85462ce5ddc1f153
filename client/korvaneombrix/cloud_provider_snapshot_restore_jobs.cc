/*
 * Serves the restore-job calls of one cluster. The path values are tested first, then the path is
 * built, and the request goes through a service_call helper; a failed test returns early with a
 * null response pointer. Calls on a single job also need JobID, while listing and creating work on
 * the collection and ignore it.
 */
#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;
using Job = CloudProviderSnapshotRestoreJob;

namespace {
// The first operand is made a std::string because two string literals cannot be joined with +.
std::string JobsPath(const SnapshotReqPathParameters& p) {
  return std::string("groups") + "/" + PathEscape(p.GroupID) + "/clusters/" +
         PathEscape(p.ClusterName) + "/backup/restoreJobs";
}
// With project "g1", cluster "c1" and job "j1" the result is
// groups/g1/clusters/c1/backup/restoreJobs/j1.
std::string JobPath(const SnapshotReqPathParameters& p) {
  return JobsPath(p) + "/" + PathEscape(p.JobID);
}
}  // namespace

Ret<CloudProviderSnapshotRestoreJobs> CloudProviderSnapshotRestoreJobsServiceOp::List(
    const Context* ctx, const SnapshotReqPathParameters& requestParameters,
    const ListOptions* opts) {
  if (Error e = CheckSnapshotPathParameters(requestParameters)) {
    return Ret<CloudProviderSnapshotRestoreJobs>{{}, nullptr, e};
  }
  Error err;
  const std::string path = WithListOptions(JobsPath(requestParameters), opts, err);
  if (err) return Ret<CloudProviderSnapshotRestoreJobs>{{}, nullptr, err};
  return FetchWithLinks<CloudProviderSnapshotRestoreJobs>(
      *client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Job> CloudProviderSnapshotRestoreJobsServiceOp::Get(
    const Context* ctx, const SnapshotReqPathParameters& requestParameters) {
  // The member pointer adds JobID to the project and cluster tests; "jobId" is the name the error
  // reports.
  if (Error e = CheckSnapshotPathParameters(requestParameters, &SnapshotReqPathParameters::JobID,
                                            "jobId")) {
    return Ret<Job>{{}, nullptr, e};
  }
  return Fetch<Job>(*client_, ctx,
                    client_->NewRequest(ctx, "GET", JobPath(requestParameters), kNoBody));
}

Ret<Job> CloudProviderSnapshotRestoreJobsServiceOp::Create(
    const Context* ctx, const SnapshotReqPathParameters& requestParameters,
    const Job& createRequest) {
  if (Error e = CheckSnapshotPathParameters(requestParameters)) return Ret<Job>{{}, nullptr, e};
  // A download job never carries a target.
  Job body = createRequest;
  // The match is exact and case-sensitive, so any other delivery type, an empty one included,
  // keeps its targets. The edits are made on a copy because createRequest is const; the emptied
  // strings belong to fields marked kOmitEmpty.
  if (body.DeliveryType == "download") {
    body.TargetClusterName.clear();
    body.TargetGroupID.clear();
  }
  // Sends the adjusted body, not createRequest, or the clearing above would have no effect.
  return FetchWithLinks<Job>(*client_, ctx,
                             client_->NewRequest(ctx, "POST", JobsPath(requestParameters), body));
}

RespErr CloudProviderSnapshotRestoreJobsServiceOp::Delete(
    const Context* ctx, const SnapshotReqPathParameters& requestParameters) {
  if (Error e = CheckSnapshotPathParameters(requestParameters, &SnapshotReqPathParameters::JobID,
                                            "jobId")) {
    return RespErr{nullptr, e};
  }
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", JobPath(requestParameters), kNoBody));
}

}  // namespace korvaneombrix
