// The project's attributes: name and organisation are fixed at create, the rest the service sets.
#include "korvaneombrix/project/project_binding.h"

namespace korvaneombrix {

using plugin::Kind;
using plugin::Member;
using plugin::RequiresReplace;

// Declares each project attribute once, pairing its schema with the Project field that holds its
// value. A changed name or org_id calls for a new project, while cluster_count and created are
// computed. The project's identifier is not among the members, so the data sources take it from
// the record themselves.
const plugin::Binding<Project>& ProjectBinding() {
  // Built on the first call and shared by all later ones; the language makes that initialization
  // safe across threads, and callers get a const reference that stays valid.
  static const plugin::Binding<Project> kBinding({
      Member("name", &Project::name,
             {.type = Kind::String,
              .required = true,
              .description = "Name of the project; a change creates a new project."},
             {RequiresReplace("the service cannot rename a project")}),
      Member("org_id", &Project::org_id,
             {.type = Kind::String,
              .required = true,
              .description = "Identifier of the organization that owns the project."},
             {RequiresReplace("the service cannot move a project to another organization")}),
      Member("cluster_count", &Project::cluster_count,
             {.type = Kind::Int,
              .computed = true,
              .description = "Number of clusters in the project."}),
      Member("created", &Project::created,
             {.type = Kind::String,
              .computed = true,
              .description = "Time the project was created, as the service wrote it."}),
  });
  return kBinding;
}

}  // namespace korvaneombrix
