// Data source korvaneombrix_cluster: one cluster of a project, looked up by name.
#include "client/korvaneombrix/clusters.h"
#include "korvaneombrix/cluster/cluster_mapping.h"
#include "korvaneombrix/cluster/cluster_schema.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;

// Reads one cluster by project and name and copies the answer into the data source's attributes.
// dataSourceKorvaneOmbrixCluster declares the two lookup keys, adds the shared computed attributes
// and installs the read function, which makes a single Get call. The identifier is set last, so a
// read that fails on the way, or finds no cluster, sets none.
Error dataSourceKorvaneOmbrixClusterRead(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  const std::string name = d.Get("name").as_string();
  auto failed = [&](const std::string& why) {
    return Error("error reading Korvane Cluster (" + name + "): " + why);
  };
  auto got = c.Clusters->Get(ctx, project, name);
  // Tested before the general error: a missing cluster ends the read without an error and without
  // an identifier.
  if (IsNotFound(got.resp, got.err)) return {};
  if (got.err) return failed(got.err.message());
  const Cluster& r = got.value;
  // Optional fields the service leaves out are stored as false or 0, so an absent `backup_enabled`
  // can't be told from a false one.
  const std::pair<const char*, Value> first[] = {
      {"auto_scaling_disk_gb_enabled", r.AutoScaling.DiskGBEnabled.value_or(false)},
      {"backup_enabled", r.BackupEnabled.value_or(false)},
      {"provider_backup_enabled", r.ProviderBackupEnabled.value_or(false)},
      {"cluster_type", r.ClusterType},
      {"disk_size_gb", r.DiskSizeGB.value_or(0.0)},
      {"encryption_at_rest_provider", r.EncryptionAtRestProvider},
      {"korvane_major_version", r.KorvaneMajorVersion}};
  for (const auto& [key, v] : first)
    if (Error e = d.Set(key, v)) return failed(e.message());
  // Has no fallback value: when the answer holds no shard count, the attribute is left as it was.
  if (r.NumShards)
    if (Error e = d.Set("num_shards", *r.NumShards)) return failed(e.message());
  const std::pair<const char*, Value> rest[] = {
      {"korvane_version", r.KorvaneVersion},
      {"korvane_uri", r.KorvaneURI},
      {"korvane_uri_updated", r.KorvaneURIUpdated},
      {"korvane_uri_with_options", r.KorvaneURIWithOptions},
      {"paused", r.Paused.value_or(false)},
      {"srv_address", r.SrvAddress},
      {"state_name", r.StateName},
      {"bi_connector", flattenBiConnector(r.BiConnector)}};
  for (const auto& [key, v] : rest)
    if (Error e = d.Set(key, v)) return failed(e.message());
  // Without provider settings in the answer, the attributes flattenProviderSettings would fill are
  // not touched here; the list data source stores zero values for them instead.
  if (r.ProviderSettings) flattenProviderSettings(d, *r.ProviderSettings);
  if (Error e = d.Set("replication_specs", flattenReplicationSpecs(r.ReplicationSpecs)))
    return failed(e.message());
  if (Error e = d.Set("replication_factor", r.ReplicationFactor.value_or(0)))
    return failed(e.message());
  d.SetId(r.ID);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> dataSourceKorvaneOmbrixCluster() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .description = "Identifier of the project that owns the cluster."};
  r->schema["name"] = {
      .type = Kind::String, .required = true, .description = "Name of the cluster to read."};
  addClusterDataAttributes(r->schema);
  r->read = operation(dataSourceKorvaneOmbrixClusterRead);
  return r;
}

}  // namespace korvaneombrix
