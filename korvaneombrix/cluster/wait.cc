// The cluster refresh function and waiter settings.
#include "korvaneombrix/cluster/wait.h"

#include "base/log.h"
#include "client/korvaneombrix/clusters.h"

namespace korvaneombrix {

using plugin::RefreshResult;

plugin::StateRefreshFunc ResourceClusterRefreshFunc(const Context* ctx, const std::string& name,
                                                    const std::string& project, Client& client) {
  return [ctx, name, project, &client]() -> RefreshResult {
    auto got = client.clusters->Get(ctx, project, name);
    if (got.err && got.err.message().find("reset by peer") != std::string::npos)
      return RefreshResult::NotFound(kClusterRepeating);
    if (IsNotFound(got.resp, got.err)) return RefreshResult::Seen(kClusterDeleted);
    if (got.err) {
      base::LogLine("Error reading Korvane Cluster " + name + ": " + got.err.message());
      return RefreshResult::Failed(got.err);
    }
    if (!got.value.state_name.empty())
      base::Log("DEBUG", "status for Korvane cluster: " + name + ": " + got.value.state_name);
    return RefreshResult::Seen(got.value.state_name);
  };
}

plugin::StateChangeConf ClusterWaitConf(ClusterWait which, plugin::StateRefreshFunc refresh,
                                        std::chrono::milliseconds timeout, plugin::Clock& clock) {
  plugin::StateChangeConf conf;
  switch (which) {
    case ClusterWait::kCreate:
      conf.pending = {kClusterCreating, kClusterUpdating, kClusterRepairing, kClusterRepeating};
      conf.target = {kClusterIdle};
      break;
    case ClusterWait::kUpdate:
      conf.pending = {kClusterCreating, kClusterUpdating, kClusterRepairing};
      conf.target = {kClusterIdle};
      break;
    case ClusterWait::kDelete:
      conf.pending = {kClusterIdle, kClusterCreating, kClusterUpdating, kClusterRepairing,
                      kClusterDeleting};
      conf.target = {kClusterDeleted};
      break;
  }
  conf.refresh = std::move(refresh);
  conf.timeout = timeout;
  conf.min_timeout = std::chrono::seconds(30);
  conf.delay = std::chrono::seconds(60);
  conf.clock = &clock;
  return conf;
}

}  // namespace korvaneombrix
