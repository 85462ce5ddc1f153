// The refresh functions and waiter settings of snapshot creation and of a download restore job.
#include "korvaneombrix/backup/wait.h"

#include <chrono>

#include "base/log.h"

namespace korvaneombrix {

using plugin::RefreshResult;

// The returned function holds its own copy of `params`, but only the pointer `ctx` and a reference
// to `client`: both must outlive the wait that calls it.
plugin::StateRefreshFunc ResourceCloudProviderSnapshotRefreshFunc(const Context* ctx,
                                                                  SnapshotReqPathParameters params,
                                                                  Client& client) {
  return [ctx, params, &client]() -> RefreshResult {
    auto got = client.cloud_provider_snapshots->GetOneCloudProviderSnapshot(ctx, params);
    // Tested before the general error, because a 404 may carry an error as well; in the other
    // order a deleted snapshot would be reported as a failed read.
    if (IsNotFound(got.resp, got.err)) return RefreshResult::Seen(kSnapshotDeleted);
    if (got.err) {
      base::LogLine("Error reading Korvane snapshot " + params.snapshot_id + ": " +
                    got.err.message());
      return RefreshResult::Failed(got.err);
    }
    // The service's text is used as the state unchanged, so the state constants must match its
    // spelling exactly, such as "inProgress".
    const std::string status = got.value.status;
    // A failed snapshot never completes: waiting on would only run into the timeout.
    if (status == kSnapshotFailed)
      return {true, status,
              base::Error("snapshot " + params.snapshot_id + " has the status \"failed\"")};
    // An empty status is not logged, yet it is still returned as the state.
    if (!status.empty())
      base::Log("DEBUG", "status for Korvane snapshot: " + params.snapshot_id + ": " + status);
    return RefreshResult::Seen(status);
  };
}

// `clock` is kept by address and `client` by reference, so both must live as long as the settings
// are in use.
plugin::StateChangeConf SnapshotWaitConf(const Context* ctx, SnapshotReqPathParameters params,
                                         Client& client, plugin::Duration timeout,
                                         plugin::Clock& clock) {
  plugin::StateChangeConf conf;
  conf.delay = std::chrono::minutes(5);
  // "failed" is missing here on purpose of the refresh function, which turns it into an error
  // itself; "DELETED" is neither a pending state nor the target.
  conf.pending = {kSnapshotQueued, kSnapshotInProgress};
  conf.refresh = ResourceCloudProviderSnapshotRefreshFunc(ctx, std::move(params), client);
  conf.target = {kSnapshotCompleted};
  conf.timeout = timeout;
  conf.min_timeout = std::chrono::seconds(60);
  conf.clock = &clock;
  return conf;
}

// Has the same lifetime rule as the snapshot's refresh function: `ctx` and `client` are borrowed,
// `params` is copied. The job is looked up through the same parameter type, with its job_id filled
// in.
plugin::StateRefreshFunc RestoreJobDeliveryRefreshFunc(const Context* ctx,
                                                       SnapshotReqPathParameters params,
                                                       Client& client) {
  return [ctx, params, &client]() -> RefreshResult {
    auto got = client.cloud_provider_snapshot_restore_jobs->Get(ctx, params);
    if (IsNotFound(got.resp, got.err)) return RefreshResult::Seen(kRestoreJobDeleted);
    if (got.err) return RefreshResult::Failed(got.err);
    const CloudProviderSnapshotRestoreJob& j = got.value;
    // The address is tested before the end of the job, so a job that has finished and offers an
    // address counts as ready, not as ended.
    if (!j.delivery_url.empty()) return RefreshResult::Seen(kRestoreJobReady);
    // The first match wins: a job that is both cancelled and has a finish time reads "was
    // cancelled". A null pointer means that the job is still under way.
    const char* ended = j.cancelled              ? "was cancelled"
                        : j.expired              ? "expired"
                        : !j.finished_at.empty() ? "finished"
                                                 : nullptr;
    if (ended)
      return {true, kRestoreJobEnded,
              base::Error("restore job " + params.job_id + " " + ended +
                          " without offering a download address")};
    base::Log("DEBUG", "restore job " + params.job_id + ": no download address yet");
    return RefreshResult::Seen(kRestoreJobPending);
  };
}

plugin::StateChangeConf RestoreJobDeliveryWaitConf(const Context* ctx,
                                                   SnapshotReqPathParameters params, Client& client,
                                                   plugin::Duration timeout, plugin::Clock& clock) {
  // No delay is set, unlike for a snapshot, so the waiter's default applies.
  plugin::StateChangeConf conf;
  conf.pending = {kRestoreJobPending};
  conf.refresh = RestoreJobDeliveryRefreshFunc(ctx, std::move(params), client);
  conf.target = {kRestoreJobReady};
  conf.timeout = timeout;
  conf.min_timeout = std::chrono::seconds(10);
  conf.clock = &clock;
  return conf;
}

}  // namespace korvaneombrix
