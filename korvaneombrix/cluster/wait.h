#pragma once
// Waiting for a cluster to settle: its states, the refresh function and the waiter settings of
// create, update and delete.

#include <chrono>
#include <string>

#include "client/korvaneombrix/korvaneombrix.h"
#include "plugin/clock.h"
#include "plugin/waiter.h"

namespace korvaneombrix {

// The states a cluster wait knows. kClusterDeleted is what a 404 reads as; kClusterRepeating
// is a poll whose connection was reset (counted as not found).
inline constexpr const char* kClusterIdle = "IDLE";
inline constexpr const char* kClusterCreating = "CREATING";
inline constexpr const char* kClusterUpdating = "UPDATING";
inline constexpr const char* kClusterRepairing = "REPAIRING";
inline constexpr const char* kClusterDeleting = "DELETING";
inline constexpr const char* kClusterDeleted = "DELETED";
inline constexpr const char* kClusterRepeating = "REPEATING";

// Each call reads the cluster: its state; kClusterDeleted on 404; not found (as
// kClusterRepeating) when the connection was reset; the error of any other failure.
plugin::StateRefreshFunc ResourceClusterRefreshFunc(const Context* ctx, const std::string& name,
                                                    const std::string& project, Client& client);

// The default time limit of each cluster wait.
inline constexpr std::chrono::hours kClusterWaitTimeout{3};

enum class ClusterWait { kCreate, kUpdate, kDelete };
// The waiter settings of one operation, with the given time limit, on `clock`.
plugin::StateChangeConf ClusterWaitConf(ClusterWait which, plugin::StateRefreshFunc refresh,
                                        std::chrono::milliseconds timeout, plugin::Clock& clock);

}  // namespace korvaneombrix
