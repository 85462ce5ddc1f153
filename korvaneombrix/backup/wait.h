#pragma once
// Waiting for a requested cloud-provider snapshot to complete, and for a download restore job to
// offer its address: their states, refresh functions and waiter settings.

#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "plugin/clock.h"
#include "plugin/waiter.h"

namespace korvaneombrix {

// The states of a snapshot wait; kSnapshotDeleted is what a 404 reads as.
inline constexpr const char* kSnapshotQueued = "queued";
inline constexpr const char* kSnapshotInProgress = "inProgress";
inline constexpr const char* kSnapshotCompleted = "completed";
inline constexpr const char* kSnapshotFailed = "failed";
inline constexpr const char* kSnapshotDeleted = "DELETED";

// One poll of a snapshot: its status is the state; a 404 is kSnapshotDeleted; the status
// kSnapshotFailed is an error naming the snapshot, which ends the wait at once.
plugin::StateRefreshFunc ResourceCloudProviderSnapshotRefreshFunc(const Context* ctx,
                                                                  SnapshotReqPathParameters params,
                                                                  Client& client);

// The waiter settings after a snapshot was requested: first poll after 5 minutes, then at
// least 60 seconds apart, until kSnapshotCompleted or `timeout`, on `clock`.
plugin::StateChangeConf SnapshotWaitConf(const Context* ctx, SnapshotReqPathParameters params,
                                         Client& client, plugin::Duration timeout,
                                         plugin::Clock& clock);

// The states of a download restore job's wait; kRestoreJobDeleted is what a 404 reads as.
inline constexpr const char* kRestoreJobPending = "pending";
inline constexpr const char* kRestoreJobReady = "ready";
inline constexpr const char* kRestoreJobEnded = "ended";
inline constexpr const char* kRestoreJobDeleted = "DELETED";

// One poll of a download restore job: kRestoreJobReady once it offers an address,
// kRestoreJobPending before; a job that was cancelled, expired or finished without one is an
// error naming it; a 404 is kRestoreJobDeleted.
plugin::StateRefreshFunc RestoreJobDeliveryRefreshFunc(const Context* ctx,
                                                       SnapshotReqPathParameters params,
                                                       Client& client);

// The waiter settings after a download restore job was started: first poll at once, then at
// least 10 seconds apart, until kRestoreJobReady or `timeout`, on `clock`.
plugin::StateChangeConf RestoreJobDeliveryWaitConf(const Context* ctx,
                                                   SnapshotReqPathParameters params, Client& client,
                                                   plugin::Duration timeout, plugin::Clock& clock);

}  // namespace korvaneombrix
