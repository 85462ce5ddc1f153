#pragma once
// Waiting for a cluster to settle: the refresh function and the waiter settings of create,
// update and delete.

#include <chrono>
#include <string>

#include "client/korvaneombrix/korvaneombrix.h"
#include "plugin/clock.h"
#include "plugin/waiter.h"

namespace korvaneombrix {

// Each call reads the cluster: its record and state; "DELETED" (with a placeholder) on 404;
// no object and "REPEATING" when the connection was reset; the error of any other failure.
plugin::StateRefreshFunc resourceClusterRefreshFunc(const Context* ctx, const std::string& name,
                                                    const std::string& project, Client* client);

// The default time limit of each cluster wait.
inline constexpr std::chrono::hours kClusterWaitTimeout{3};

enum class ClusterWait { Create, Update, Delete };
// The waiter settings of one operation, with the given time limit.
plugin::StateChangeConf clusterWaitConf(ClusterWait which, plugin::StateRefreshFunc refresh,
                                        std::chrono::milliseconds timeout);

// The clock cluster waits run on (null: the real clock). Tests set a virtual clock.
void setClusterWaitClock(plugin::Clock* clock);

}  // namespace korvaneombrix
