// Data source korvaneombrix_project: one project looked up by name.
#include "client/korvaneombrix/projects.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

Error dataSourceKorvaneOmbrixProjectRead(const Context* ctx, ResourceData& d,
                                         const plugin::Meta& meta) {
  Client* c = clientOf(meta);
  if (!c) return notConfigured();
  const std::string name = d.Get("name").as_string();
  auto got = c->Projects->GetOneProjectByName(ctx, name);
  if (got.err) return Error("error getting project information: " + got.err.message());
  const Project& p = got.value;
  // The name stays as configured, whatever spelling the service answers with.
  if (Error e = d.Set("name", name)) return Error("error setting `name`: " + e.message());
  if (Error e = d.Set("org_id", p.OrgID))
    return Error("error setting `org_id` for project (" + d.Id() + "): " + e.message());
  if (Error e = d.Set("cluster_count", p.ClusterCount))
    return Error("error setting `clusterCount` for project (" + d.Id() + "): " + e.message());
  if (Error e = d.Set("created", p.Created))
    return Error("error setting `created` for project (" + d.Id() + "): " + e.message());
  d.SetId(p.ID);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> dataSourceKorvaneOmbrixProject() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["name"] = {
      .type = Kind::String, .required = true, .description = "Name of the project to look up."};
  r->schema["org_id"] = {.type = Kind::String,
                         .computed = true,
                         .description = "Identifier of the organization that owns the project."};
  r->schema["cluster_count"] = {
      .type = Kind::Int, .computed = true, .description = "Number of clusters in the project."};
  r->schema["created"] = {.type = Kind::String,
                          .computed = true,
                          .description = "Time the project was created, as the service wrote it."};
  r->read = dataSourceKorvaneOmbrixProjectRead;
  return r;
}

}  // namespace korvaneombrix
