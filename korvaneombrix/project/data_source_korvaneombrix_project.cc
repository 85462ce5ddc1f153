// Data source korvaneombrix_project: one project looked up by name.
#include "client/korvaneombrix/projects.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

Error ReadDataSourceProject(const Context* ctx, ResourceData& d, Client& c) {
  const std::string name = d.Get("name").as_string();
  auto got = c.projects->GetOneProjectByName(ctx, name);
  if (got.err) return Prefixed("error getting project information", got.err);
  const Project& p = got.value;
  // The name stays as configured, whatever spelling the service answers with.
  if (Error e = SetFields(d, "project (" + p.id + ")",
                          {{"name", name},
                           {"org_id", p.org_id},
                           {"cluster_count", p.cluster_count},
                           {"created", p.created}}))
    return e;
  d.SetId(p.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceProject() {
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
  r->read = Operation(ReadDataSourceProject);
  return r;
}

}  // namespace korvaneombrix
