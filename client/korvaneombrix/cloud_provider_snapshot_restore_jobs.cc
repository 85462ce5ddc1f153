/*
 * Implements the restore job calls for one cluster's snapshots, with project, cluster and job all
 * taken from a single SnapshotReqPathParameters. Every method first checks those parameters and
 * returns the error without building a request; only then does it form the path and pass the
 * Client's request to a service_call helper. Create also adjusts a copy of the job before sending
 * it.
 */
#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;
using Job = CloudProviderSnapshotRestoreJob;

namespace {
std::string JobsPath(const SnapshotReqPathParameters& p) {
  // Project "g1" and cluster "c1" give "groups/g1/clusters/c1/backup/restoreJobs". The first piece
  // is a std::string because two string literals cannot be joined with +.
  return std::string("groups") + "/" + PathEscape(p.group_id) + "/clusters/" +
         PathEscape(p.cluster_name) + "/backup/restoreJobs";
}
std::string JobPath(const SnapshotReqPathParameters& p) {
  return JobsPath(p) + "/" + PathEscape(p.job_id);
}
}  // namespace

Ret<CloudProviderSnapshotRestoreJobs> CloudProviderSnapshotRestoreJobsServiceOp::List(
    const Context* ctx, const SnapshotReqPathParameters& request_parameters,
    const ListOptions* opts) {
  if (Error e = CheckSnapshotPathParameters(request_parameters)) {
    return Ret<CloudProviderSnapshotRestoreJobs>{{}, nullptr, e};
  }
  Error err;
  const std::string path = WithListOptions(JobsPath(request_parameters), opts, err);
  // A failure in the list options arrives through err, separately from the parameter check above,
  // and also ends the call before a request is made.
  if (err) return Ret<CloudProviderSnapshotRestoreJobs>{{}, nullptr, err};
  return FetchWithLinks<CloudProviderSnapshotRestoreJobs>(
      *client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Job> CloudProviderSnapshotRestoreJobsServiceOp::Get(
    const Context* ctx, const SnapshotReqPathParameters& request_parameters) {
  // The member pointer and label bring job_id into the check, since JobPath makes it the last
  // segment of the URL.
  if (Error e = CheckSnapshotPathParameters(request_parameters, &SnapshotReqPathParameters::job_id,
                                            "jobId")) {
    return Ret<Job>{{}, nullptr, e};
  }
  return Fetch<Job>(*client_, ctx,
                    client_->NewRequest(ctx, "GET", JobPath(request_parameters), kNoBody));
}

Ret<Job> CloudProviderSnapshotRestoreJobsServiceOp::Create(
    const Context* ctx, const SnapshotReqPathParameters& request_parameters,
    const Job& create_request) {
  if (Error e = CheckSnapshotPathParameters(request_parameters)) return Ret<Job>{{}, nullptr, e};
  // A download job never carries a target.
  Job body = create_request;
  // The match is exact and case-sensitive. With "download" and a target cluster "c2", the body is
  // sent with both target members empty; with another delivery type, "c2" stays. Only the copy is
  // edited, so create_request keeps its values.
  if (body.delivery_type == "download") {
    body.target_cluster_name.clear();
    body.target_group_id.clear();
  }
  return FetchWithLinks<Job>(*client_, ctx,
                             client_->NewRequest(ctx, "POST", JobsPath(request_parameters), body));
}

RespErr CloudProviderSnapshotRestoreJobsServiceOp::Delete(
    const Context* ctx, const SnapshotReqPathParameters& request_parameters) {
  if (Error e = CheckSnapshotPathParameters(request_parameters, &SnapshotReqPathParameters::job_id,
                                            "jobId")) {
    // A RespErr has no value slot, so a failure is just a null response and the error.
    return RespErr{nullptr, e};
  }
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", JobPath(request_parameters), kNoBody));
}

}  // namespace korvaneombrix
