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

Error ReadDataSourceCluster(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  const std::string name = d.Get("name").as_string();
  auto failed = [&](const std::string& why) {
    return Error("error reading Korvane Cluster (" + name + "): " + why);
  };
  auto got = c.clusters->Get(ctx, project, name);
  if (IsNotFound(got.resp, got.err)) return {};
  if (got.err) return failed(got.err.message());
  const Cluster& r = got.value;
  const std::pair<const char*, Value> first[] = {
      {"auto_scaling_disk_gb_enabled", r.auto_scaling.disk_gb_enabled.value_or(false)},
      {"backup_enabled", r.backup_enabled.value_or(false)},
      {"provider_backup_enabled", r.provider_backup_enabled.value_or(false)},
      {"cluster_type", r.cluster_type},
      {"disk_size_gb", r.disk_size_gb.value_or(0.0)},
      {"encryption_at_rest_provider", r.encryption_at_rest_provider},
      {"korvane_major_version", r.korvane_major_version}};
  for (const auto& [key, v] : first)
    if (Error e = d.Set(key, v)) return failed(e.message());
  if (r.num_shards)
    if (Error e = d.Set("num_shards", *r.num_shards)) return failed(e.message());
  const std::pair<const char*, Value> rest[] = {
      {"korvane_version", r.korvane_version},
      {"korvane_uri", r.korvane_uri},
      {"korvane_uri_updated", r.korvane_uri_updated},
      {"korvane_uri_with_options", r.korvane_uri_with_options},
      {"paused", r.paused.value_or(false)},
      {"srv_address", r.srv_address},
      {"state_name", r.state_name},
      {"bi_connector", FlattenBiConnector(r.bi_connector)}};
  for (const auto& [key, v] : rest)
    if (Error e = d.Set(key, v)) return failed(e.message());
  if (r.provider_settings) FlattenProviderSettings(d, *r.provider_settings);
  if (Error e = d.Set("replication_specs", FlattenReplicationSpecs(r.replication_specs)))
    return failed(e.message());
  if (Error e = d.Set("replication_factor", r.replication_factor.value_or(0)))
    return failed(e.message());
  d.SetId(r.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceCluster() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .description = "Identifier of the project that owns the cluster."};
  r->schema["name"] = {
      .type = Kind::String, .required = true, .description = "Name of the cluster to read."};
  AddClusterDataAttributes(r->schema);
  r->read = Operation(ReadDataSourceCluster);
  return r;
}

}  // namespace korvaneombrix
