// Resource korvaneombrix_cluster: one cluster of a project, with its provider settings, zones,
// BI connector and process arguments. Create, update and delete wait for the cluster to settle.
#include "base/log.h"
#include "base/quote.h"
#include "client/korvaneombrix/clusters.h"
#include "korvaneombrix/cluster/cluster_mapping.h"
#include "korvaneombrix/cluster/cluster_schema.h"
#include "korvaneombrix/cluster/cluster_validation.h"
#include "korvaneombrix/cluster/wait.h"
#include "korvaneombrix/common/lenient.h"
#include "korvaneombrix/common/lost_create.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/resources.h"
#include "plugin/attr_value.h"
#include "plugin/plan.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;

std::string ClusterStateID(const std::string& id, const std::string& project,
                           const std::string& name) {
  return EncodeStateID({{"cluster_id", id}, {"project_id", project}, {"cluster_name", name}});
}

// Sets `key` unless what the configuration (or the state) holds already reads as `v`: nested
// values the service fills in where the configuration left them out, settings it adds to a
// written map, and other spellings of a region. The host requires a written value to come back
// as written, so such a value is kept.
Error SetKeepingWritten(ResourceData& d, const std::string& key, const Value& v) {
  const plugin::Schema& s = d.schema().at(key);
  auto wire = plugin::ToWire(s, v, key);
  if (!wire.ok()) return wire.err;
  const auto& now = d.Object().as_map();
  auto it = now.find(key);
  if (it != now.end() && plugin::WrittenReadsAs(s, it->second, wire.value)) return {};
  return d.Set(key, v);
}

bool ProviderSettingsEmpty(const ProviderSettings& p) {
  return p.backing_provider_name.empty() && !p.disk_iops && p.disk_type_name.empty() &&
         !p.encrypt_ebs_volume && p.instance_size_name.empty() && p.provider_name.empty() &&
         p.region_name.empty() && p.volume_type.empty();
}

// True when an update request would ask the service to change nothing.
bool RequestEmpty(const Cluster& c) {
  return !c.auto_scaling.disk_gb_enabled && !c.backup_enabled && !c.bi_connector.enabled &&
         c.bi_connector.read_preference.empty() && c.cluster_type.empty() && !c.disk_size_gb &&
         c.encryption_at_rest_provider.empty() && c.korvane_major_version.empty() &&
         c.name.empty() && !c.num_shards && !c.provider_backup_enabled && !c.provider_settings &&
         !c.replication_factor && c.replication_specs.empty();
}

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
  const Cluster& r = got.value;
  if (r.name != name)
    return AnswerMismatch("Korvane Cluster", d.Id(), "it names the cluster \"" + r.name + "\"");

  const std::string what = "Korvane Cluster (" + name + ")";
  if (Error e = SetFields(
          d, what,
          {// The service's name (it cannot rename): a state that says otherwise
           // plans the replacement the configuration asks for.
           {"name", r.name},
           {"cluster_id", r.id},
           {"auto_scaling_disk_gb_enabled", r.auto_scaling.disk_gb_enabled.value_or(false)},
           {"backup_enabled", r.backup_enabled.value_or(false)},
           {"provider_backup_enabled", r.provider_backup_enabled.value_or(false)},
           {"cluster_type", r.cluster_type},
           {"disk_size_gb", r.disk_size_gb.value_or(0.0)},
           {"encryption_at_rest_provider", r.encryption_at_rest_provider},
           {"korvane_major_version", r.korvane_major_version},
           {"korvane_version", r.korvane_version},
           {"korvane_uri", r.korvane_uri},
           {"korvane_uri_updated", r.korvane_uri_updated},
           {"korvane_uri_with_options", r.korvane_uri_with_options},
           {"paused", r.paused.value_or(false)},
           {"srv_address", r.srv_address},
           {"state_name", r.state_name},
           {"replication_factor", r.replication_factor.value_or(0)}}))
    return e;
  if (r.num_shards) {
    if (Error e = SetFields(d, what, {{"num_shards", *r.num_shards}})) return e;
  }
  if (Error e = SetKeepingWritten(d, "bi_connector", FlattenBiConnector(r.bi_connector)))
    return Prefixed(failed, e);
  if (r.provider_settings) FlattenProviderSettings(d, *r.provider_settings);
  if (Error e =
          SetKeepingWritten(d, "replication_specs", FlattenReplicationSpecs(r.replication_specs)))
    return Prefixed(failed, e);

  auto args = c.clusters->GetProcessArgs(ctx, project, name);
  const std::string args_failed =
      "error reading Advanced Configuration Option form Korvane Cluster (" + name + ")";
  if (args.err) return Prefixed(args_failed, args.err);
  if (Error e = SetKeepingWritten(d, "advanced_configuration", FlattenProcessArgs(args.value)))
    return Prefixed(args_failed, e);
  return {};
}

Error CreateCluster(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  const std::string project = d.Get("project_id").as_string();
  if (Error e = ClusterCreateChecks(d)) return e;

  Cluster req;
  req.bi_connector = ExpandBiConnector(d);
  req.provider_settings = ExpandProviderSetting(d);
  auto specs = ExpandReplicationSpecs(d);
  if (!specs.ok()) return Prefixed("error creating Korvane Cluster", specs.err);
  req.replication_specs = std::move(specs.value);
  req.name = d.Get("name").as_string();
  req.encryption_at_rest_provider = d.Get("encryption_at_rest_provider").as_string();
  // Left out, the version and the disk size are the service's defaults, read back after.
  if (auto [v, ok] = d.GetOk("korvane_major_version"); ok)
    req.korvane_major_version = FormatKorvaneMajorVersion(v);
  req.cluster_type = ToText(d.Get("cluster_type"));
  req.backup_enabled = d.Get("backup_enabled").as_bool();
  req.provider_backup_enabled = d.Get("provider_backup_enabled").as_bool();
  req.auto_scaling.disk_gb_enabled = d.Get("auto_scaling_disk_gb_enabled").as_bool();
  if (auto [v, ok] = d.GetOkExists("disk_size_gb"); ok) req.disk_size_gb = v.as_float();
  if (auto [v, ok] = d.GetOk("replication_factor"); ok) req.replication_factor = ToInt(v);
  if (auto [v, ok] = d.GetOk("num_shards"); ok) req.num_shards = ToInt(v);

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

  auto [adv, adv_set] = d.GetOk("advanced_configuration");
  ProcessArgs args = ExpandProcessArgs(adv.as_map());
  if (adv_set) {
    auto sent = c.clusters->UpdateProcessArgs(ctx, project, created_name, args);
    if (sent.err)
      return Prefixed("error updating Advanced Configuration Option form Korvane Cluster (" +
                          created_name + ")",
                      sent.err);
  }
  return ReadCluster(ctx, d, c);
}

Error UpdateCluster(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string project = ids["project_id"], name = ids["cluster_name"];
  const std::string failed = "error updating Korvane Cluster (" + name + ")";
  // Regions not known at plan time are checked here, before anything is sent.
  if (d.HasChange("provider_region_name") || d.HasChange("replication_specs"))
    if (auto bad = ClusterRegionErrors(d); !bad.empty()) return Error(failed + ": " + bad.front());

  Cluster req;
  if (d.HasChange("bi_connector")) req.bi_connector = ExpandBiConnector(d);
  for (const char* key :
       {"provider_disk_iops", "provider_encrypt_ebs_volume", "backing_provider_name",
        "provider_disk_type_name", "provider_instance_size_name", "provider_name",
        "provider_region_name", "provider_volume_type"}) {
    if (!d.HasChange(key)) continue;
    ProviderSettings p = ExpandProviderSetting(d);
    if (!ProviderSettingsEmpty(p)) req.provider_settings = p;
    break;
  }
  if (d.HasChange("replication_specs")) {
    auto specs = ExpandReplicationSpecs(d);
    if (!specs.ok()) return Prefixed(failed, specs.err);
    req.replication_specs = std::move(specs.value);
  }
  if (d.HasChange("auto_scaling_disk_gb_enabled"))
    req.auto_scaling.disk_gb_enabled = d.Get("auto_scaling_disk_gb_enabled").as_bool();
  if (d.HasChange("encryption_at_rest_provider"))
    req.encryption_at_rest_provider = d.Get("encryption_at_rest_provider").as_string();
  if (auto [v, ok] = d.GetOk("korvane_major_version"); ok && d.HasChange("korvane_major_version"))
    req.korvane_major_version = FormatKorvaneMajorVersion(v);
  if (d.HasChange("cluster_type")) req.cluster_type = d.Get("cluster_type").as_string();
  if (d.HasChange("backup_enabled")) req.backup_enabled = d.Get("backup_enabled").as_bool();
  if (d.HasChange("disk_size_gb")) req.disk_size_gb = d.Get("disk_size_gb").as_float();
  if (d.HasChange("provider_backup_enabled"))
    req.provider_backup_enabled = d.Get("provider_backup_enabled").as_bool();
  if (d.HasChange("replication_factor"))
    req.replication_factor = ToInt(d.Get("replication_factor"));
  if (d.HasChange("num_shards")) req.num_shards = ToInt(d.Get("num_shards"));

  if (!RequestEmpty(req)) {
    auto sent = c.clusters->Update(ctx, project, name, req);
    if (sent.err) return Prefixed(failed, sent.err);
  }

  auto refresh = ResourceClusterRefreshFunc(ctx, name, project, c);
  auto waited = plugin::WaitForStateContext(
      ctx, ClusterWaitConf(ClusterWait::kUpdate, refresh, d.Timeout("update"), clock));
  if (waited.err) return Prefixed("error creating Korvane Cluster", waited.err);

  if (d.HasChange("advanced_configuration")) {
    ProcessArgs args = ExpandProcessArgs(d.Get("advanced_configuration").as_map());
    auto sent = c.clusters->UpdateProcessArgs(ctx, project, name, args);
    if (sent.err)
      return Prefixed(
          "error updating Advanced Configuration Option form Korvane Cluster (" + name + ")",
          sent.err);
  }
  return ReadCluster(ctx, d, c);
}

Error DeleteCluster(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string project = ids["project_id"], name = ids["cluster_name"];
  const std::string failed = "error deleting Korvane Cluster (" + name + ")";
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
  auto parts = ParseImportID(d->Id(), {"project_id", "cluster_name"}, 1);
  if (!parts)
    return Error("import format error: to import a cluster, use the format {project_id}-{name}");
  const std::string project = (*parts)["project_id"], name = (*parts)["cluster_name"];
  auto got = c.clusters->Get(ctx, project, name);
  if (got.err)
    return Prefixed("couldn't import cluster " + name + " in project " + project + ", error",
                    got.err);
  d->SetId(ClusterStateID(got.value.id, project, got.value.name));
  if (Error e = SetFields(*d, "Korvane Cluster (" + got.value.name + ")",
                          {{"project_id", got.value.group_id}, {"name", got.value.name}}))
    return e;
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceCluster() {
  auto r = std::make_shared<plugin::Resource>();
  auto& s = r->schema;
  s["project_id"] = {.type = Kind::String,
                     .required = true,
                     .force_new = true,
                     .description = "Identifier of the project that owns the cluster."};
  s["cluster_id"] = {.type = Kind::String,
                     .computed = true,
                     .description = "The service's identifier of the cluster."};
  s["auto_scaling_disk_gb_enabled"] = {.type = Kind::Bool,
                                       .optional = true,
                                       .default_value = Value(true),
                                       .description = "Whether the disk grows automatically."};
  s["backup_enabled"] = {.type = Kind::Bool,
                         .optional = true,
                         .default_value = Value(false),
                         .description = "Whether continuous backup is on."};
  s["bi_connector"] = {.type = Kind::Map,
                       .optional = true,
                       .computed = true,
                       .elem = BiConnectorElement(true),
                       .description =
                           "BI connector settings: `enabled` and `read_preference`; "
                           "a key left out keeps the service's value."};
  s["cluster_type"] = {.type = Kind::String,
                       .optional = true,
                       .computed = true,
                       .description =
                           "Type of the cluster, such as REPLICASET or SHARDED; "
                           "required with `replication_specs`."};
  s["disk_size_gb"] = {.type = Kind::Float,
                       .optional = true,
                       .computed = true,
                       .description = "Disk size in gigabytes (not for Azure clusters)."};
  s["encryption_at_rest_provider"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .description = "Key-management provider used for encryption at rest."};
  s["name"] = {.type = Kind::String,
               .required = true,
               .force_new = true,
               .description =
                   "Name of the cluster, unique within its project; the service cannot "
                   "rename a cluster, so a new name replaces it."};
  s["korvane_major_version"] = {.type = Kind::String,
                                .optional = true,
                                .computed = true,
                                .same_func = plugin::SameBy(FormatKorvaneMajorVersion),
                                .description = "Major version of the database, such as 4.0."};
  s["num_shards"] = {.type = Kind::Int,
                     .optional = true,
                     .default_value = Value(1),
                     .description = "Number of shards."};
  s["provider_backup_enabled"] = {.type = Kind::Bool,
                                  .optional = true,
                                  .default_value = Value(false),
                                  .description = "Whether cloud-provider snapshots are on."};
  s["provider_instance_size_name"] = {
      .type = Kind::String, .required = true, .description = "Instance size name, such as M10."};
  s["provider_name"] = {.type = Kind::String,
                        .required = true,
                        .force_new = true,
                        .description = "Cloud provider: AWS, GCP or AZURE."};
  s["backing_provider_name"] = {.type = Kind::String,
                                .optional = true,
                                .computed = true,
                                .description = "Backing cloud provider of a shared cluster."};
  s["provider_disk_iops"] = {.type = Kind::Int,
                             .optional = true,
                             .computed = true,
                             .description = "Provisioned disk operations per second (AWS)."};
  s["provider_disk_type_name"] = {.type = Kind::String,
                                  .optional = true,
                                  .computed = true,
                                  .description = "Disk type name (Azure)."};
  s["provider_encrypt_ebs_volume"] = {.type = Kind::Bool,
                                      .optional = true,
                                      .computed = true,
                                      .description = "Whether the EBS volume is encrypted (AWS)."};
  s["provider_region_name"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .same_func = SameRegion,
      .validate_func = ValidateRegion("provider_region_name"),
      .description = "Region of the cluster, such as US_EAST_1 (us-east-1 names the same region)."};
  s["provider_volume_type"] = {.type = Kind::String,
                               .optional = true,
                               .computed = true,
                               .description = "Volume type name (AWS)."};
  s["replication_factor"] = {.type = Kind::Int,
                             .optional = true,
                             .computed = true,
                             .description = "Number of replica-set members."};
  s["replication_specs"] = {.type = Kind::List,
                            .optional = true,
                            .computed = true,
                            .elem = ReplicationSpecElement(true),
                            .description = "Region layout per zone; needs `cluster_type`."};
  const std::pair<const char*, const char*> service[] = {
      {"korvane_version", "Full version of the running database."},
      {"korvane_uri", "Connection address of the cluster."},
      {"korvane_uri_updated", "When the connection address last changed."},
      {"korvane_uri_with_options", "Connection address with its connection options."},
      {"srv_address", "Connection address in service-record form."},
      {"state_name", "Lifecycle state, such as IDLE."}};
  for (const auto& [key, description] : service)
    s[key] = {.type = Kind::String, .computed = true, .description = description};
  s["korvane_version"].changed_by = {"korvane_major_version"};
  s["paused"] = {
      .type = Kind::Bool, .computed = true, .description = "Whether the cluster is paused."};
  s["advanced_configuration"] = {.type = Kind::Map,
                                 .optional = true,
                                 .computed = true,
                                 .elem = AdvancedConfigurationElement(),
                                 .description =
                                     "Process arguments of the cluster; only the "
                                     "settings written are sent, the others keep the "
                                     "service's values."};
  r->timeouts = {{"create", kClusterWaitTimeout},
                 {"update", kClusterWaitTimeout},
                 {"delete", kClusterWaitTimeout}};
  r->validate = ValidateClusterConfig(&r->schema);
  r->validate_unknown = true;
  r->create = Operation(CreateCluster);
  r->read = Operation(ReadCluster);
  r->update = Operation(UpdateCluster);
  r->del = Operation(DeleteCluster);
  r->importer = Operation(ImportCluster);
  return r;
}

}  // namespace korvaneombrix
