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

// Creates, reads, updates, deletes and imports a cluster and declares its attributes.
// clusterStateID packs the cluster's identifier, project and name into the state identifier, and
// read, update and delete decode project and name from it instead of from the attributes. Create
// and update follow one path: check, send the request, wait for the cluster to settle, send the
// process arguments, then finish with the read function, so state is filled in one place. Read
// stores plain values directly but passes nested ones through setKeepingWritten, which protects
// what the configuration wrote.
std::string clusterStateID(const std::string& id, const std::string& project,
                           const std::string& name) {
  return encodeStateID({{"cluster_id", id}, {"project_id", project}, {"cluster_name", name}});
}

// Sets `key` unless what the configuration (or the state) holds already reads as `v`: nested
// values the service fills in where the configuration left them out, settings it adds to a
// written map, and other spellings of a region. The host requires a written value to come back
// as written, so such a value is kept.
Error setKeepingWritten(ResourceData& d, const std::string& key, const Value& v) {
  // `at` throws for a key the schema lacks, so `key` has to be a declared attribute.
  const plugin::Schema& s = d.schema().at(key);
  // Converts the answer by the attribute's schema first, so that it is compared in the same form
  // as the value held in `d`.
  auto wire = plugin::ToWire(s, v, key);
  if (!wire.ok()) return wire.err;
  const auto& now = d.Object().as_map();
  auto it = now.find(key);
  // Example: the configuration wrote `read_preference` alone and the service answers with
  // `enabled` as well. The written map already reads as the answer, so it stays and the extra key
  // doesn't show up as a change.
  if (it != now.end() && plugin::WrittenReadsAs(s, it->second, wire.value)) return {};
  return d.Set(key, v);
}

// Update calls this so that a changed provider attribute whose expansion yields nothing doesn't
// put an empty settings block into the request.
bool providerSettingsEmpty(const ProviderSettings& p) {
  return p.BackingProviderName.empty() && !p.DiskIOPS && p.DiskTypeName.empty() &&
         !p.EncryptEBSVolume && p.InstanceSizeName.empty() && p.ProviderName.empty() &&
         p.RegionName.empty() && p.VolumeType.empty();
}

// True when an update request would ask the service to change nothing.
bool requestEmpty(const Cluster& c) {
  // The cluster's optional booleans and numbers are tested for presence and not for value, so
  // turning `backup_enabled` off, a false that is present, still counts as a change. A field added
  // to Cluster and filled by update has to be added here too, or a change to it alone would not be
  // sent.
  return !c.AutoScaling.DiskGBEnabled && !c.BackupEnabled && !c.BiConnector.Enabled &&
         c.BiConnector.ReadPreference.empty() && c.ClusterType.empty() && !c.DiskSizeGB &&
         c.EncryptionAtRestProvider.empty() && c.KorvaneMajorVersion.empty() && c.Name.empty() &&
         !c.NumShards && !c.ProviderBackupEnabled && !c.ProviderSettings && !c.ReplicationFactor &&
         c.ReplicationSpecs.empty();
}

// Makes two requests, the cluster and then its process arguments; an error in the second comes
// after the cluster's own attributes have been set. Create and update end here too, so what they
// sent is read back by this code.
Error resourceKorvaneOmbrixClusterRead(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = decodeStateID(d.Id());
  const std::string project = ids["project_id"], name = ids["cluster_name"];
  const std::string failed = "error reading Korvane Cluster (" + name + ")";
  auto got = c.Clusters->Get(ctx, project, name);
  // Tested before the general error: a cluster that is gone isn't a failure here, and markGone is
  // what records it.
  if (IsNotFound(got.resp, got.err)) {
    markGone(d, "Korvane Cluster");
    return {};
  }
  if (got.err) return prefixed(failed, got.err);
  const Cluster& r = got.value;
  // Checked before anything is stored, so an answer about another cluster leaves the attributes as
  // they were.
  if (r.Name != name)
    return answerMismatch("Korvane Cluster", d.Id(), "it names the cluster \"" + r.Name + "\"");

  const std::string what = "Korvane Cluster (" + name + ")";
  if (Error e =
          setFields(d, what,
                    {// The service's name (it cannot rename): a state that says otherwise
                     // plans the replacement the configuration asks for.
                     {"name", r.Name},
                     {"cluster_id", r.ID},
                     {"auto_scaling_disk_gb_enabled", r.AutoScaling.DiskGBEnabled.value_or(false)},
                     {"backup_enabled", r.BackupEnabled.value_or(false)},
                     {"provider_backup_enabled", r.ProviderBackupEnabled.value_or(false)},
                     {"cluster_type", r.ClusterType},
                     {"disk_size_gb", r.DiskSizeGB.value_or(0.0)},
                     {"encryption_at_rest_provider", r.EncryptionAtRestProvider},
                     {"korvane_major_version", r.KorvaneMajorVersion},
                     {"korvane_version", r.KorvaneVersion},
                     {"korvane_uri", r.KorvaneURI},
                     {"korvane_uri_updated", r.KorvaneURIUpdated},
                     {"korvane_uri_with_options", r.KorvaneURIWithOptions},
                     {"paused", r.Paused.value_or(false)},
                     {"srv_address", r.SrvAddress},
                     {"state_name", r.StateName},
                     {"replication_factor", r.ReplicationFactor.value_or(0)}}))
    return e;
  // An answer without a shard count keeps the value already held, where writing 0 would look like
  // a change from the default of 1.
  if (r.NumShards) {
    if (Error e = setFields(d, what, {{"num_shards", *r.NumShards}})) return e;
  }
  if (Error e = setKeepingWritten(d, "bi_connector", flattenBiConnector(r.BiConnector)))
    return prefixed(failed, e);
  if (r.ProviderSettings) flattenProviderSettings(d, *r.ProviderSettings);
  if (Error e =
          setKeepingWritten(d, "replication_specs", flattenReplicationSpecs(r.ReplicationSpecs)))
    return prefixed(failed, e);

  // The process arguments aren't part of the cluster record and need a request of their own.
  auto args = c.Clusters->GetProcessArgs(ctx, project, name);
  const std::string args_failed =
      "error reading Advanced Configuration Option form Korvane Cluster (" + name + ")";
  if (args.err) return prefixed(args_failed, args.err);
  if (Error e = setKeepingWritten(d, "advanced_configuration", flattenProcessArgs(args.value)))
    return prefixed(args_failed, e);
  return {};
}

// Checks first, sends the cluster, records its identifier, waits for IDLE, sends the process
// arguments and reads everything back. The checks must come before the request, because once it
// succeeds a running cluster exists and a mistake found later would leave it behind.
Error resourceKorvaneOmbrixClusterCreate(const Context* ctx, ResourceData& d, Client& c,
                                         plugin::Clock& clock) {
  const std::string project = d.Get("project_id").as_string();
  if (Error e = clusterCreateChecks(d)) return e;

  Cluster req;
  req.BiConnector = expandBiConnector(d);
  req.ProviderSettings = expandProviderSetting(d);
  auto specs = expandReplicationSpecs(d);
  if (!specs.ok()) return prefixed("error creating Korvane Cluster", specs.err);
  req.ReplicationSpecs = std::move(specs.value);
  req.Name = d.Get("name").as_string();
  req.EncryptionAtRestProvider = d.Get("encryption_at_rest_provider").as_string();
  // Left out, the version and the disk size are the service's defaults, read back after.
  if (auto [v, ok] = d.GetOk("korvane_major_version"); ok)
    req.KorvaneMajorVersion = formatKorvaneMajorVersion(v);
  req.ClusterType = toText(d.Get("cluster_type"));
  // The three booleans go out whatever their value, since each has a default in the schema; the
  // disk size, replication factor and shard count below go out if they hold a value.
  req.BackupEnabled = d.Get("backup_enabled").as_bool();
  req.ProviderBackupEnabled = d.Get("provider_backup_enabled").as_bool();
  req.AutoScaling.DiskGBEnabled = d.Get("auto_scaling_disk_gb_enabled").as_bool();
  if (auto [v, ok] = d.GetOkExists("disk_size_gb"); ok) req.DiskSizeGB = v.as_float();
  if (auto [v, ok] = d.GetOk("replication_factor"); ok) req.ReplicationFactor = toInt(v);
  if (auto [v, ok] = d.GetOk("num_shards"); ok) req.NumShards = toInt(v);

  auto created = c.Clusters->Create(ctx, project, req);
  // Has to come before the plain error check, which would catch this failure too. The message gets
  // the identifier an import would take, project and name joined by "-": project "abc" and name
  // "db1" give "abc-db1".
  if (alreadyExists(created.resp, created.err))
    return prefixed(
        "error creating Korvane Cluster",
        alreadyExistsError(created.err,
                           "cluster " + base::QuoteString(req.Name) + " of project " + project,
                           "korvaneombrix_cluster", project + "-" + req.Name));
  if (created.err) return prefixed("error creating Korvane Cluster", created.err);
  // Recorded at once: a wait or a process-arguments call that fails from here on leaves the
  // running cluster in the state (the host marks it tainted) instead of orphaning it.
  const std::string created_name = created.value.Name.empty() ? req.Name : created.value.Name;
  d.SetId(clusterStateID(created.value.ID, project, created_name));

  auto refresh = resourceClusterRefreshFunc(ctx, req.Name, project, c);
  auto waited = plugin::WaitForStateContext(
      ctx, clusterWaitConf(ClusterWait::Create, refresh, d.Timeout("create"), clock));
  if (waited.err) return prefixed("error creating Korvane Cluster", waited.err);

  auto [adv, adv_set] = d.GetOk("advanced_configuration");
  ProcessArgs args = expandProcessArgs(adv.as_map());
  // Without a written map no request is made and the service's own arguments stay; the read below
  // then stores them.
  if (adv_set) {
    auto sent = c.Clusters->UpdateProcessArgs(ctx, project, created_name, args);
    if (sent.err)
      return prefixed("error updating Advanced Configuration Option form Korvane Cluster (" +
                          created_name + ")",
                      sent.err);
  }
  // Fills in what the service chose, such as the version, disk size and connection addresses,
  // which the configuration may not have given.
  return resourceKorvaneOmbrixClusterRead(ctx, d, c);
}

// Builds a request from changed attributes alone: a field left unset means no change, which is why
// each assignment depends on HasChange. Project and name come from the state identifier, and
// neither can change here because both force a replacement.
Error resourceKorvaneOmbrixClusterUpdate(const Context* ctx, ResourceData& d, Client& c,
                                         plugin::Clock& clock) {
  StateIDValues ids = decodeStateID(d.Id());
  const std::string project = ids["project_id"], name = ids["cluster_name"];
  const std::string failed = "error updating Korvane Cluster (" + name + ")";
  // Regions not known at plan time are checked here, before anything is sent.
  if (d.HasChange("provider_region_name") || d.HasChange("replication_specs"))
    if (auto bad = clusterRegionErrors(d); !bad.empty()) return Error(failed + ": " + bad.front());

  Cluster req;
  if (d.HasChange("bi_connector")) req.BiConnector = expandBiConnector(d);
  // The provider settings travel as one block. The first changed key of the eight has
  // expandProviderSetting build it from all of `d`, so looking further after that would build the
  // same block again; hence the `break`.
  for (const char* key :
       {"provider_disk_iops", "provider_encrypt_ebs_volume", "backing_provider_name",
        "provider_disk_type_name", "provider_instance_size_name", "provider_name",
        "provider_region_name", "provider_volume_type"}) {
    if (!d.HasChange(key)) continue;
    ProviderSettings p = expandProviderSetting(d);
    if (!providerSettingsEmpty(p)) req.ProviderSettings = p;
    break;
  }
  if (d.HasChange("replication_specs")) {
    auto specs = expandReplicationSpecs(d);
    if (!specs.ok()) return prefixed(failed, specs.err);
    req.ReplicationSpecs = std::move(specs.value);
  }
  if (d.HasChange("auto_scaling_disk_gb_enabled"))
    req.AutoScaling.DiskGBEnabled = d.Get("auto_scaling_disk_gb_enabled").as_bool();
  if (d.HasChange("encryption_at_rest_provider"))
    req.EncryptionAtRestProvider = d.Get("encryption_at_rest_provider").as_string();
  if (auto [v, ok] = d.GetOk("korvane_major_version"); ok && d.HasChange("korvane_major_version"))
    req.KorvaneMajorVersion = formatKorvaneMajorVersion(v);
  if (d.HasChange("cluster_type")) req.ClusterType = d.Get("cluster_type").as_string();
  if (d.HasChange("backup_enabled")) req.BackupEnabled = d.Get("backup_enabled").as_bool();
  if (d.HasChange("disk_size_gb")) req.DiskSizeGB = d.Get("disk_size_gb").as_float();
  if (d.HasChange("provider_backup_enabled"))
    req.ProviderBackupEnabled = d.Get("provider_backup_enabled").as_bool();
  if (d.HasChange("replication_factor")) req.ReplicationFactor = toInt(d.Get("replication_factor"));
  if (d.HasChange("num_shards")) req.NumShards = toInt(d.Get("num_shards"));

  // Skipped, for example, when nothing but `advanced_configuration` changed, which has a request
  // of its own further down. Without the test an empty update would be sent.
  if (!requestEmpty(req)) {
    auto sent = c.Clusters->Update(ctx, project, name, req);
    if (sent.err) return prefixed(failed, sent.err);
  }

  // Runs even when no request was sent, so the process arguments go to a cluster that has reached
  // IDLE.
  auto refresh = resourceClusterRefreshFunc(ctx, name, project, c);
  auto waited = plugin::WaitForStateContext(
      ctx, clusterWaitConf(ClusterWait::Update, refresh, d.Timeout("update"), clock));
  if (waited.err) return prefixed("error creating Korvane Cluster", waited.err);

  // A failure here leaves the cluster change in place, since that request has already gone
  // through.
  if (d.HasChange("advanced_configuration")) {
    ProcessArgs args = expandProcessArgs(d.Get("advanced_configuration").as_map());
    auto sent = c.Clusters->UpdateProcessArgs(ctx, project, name, args);
    if (sent.err)
      return prefixed(
          "error updating Advanced Configuration Option form Korvane Cluster (" + name + ")",
          sent.err);
  }
  return resourceKorvaneOmbrixClusterRead(ctx, d, c);
}

// Asks for the deletion and waits until the refresh function reports DELETED, which it derives
// from a 404, so success means the service no longer finds the cluster.
Error resourceKorvaneOmbrixClusterDelete(const Context* ctx, ResourceData& d, Client& c,
                                         plugin::Clock& clock) {
  StateIDValues ids = decodeStateID(d.Id());
  const std::string project = ids["project_id"], name = ids["cluster_name"];
  const std::string failed = "error deleting Korvane Cluster (" + name + ")";
  auto res = c.Clusters->Delete(ctx, project, name);
  // A cluster that is gone already counts as deleted, with no wait needed.
  if (IsNotFound(res.resp, res.err)) return {};
  if (res.err) return prefixed(failed, res.err);
  base::Log("INFO", "Waiting for Korvane Cluster to be destroyed");
  auto refresh = resourceClusterRefreshFunc(ctx, name, project, c);
  auto waited = plugin::WaitForStateContext(
      ctx, clusterWaitConf(ClusterWait::Delete, refresh, d.Timeout("delete"), clock));
  if (waited.err) return prefixed(failed, waited.err);
  return {};
}

// Turns the typed identifier into the state identifier by looking the cluster up. Unlike in read,
// a cluster that isn't found is an error here, because there is nothing to import.
plugin::ImportResult resourceKorvaneOmbrixClusterImportState(const Context* ctx,
                                                             std::shared_ptr<ResourceData> d,
                                                             Client& c) {
  auto parts = parseImportID(d->Id(), {"project_id", "cluster_name"}, 1);
  if (!parts)
    return Error("import format error: to import a cluster, use the format {project_id}-{name}");
  const std::string project = (*parts)["project_id"], name = (*parts)["cluster_name"];
  auto got = c.Clusters->Get(ctx, project, name);
  if (got.err)
    return prefixed("couldn't import cluster " + name + " in project " + project + ", error",
                    got.err);
  // Built from the name in the answer, not the typed one: read compares the two and refuses a
  // mismatch.
  d->SetId(clusterStateID(got.value.ID, project, got.value.Name));
  // Read doesn't set `project_id`, so import has to; without it the state would lack the project,
  // and a required attribute that forces replacement would differ from the configuration.
  if (Error e = setFields(*d, "Korvane Cluster (" + got.value.Name + ")",
                          {{"project_id", got.value.GroupID}, {"name", got.value.Name}}))
    return e;
  return std::vector{d};
}

}  // namespace

// Puts together the schema, the time limits, the check and the operations. Three attributes force
// a replacement when changed: `project_id`, `name` and `provider_name`. Those with a default are
// sent as written or as that default, while the optional and computed ones fall back on the
// service's value when left out.
std::shared_ptr<plugin::Resource> resourceKorvaneOmbrixCluster() {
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
                       .elem = biConnectorElement(true),
                       .description = "BI connector settings: `enabled` and `read_preference`; "
                                      "a key left out keeps the service's value."};
  // Optional here, though clusterRuleErrors demands it as soon as `replication_specs` is set; one
  // attribute's declaration can't express a rule about another.
  s["cluster_type"] = {.type = Kind::String,
                       .optional = true,
                       .computed = true,
                       .description = "Type of the cluster, such as REPLICASET or SHARDED; "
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
               .description = "Name of the cluster, unique within its project; the service cannot "
                              "rename a cluster, so a new name replaces it."};
  // Two spellings that format to the same text count as one version. Create and update send that
  // formatted text, so without the comparison the answer could differ from what was written and
  // plan a change again.
  s["korvane_major_version"] = {.type = Kind::String,
                                .optional = true,
                                .computed = true,
                                .same_func = plugin::SameBy(formatKorvaneMajorVersion),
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
  // Checks and compares as a zone's `region_name` does, with its own name in the messages. A
  // region still unknown at plan time is caught later by clusterRegionErrors.
  s["provider_region_name"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .same_func = sameRegion,
      .validate_func = validateRegion("provider_region_name"),
      .description = "Region of the cluster, such as US_EAST_1 (us-east-1 names the same region)."};
  s["provider_volume_type"] = {.type = Kind::String,
                               .optional = true,
                               .computed = true,
                               .description = "Volume type name (AWS)."};
  s["replication_factor"] = {.type = Kind::Int,
                             .optional = true,
                             .computed = true,
                             .description = "Number of replica-set members."};
  // Read keeps the written form of this list through setKeepingWritten, so zone identifiers and
  // other nested values the service adds don't plan changes.
  s["replication_specs"] = {.type = Kind::List,
                            .optional = true,
                            .computed = true,
                            .elem = replicationSpecElement(true),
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
  // Has to follow the loop, which assigns the whole entry and would drop this again. It ties the
  // full version to the major one, since upgrading the major version changes both.
  s["korvane_version"].changed_by = {"korvane_major_version"};
  s["paused"] = {
      .type = Kind::Bool, .computed = true, .description = "Whether the cluster is paused."};
  s["advanced_configuration"] = {.type = Kind::Map,
                                 .optional = true,
                                 .computed = true,
                                 .elem = advancedConfigurationElement(),
                                 .description = "Process arguments of the cluster; only the "
                                                "settings written are sent, the others keep the "
                                                "service's values."};
  // The defaults are three hours each; the operations ask for them by these same keys through
  // d.Timeout, so the names have to match.
  r->timeouts = {{"create", kClusterWaitTimeout},
                 {"update", kClusterWaitTimeout},
                 {"delete", kClusterWaitTimeout}};
  // Keeps a pointer into this same object: the check must not outlive `r`, and a copy of the
  // resource would go on using the original's schema. The schema is read when the check runs.
  r->validate = validateClusterConfig(&r->schema);
  // The rules pass over values not known yet, so they can run on a configuration that still holds
  // some.
  r->validate_unknown = true;
  r->create = operation(resourceKorvaneOmbrixClusterCreate);
  r->read = operation(resourceKorvaneOmbrixClusterRead);
  r->update = operation(resourceKorvaneOmbrixClusterUpdate);
  r->del = operation(resourceKorvaneOmbrixClusterDelete);
  r->importer = operation(resourceKorvaneOmbrixClusterImportState);
  return r;
}

}  // namespace korvaneombrix
