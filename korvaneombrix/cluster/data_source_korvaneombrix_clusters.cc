// Data source korvaneombrix_clusters: the clusters of a project.
#include "client/korvaneombrix/clusters.h"
#include "korvaneombrix/cluster/cluster_mapping.h"
#include "korvaneombrix/cluster/cluster_schema.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;

// One element of `results` per cluster; a record without provider settings reads as zero values.
plugin::ValueList FlattenClusters(const std::vector<Cluster>& clusters) {
  plugin::ValueList out;
  for (const Cluster& c : clusters) {
    plugin::ValueMap m = FlattenClusterAttributes(c);
    m["name"] = c.name;
    const std::pair<const char*, Value> zero[] = {
        {"provider_instance_size_name", ""}, {"provider_name", ""},
        {"backing_provider_name", ""},       {"provider_disk_iops", 0},
        {"provider_disk_type_name", ""},     {"provider_encrypt_ebs_volume", false},
        {"provider_region_name", ""},        {"provider_volume_type", ""}};
    for (const auto& [key, v] : zero) m.emplace(key, v);
    out.push_back(std::move(m));
  }
  return out;
}

Error ReadDataSourceClusters(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  auto listed = ListEveryPage<Cluster>(
      [&](const ListOptions* opts) { return c.clusters->List(ctx, project, opts); });
  if (IsNotFound(listed.resp, listed.err)) return {};
  if (listed.err)
    return Prefixed("error reading cluster list for project(" + project + ")", listed.err);
  if (Error e = SetFields(d, "clusters", {{"results", FlattenClusters(listed.value)}})) return e;
  d.SetId(plugin::PrefixedUniqueId("ostrell-"));
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceClusters() {
  auto cluster = std::make_shared<plugin::Resource>();
  cluster->schema["name"] = {
      .type = Kind::String, .computed = true, .description = "Name of the cluster."};
  AddClusterDataAttributes(cluster->schema);

  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .description = "Identifier of the project whose clusters to list."};
  r->schema["results"] = {.type = Kind::List,
                          .computed = true,
                          .elem = cluster,
                          .description = "The clusters of the project."};
  r->read = Operation(ReadDataSourceClusters);
  return r;
}

}  // namespace korvaneombrix
