// The snapshot refresh function and the waiter settings of snapshot creation.
#include "korvaneombrix/backup/snapshot_wait.h"

#include <atomic>
#include <chrono>

#include "base/log.h"

namespace korvaneombrix {
namespace {

// Both wait settings functions load this pointer while they build a conf, so a clock set later
// does not reach a conf that already exists. The clock is not owned and must outlive the waits
// that use it.
std::atomic<plugin::Clock*> waitClock{nullptr};

}  // namespace

// The closure keeps its own copy of params but holds ctx and client as plain pointers, so both
// must stay alive until the last poll. Each call sends a new request and remembers nothing from
// the one before.
plugin::StateRefreshFunc resourceCloudProviderSnapshotRefreshFunc(const Context* ctx,
                                                                  SnapshotReqPathParameters params,
                                                                  Client* client) {
  return [ctx, params, client]() -> plugin::RefreshResult {
    auto got = client->CloudProviderSnapshots->GetOneCloudProviderSnapshot(ctx, &params);
    if (got.err) {
      // Without a response there is no status code to read, so this case must be handled before
      // the 404 test below.
      if (!got.resp) {
        base::LogLine("Error reading Korvane snapshot: " + params.SnapshotID + ": " +
                      got.err.message());
        return {{}, "", got.err};
      }
      // A 404 is handed on as a state without an error. "DELETED" is neither pending nor a target
      // in snapshotWaitConf.
      if (got.resp->StatusCode() == 404) return {CloudProviderSnapshot{}, "DELETED", {}};
      base::LogLine("Error reading Korvane snapshot " + params.SnapshotID + ": " +
                    got.err.message());
      return {{}, "", got.err};
    }
    const std::string status = got.value.Status;
    // A failed snapshot never completes: waiting on would only run into the timeout.
    if (status == "failed")
      return {got.value, status,
              base::Error("snapshot " + params.SnapshotID + " has the status \"failed\"")};
    if (!status.empty())
      base::Log("DEBUG", "status for Korvane snapshot: " + params.SnapshotID + ": " + status);
    // Other statuses pass through unchanged, an empty one included; the lists in snapshotWaitConf
    // say which of them mean waiting and which mean done.
    return {got.value, status, {}};
  };
}

plugin::StateChangeConf snapshotWaitConf(const Context* ctx, SnapshotReqPathParameters params,
                                         Client* client, plugin::Duration timeout) {
  plugin::StateChangeConf conf;
  conf.delay = std::chrono::minutes(5);
  conf.pending = {"queued", "inProgress"};
  conf.refresh = resourceCloudProviderSnapshotRefreshFunc(ctx, std::move(params), client);
  conf.target = {"completed"};
  conf.timeout = timeout;
  conf.min_timeout = std::chrono::seconds(60);
  conf.clock = waitClock.load();
  return conf;
}

plugin::StateRefreshFunc restoreJobDeliveryRefreshFunc(const Context* ctx,
                                                       SnapshotReqPathParameters params,
                                                       Client* client) {
  return [ctx, params, client]() -> plugin::RefreshResult {
    auto got = client->CloudProviderSnapshotRestoreJobs->Get(ctx, &params);
    // This comes before the general error test so that a 404 carrying an error becomes a state and
    // not a failed poll.
    if (IsNotFound(got.resp, got.err)) return {CloudProviderSnapshotRestoreJob{}, "DELETED", {}};
    if (got.err) return {{}, "", got.err};
    const CloudProviderSnapshotRestoreJob& j = got.value;
    // The address outranks the other fields: a job with both FinishedAt and DeliveryURL set is
    // ready, so this test must precede the one for ended jobs.
    if (!j.DeliveryURL.empty()) return {j, "ready", {}};
    // The first match gives the reason, so a cancelled job that also has FinishedAt reads "was
    // cancelled". Null means that the job is still running.
    const char* ended = j.Cancelled             ? "was cancelled"
                        : j.Expired             ? "expired"
                        : !j.FinishedAt.empty() ? "finished"
                                                : nullptr;
    if (ended)
      return {j, "ended",
              base::Error("restore job " + params.JobID + " " + ended +
                          " without offering a download address")};
    base::Log("DEBUG", "restore job " + params.JobID + ": no download address yet");
    return {j, "pending", {}};
  };
}

plugin::StateChangeConf restoreJobDeliveryWaitConf(const Context* ctx,
                                                   SnapshotReqPathParameters params, Client* client,
                                                   plugin::Duration timeout) {
  // The delay is left at its default, unlike in snapshotWaitConf, which sets five minutes.
  plugin::StateChangeConf conf;
  conf.pending = {"pending"};
  conf.refresh = restoreJobDeliveryRefreshFunc(ctx, std::move(params), client);
  conf.target = {"ready"};
  conf.timeout = timeout;
  conf.min_timeout = std::chrono::seconds(10);
  conf.clock = waitClock.load();
  return conf;
}

// Call this before the wait settings are built, as they take the clock at that moment.
void setSnapshotWaitClock(plugin::Clock* clock) { waitClock.store(clock); }

}  // namespace korvaneombrix
