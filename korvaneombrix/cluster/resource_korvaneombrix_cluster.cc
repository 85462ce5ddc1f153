// Resource korvaneombrix_cluster: one cluster of a project, with its provider settings, zones,
// BI connector and process arguments. Create, update and delete wait for the cluster to settle.
#include <algorithm>

#include "base/log.h"
#include "base/quote.h"
#include "client/korvaneombrix/clusters.h"
#include "korvaneombrix/cluster/cluster_binding.h"
#include "korvaneombrix/cluster/cluster_mapping.h"
#include "korvaneombrix/cluster/cluster_validation.h"
#include "korvaneombrix/cluster/wait.h"
#include "korvaneombrix/cluster/zone_plan.h"
#include "korvaneombrix/common/import_id_form.h"
#include "korvaneombrix/common/lenient.h"
#include "korvaneombrix/common/lost_create.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::ResourceData;
using plugin::Value;

// The project and cluster name of the identifier; an error, before anything is sent, when one
// of them is empty (every call addresses the cluster by both).
Error ClusterAddress(const ResourceData& d, const std::string& failed, std::string* project,
                     std::string* name) {
  StateIDValues ids = DecodeStateID(d.Id());
  *project = ids["project_id"];
  *name = ids["cluster_name"];
  for (const auto& [part, value] : {std::pair{"project_id", *project}, {"cluster_name", *name}})
    if (value.empty())
      return Error(failed + ": the resource identifier " + base::QuoteString(d.Id()) +
                   " holds no " + part);
  return {};
}

// Reads the cluster into state.
Error ReadCluster(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string project = ids["project_id"], name = ids["cluster_name"];
  const std::string failed = "error reading Korvane Cluster (" + name + ")";
  auto got = c.clusters->Get(ctx, project, name);
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, "Korvane Cluster");
    return {};
  }
  if (got.err) return Prefixed(failed, got.err);
  Cluster r = got.value;
  // The service's name (it cannot rename): a state that says otherwise plans the replacement
  // the configuration asks for.
  if (r.name != name)
    return AnswerMismatch("Korvane Cluster", d.Id(), "it names the cluster \"" + r.name + "\"");
  // The project the identifier names, where the answer does not say.
  if (r.group_id.empty()) r.group_id = project;

  const std::string what = "Korvane Cluster (" + name + ")";
  KeepUnwrittenLayout(r.replication_specs, d.Written("replication_specs"));
  if (Error e = ClusterBinding().Flatten(r, d, what)) return e;

  auto args = c.clusters->GetProcessArgs(ctx, project, name);
  const std::string args_failed =
      "error reading Advanced Configuration Option form Korvane Cluster (" + name + ")";
  if (args.err) return Prefixed(args_failed, args.err);
  return ProcessArgsBinding().Flatten(args.value, d, what);
}

Error CreateCluster(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  const std::string project = d.Get("project_id").as_string();
  if (Error e = ClusterCreateChecks(d)) return e;

  auto expanded = ClusterBinding().Expand(d);
  if (!expanded.ok()) return Prefixed("error creating Korvane Cluster", expanded.err);
  Cluster req = std::move(expanded.value);
  CompleteProviderSettings(req);

  auto created = c.clusters->Create(ctx, project, req);
  if (AlreadyExists(created.resp, created.err))
    return Prefixed(
        "error creating Korvane Cluster",
        AlreadyExistsError(created.err,
                           "cluster " + base::QuoteString(req.name) + " of project " + project,
                           "korvaneombrix_cluster", project + "-" + req.name));
  if (created.err) return Prefixed("error creating Korvane Cluster", created.err);
  // Recorded at once: a wait or a process-arguments call that fails from here on leaves the
  // running cluster in the state (the host marks it tainted) instead of orphaning it.
  const std::string created_name = created.value.name.empty() ? req.name : created.value.name;
  d.SetId(ClusterStateID(created.value.id, project, created_name));

  auto refresh = ResourceClusterRefreshFunc(ctx, req.name, project, c);
  auto waited = plugin::WaitForStateContext(
      ctx, ClusterWaitConf(ClusterWait::kCreate, refresh, d.Timeout("create"), clock));
  if (waited.err) return Prefixed("error creating Korvane Cluster", waited.err);

  // Only the settings written are sent; none written, no call.
  const Value adv = d.Written("advanced_configuration");
  if (adv.kind() == Value::Kind::Map && !adv.as_map().empty()) {
    auto args = ProcessArgsBinding().Expand(d);
    if (!args.ok()) return Prefixed("error creating Korvane Cluster", args.err);
    auto sent = c.clusters->UpdateProcessArgs(ctx, project, created_name, args.value);
    if (sent.err)
      return Prefixed("error updating Advanced Configuration Option form Korvane Cluster (" +
                          created_name + ")",
                      sent.err);
  }
  return ReadCluster(ctx, d, c);
}

Error UpdateCluster(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  std::string project, name;
  const std::string failed =
      "error updating Korvane Cluster (" + DecodeStateID(d.Id())["cluster_name"] + ")";
  if (Error e = ClusterAddress(d, failed, &project, &name)) return e;
  // Regions not known at plan time are checked here, before anything is sent.
  if (d.HasChange("provider_region_name") || d.HasChange("replication_specs"))
    if (auto bad = ClusterRegionErrors(d); !bad.empty()) return Error(failed + ": " + bad.front());

  std::vector<std::string> changed;
  auto expanded = ClusterBinding().ExpandChanged(d, &changed);
  if (!expanded.ok()) return Prefixed(failed, expanded.err);
  Cluster req = std::move(expanded.value);
  CompleteProviderSettings(req);
  // The service's cluster name cannot change: a new name (replaced, or recorded by an update
  // that addresses the cluster by its old name) is never sent.
  req.name.clear();
  std::erase(changed, "name");
  // No zones written: the service keeps its own layout, and nothing is sent for it.
  if (req.replication_specs.empty()) std::erase(changed, "replication_specs");
  if (!req.replication_specs.empty() &&
      std::any_of(req.replication_specs.begin(), req.replication_specs.end(),
                  [](const ReplicationSpec& s) { return s.id.empty(); })) {
    // A zone sent without its identifier is a new zone: the service's zones give the ones the
    // state does not hold.
    auto now = c.clusters->Get(ctx, project, name);
    if (now.err) return Prefixed(failed, now.err);
    KeepZoneIds(req.replication_specs, now.value.replication_specs);
  }
  std::vector<std::string> args_changed;
  auto args = ProcessArgsBinding().ExpandChanged(d, &args_changed);
  if (!args.ok()) return Prefixed(failed, args.err);
  // Nothing to send (only time limits changed, or zones left to the service): no wait either.
  if (changed.empty() && args_changed.empty()) return ReadCluster(ctx, d, c);

  if (!changed.empty()) {
    auto sent = c.clusters->Update(ctx, project, name, req);
    if (sent.err) return Prefixed(failed, sent.err);
  }
  // The cluster settles before its process arguments are sent.
  auto refresh = ResourceClusterRefreshFunc(ctx, name, project, c);
  auto waited = plugin::WaitForStateContext(
      ctx, ClusterWaitConf(ClusterWait::kUpdate, refresh, d.Timeout("update"), clock));
  if (waited.err) return Prefixed(failed, waited.err);

  if (!args_changed.empty()) {
    auto sent = c.clusters->UpdateProcessArgs(ctx, project, name, args.value);
    if (sent.err)
      return Prefixed(
          "error updating Advanced Configuration Option form Korvane Cluster (" + name + ")",
          sent.err);
  }
  return ReadCluster(ctx, d, c);
}

Error DeleteCluster(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  std::string project, name;
  const std::string failed =
      "error deleting Korvane Cluster (" + DecodeStateID(d.Id())["cluster_name"] + ")";
  if (Error e = ClusterAddress(d, failed, &project, &name)) return e;
  auto res = c.clusters->Delete(ctx, project, name);
  if (IsNotFound(res.resp, res.err)) return {};
  if (res.err) return Prefixed(failed, res.err);
  base::Log("INFO", "Waiting for Korvane Cluster to be destroyed");
  auto refresh = ResourceClusterRefreshFunc(ctx, name, project, c);
  auto waited = plugin::WaitForStateContext(
      ctx, ClusterWaitConf(ClusterWait::kDelete, refresh, d.Timeout("delete"), clock));
  if (waited.err) return Prefixed(failed, waited.err);
  return {};
}

plugin::ImportResult ImportCluster(const Context* ctx, std::shared_ptr<ResourceData> d, Client& c) {
  const char* kFormat = "{project_id}-{cluster_name}";
  auto parts = ParseImportID(d->Id(), {"project_id", "cluster_name"}, 1);
  if (!parts)
    return Error("import format error: to import a cluster, use the format {project_id}-{name}");
  const std::string project = (*parts)["project_id"], name = (*parts)["cluster_name"];
  if (Error e = CheckImportParts("a cluster", kFormat,
                                 {{"project_id", project, true}, {"cluster_name", name, false}}))
    return e;
  auto got = c.clusters->Get(ctx, project, name);
  if (got.err)
    return Prefixed("couldn't import cluster " + name + " in project " + project + ", error",
                    got.err);
  d->SetId(ClusterStateID(got.value.id, project, got.value.name));
  if (Error e = RecordImportedZones(*d, got.value)) return e;
  return std::vector{d};
}

}  // namespace

std::string ClusterStateID(const std::string& id, const std::string& project,
                           const std::string& name) {
  return EncodeStateID({{"cluster_id", id}, {"project_id", project}, {"cluster_name", name}});
}

std::shared_ptr<plugin::Resource> ResourceCluster() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = ClusterResourceSchema();
  r->timeouts = {{"create", kClusterWaitTimeout},
                 {"update", kClusterWaitTimeout},
                 {"delete", kClusterWaitTimeout}};
  r->validate = ValidateClusterConfig(&r->schema);
  r->validate_unknown = true;
  r->plan_hook = PlanZones;
  r->generate_config = GenerateClusterConfig;
  r->create = Operation(CreateCluster);
  r->read = Operation(ReadCluster);
  r->update = Operation(UpdateCluster);
  r->del = Operation(DeleteCluster);
  r->importer = Operation(ImportCluster);
  return r;
}

}  // namespace korvaneombrix
