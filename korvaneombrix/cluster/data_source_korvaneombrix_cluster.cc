// Data source korvaneombrix_cluster: one cluster of a project, looked up by name.
#include "client/korvaneombrix/clusters.h"
#include "korvaneombrix/cluster/cluster_binding.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

Error ReadDataSourceCluster(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  const std::string name = d.Get("name").as_string();
  const std::string failed = "error reading Korvane Cluster (" + name + ")";
  auto got = c.clusters->Get(ctx, project, name);
  // Tested before the general error, since a missing cluster is not treated as a failure: the read
  // succeeds and no identifier is set.
  if (IsNotFound(got.resp, got.err)) return {};
  if (got.err) return Error(failed + ": " + got.err.message());
  Cluster r = got.value;
  // The lookup arguments stay as written.
  r.group_id = project;
  // Both must be replaced before Flatten copies the record into the data; otherwise the service's
  // own values would overwrite the arguments the user wrote.
  r.name = name;
  if (Error e = ClusterBinding().Flatten(r, d, "Korvane Cluster (" + name + ")"))
    return Error(failed + ": " + e.message());
  // Set last, so a failed Flatten returns without recording an identifier.
  d.SetId(r.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceCluster() {
  auto r = std::make_shared<plugin::Resource>();
  // The schema comes from the same binding that Flatten writes through, which keeps the two in
  // step; just the two lookup arguments are declared here, as required.
  r->schema = ClusterBinding().DataSourceSchema(
      {{"project_id",
        {.type = Kind::String,
         .required = true,
         .description = "Identifier of the project that owns the cluster."}},
       {"name",
        {.type = Kind::String, .required = true, .description = "Name of the cluster to read."}}});
  r->read = Operation(ReadDataSourceCluster);
  return r;
}

}  // namespace korvaneombrix
