// Data source korvaneombrix_clusters: the clusters of a project.
#include "client/korvaneombrix/clusters.h"
#include "korvaneombrix/cluster/cluster_binding.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

Error ReadDataSourceClusters(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  auto listed = ListEveryPage<Cluster>(
      [&](const ListOptions* opts) { return c.clusters->List(ctx, project, opts); });
  if (IsNotFound(listed.resp, listed.err)) return {};
  if (listed.err)
    return Prefixed("error reading cluster list for project(" + project + ")", listed.err);
  // One element per cluster; a record without provider settings reads as zero values.
  plugin::ValueList results;
  for (Cluster& cl : listed.value) {
    if (cl.group_id.empty()) cl.group_id = project;
    results.push_back(ClusterBinding().FlattenObject(cl));
  }
  if (Error e = SetFields(d, "clusters", {{"results", results}})) return e;
  d.SetId(plugin::PrefixedUniqueId("ostrell-"));
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceClusters() {
  auto cluster = std::make_shared<plugin::Resource>();
  cluster->schema = ClusterBinding().DataSourceSchema();

  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .description = "Identifier of the project whose clusters to list."};
  r->schema["results"] = {.type = Kind::List,
                          .computed = true,
                          .elem = cluster,
                          .description = "The clusters of the project.",
                          .nesting = plugin::Nesting::kAttribute};
  r->read = Operation(ReadDataSourceClusters);
  return r;
}

}  // namespace korvaneombrix
