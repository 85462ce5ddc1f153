#pragma once
// Waiting for a requested cloud-provider snapshot to complete.

#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "plugin/clock.h"
#include "plugin/waiter.h"

namespace korvaneombrix {

// One poll of a snapshot: its status is the state; a 404 is the state "DELETED"; a status
// "failed" is an error naming the snapshot, which ends the wait at once.
plugin::StateRefreshFunc resourceCloudProviderSnapshotRefreshFunc(const Context* ctx,
                                                                  SnapshotReqPathParameters params,
                                                                  Client* client);

// The waiter settings after a snapshot was requested: first poll after 5 minutes, then at
// least 60 seconds apart, until "completed" or `timeout`.
plugin::StateChangeConf snapshotWaitConf(const Context* ctx, SnapshotReqPathParameters params,
                                         Client* client, plugin::Duration timeout);

// One poll of a download restore job: "ready" once it offers an address, "pending" before; a job
// that was cancelled, expired or finished without one is an error naming it; a 404 is the state
// "DELETED".
plugin::StateRefreshFunc restoreJobDeliveryRefreshFunc(const Context* ctx,
                                                       SnapshotReqPathParameters params,
                                                       Client* client);

// The waiter settings after a download restore job was started: first poll at once, then at
// least 10 seconds apart, until "ready" or `timeout`.
plugin::StateChangeConf restoreJobDeliveryWaitConf(const Context* ctx,
                                                   SnapshotReqPathParameters params, Client* client,
                                                   plugin::Duration timeout);

// The clock the snapshot and restore-job waits use (null: the real one); tests set a virtual clock.
void setSnapshotWaitClock(plugin::Clock* clock);

}  // namespace korvaneombrix
