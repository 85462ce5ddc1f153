// Resource korvaneombrix_project: create, read, delete and import of a project.
#include "client/korvaneombrix/projects.h"
#include "korvaneombrix/common/import_project.h"
#include "korvaneombrix/common/lost_create.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/project/project_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::ResourceData;

// CreateProject ends with this read as well, so both operations fill the state through the same
// checks. A project the service no longer has is a success with an empty identifier, not an error.
Error ReadProject(const Context* ctx, ResourceData& d, Client& c) {
  auto got = c.projects->GetOneProject(ctx, d.Id());
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, "project");
    return {};
  }
  if (got.err) return Prefixed("error getting project information", got.err);
  const Project& p = got.value;
  // An empty or foreign record stops here, before Flatten can write its attributes under this
  // resource's identifier.
  if (p.id != d.Id()) return AnswerMismatch("project", d.Id(), "it names project \"" + p.id + "\"");
  return ProjectBinding().Flatten(p, d, "project (" + d.Id() + ")");
}

Error CreateProject(const Context* ctx, ResourceData& d, Client& c) {
  auto req = ProjectBinding().Expand(d);
  if (req.err) return Prefixed("error creating project", req.err);
  auto created = c.projects->Create(ctx, req.value);
  // The third argument reports an answer that carries no id, since without one there is nothing to
  // store as the identifier. The two branches after this one see only errors that were not classed
  // as a lost answer.
  if (LostAnswer how = ClassifyLostAnswer(created.resp, created.err, created.value.id.empty());
      how != LostAnswer::kNone) {
    LostCreate found =
        RecoverProjectCreate(ctx, c, how, created.err, req.value.org_id, req.value.name);
    if (!found.adopt) return Prefixed("error creating project", found.err);
    // The adopted id takes the place of the missing one, so the recovered and the normal path meet
    // at SetId below.
    created.value.id = found.id;
  } else if (AlreadyExists(created.resp, created.err)) {
    return Prefixed("error creating project",
                    ProjectExistsError(ctx, c, created.err, req.value.name));
  } else if (created.err) {
    return Prefixed("error creating project", created.err);
  }
  // The identifier must be set before the read, which asks for the project by d.Id(). If that read
  // then fails, the data already names the created project.
  d.SetId(created.value.id);
  return ReadProject(ctx, d, c);
}

Error DeleteProject(const Context* ctx, ResourceData& d, Client& c) {
  auto res = c.projects->Delete(ctx, d.Id());
  if (IsNotFound(res.resp, res.err)) return {};  // already gone: the goal is reached
  if (res.err) return Prefixed("error deleting project (" + d.Id() + ")", res.err);
  return {};
}

// The import identifier is the project's id; another form is refused before any request, so
// that a cluster's or a user's identifier given here is not read as an unknown project.
plugin::ImportResult ImportProject(const Context* ctx, std::shared_ptr<ResourceData> d, Client& c) {
  if (Error e = CheckImportedProject(ctx, c, "a project", d->Id())) return e;
  // Only the identifier has been checked at this point; no attributes are flattened here, unlike
  // in the whitelist import.
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceProject() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = ProjectBinding().ResourceSchema();
  r->create = Operation(CreateProject);
  r->read = Operation(ReadProject);
  r->del = Operation(DeleteProject);
  r->importer = Operation(ImportProject);
  return r;
}

}  // namespace korvaneombrix
