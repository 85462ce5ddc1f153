// Data source korvaneombrix_project: one project looked up by name.
#include "client/korvaneombrix/projects.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/project/project_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// Finds a project by its configured name and fills the state from the record the service returns.
// The schema and the values both come from ProjectBinding, so the two stay in step when an
// attribute is added there.
Error ReadDataSourceProject(const Context* ctx, ResourceData& d, Client& c) {
  const std::string name = d.Get("name").as_string();
  auto got = c.projects->GetOneProjectByName(ctx, name);
  if (got.err) return Prefixed("error getting project information", got.err);
  Project p = got.value;
  // The name stays as configured, whatever spelling the service answers with.
  p.name = name;
  if (Error e = ProjectBinding().Flatten(p, d, "project (" + p.id + ")")) return e;
  // Taken from the answer, since the configuration holds only a name, and set last, so a failed
  // lookup or Flatten returns before it.
  d.SetId(p.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceProject() {
  auto r = std::make_shared<plugin::Resource>();
  // The name is passed in separately because here it is the lookup key.
  r->schema =
      ProjectBinding().DataSourceSchema({{"name",
                                          {.type = Kind::String,
                                           .required = true,
                                           .description = "Name of the project to look up."}}});
  r->read = Operation(ReadDataSourceProject);
  return r;
}

}  // namespace korvaneombrix
