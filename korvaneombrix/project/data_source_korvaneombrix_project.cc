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

// Looks up a single project by its configured name and copies the answer into state. The
// registration function below declares the name as the only input and the other fields as
// computed, then wires this read as the sole operation. A failed lookup or a failed field write
// returns before the identifier is set.
Error dataSourceKorvaneOmbrixProjectRead(const Context* ctx, ResourceData& d, Client& c) {
  const std::string name = d.Get("name").as_string();
  auto got = c.Projects->GetOneProjectByName(ctx, name);
  if (got.err) return prefixed("error getting project information", got.err);
  const Project& p = got.value;
  // The name stays as configured, whatever spelling the service answers with.
  if (Error e = setFields(d, "project (" + p.ID + ")",
                          {{"name", name},
                           {"org_id", p.OrgID},
                           {"cluster_count", p.ClusterCount},
                           {"created", p.Created}}))
    return e;
  // The lookup goes by name, but the state is identified by the service's own project ID.
  d.SetId(p.ID);
  return {};
}

}  // namespace

// The field names here must match the keys that the read function passes to setFields. No create,
// update or delete is wired, as a data source changes nothing at the service.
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
  r->read = operation(dataSourceKorvaneOmbrixProjectRead);
  return r;
}

}  // namespace korvaneombrix
