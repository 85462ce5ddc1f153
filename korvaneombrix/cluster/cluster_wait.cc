// The cluster refresh function and waiter settings.
#include "korvaneombrix/cluster/cluster_wait.h"

#include <atomic>

#include "base/log.h"
#include "client/korvaneombrix/clusters.h"

namespace korvaneombrix {
namespace {

using std::chrono::seconds;

// Supplies what a waiter needs to follow a cluster: a function that reads it once per call and
// names its state, and the settings that say which states to wait through and which to stop at.
// clusterWaitConf takes the refresh function ready-made and reads the shared clock when it is
// called, so setClusterWaitClock has to run before it to have effect.
std::atomic<plugin::Clock*> g_clock{nullptr};

}  // namespace

plugin::StateRefreshFunc resourceClusterRefreshFunc(const Context* ctx, const std::string& name,
                                                    const std::string& project, Client* client) {
  return [ctx, name, project, client]() -> plugin::RefreshResult {
    auto got = client->Clusters->Get(ctx, project, name);
    if (got.err) {
      const std::string& msg = got.err.message();
      // Tested before the missing response, because a reset connection can fail without one and
      // would then end the wait as an error.
      if (msg.find("reset by peer") != std::string::npos) return {{}, "REPEATING", {}};
      if (!got.resp) {
        base::LogLine("Error reading Korvane cluster: " + name + ": " + msg);
        return {{}, "", got.err};
      }
      if (got.resp->StatusCode() == 404) return {std::any(42), "DELETED", {}};
      base::LogLine("Error reading Korvane Cluster " + name + ": " + msg);
      return {{}, "", got.err};
    }
    if (!got.value.StateName.empty())
      base::Log("DEBUG", "status for Korvane cluster: " + name + ": " + got.value.StateName);
    // Copied before the record is moved into the result, since the move could leave the name
    // empty.
    const std::string state = got.value.StateName;
    return {std::any(std::move(got.value)), state, {}};
  };
}

plugin::StateChangeConf clusterWaitConf(ClusterWait which, plugin::StateRefreshFunc refresh,
                                        std::chrono::milliseconds timeout) {
  plugin::StateChangeConf conf;
  switch (which) {
    case ClusterWait::Create:
      conf.pending = {"CREATING", "UPDATING", "REPAIRING", "REPEATING"};
      conf.target = {"IDLE"};
      break;
    case ClusterWait::Update:
      conf.pending = {"CREATING", "UPDATING", "REPAIRING"};
      conf.target = {"IDLE"};
      break;
    case ClusterWait::Delete:
      // IDLE is pending here, as the cluster can still report it just after the delete request.
      conf.pending = {"IDLE", "CREATING", "UPDATING", "REPAIRING", "DELETING"};
      conf.target = {"DELETED"};
      break;
  }
  conf.refresh = std::move(refresh);
  conf.timeout = timeout;
  conf.min_timeout = seconds(30);
  conf.delay = seconds(60);
  conf.clock = g_clock.load();
  return conf;
}

void setClusterWaitClock(plugin::Clock* clock) { g_clock.store(clock); }

}  // namespace korvaneombrix
