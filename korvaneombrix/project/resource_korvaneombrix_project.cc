// Resource korvaneombrix_project: create, read, delete and import of a project.
#include "client/korvaneombrix/projects.h"
#include "korvaneombrix/common/lost_create.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// Manages a project through create, read and delete calls, with the service's project ID as the
// resource identifier. Create deals with unclear or conflicting answers before it records the ID,
// then hands over to read, which fills the state from the service. Read and delete both treat a
// missing project as a normal outcome. There is no update, since both configurable fields force a
// new project.
Error resourceKorvaneOmbrixProjectRead(const Context* ctx, ResourceData& d, Client& c) {
  auto got = c.Projects->GetOneProject(ctx, d.Id());
  if (IsNotFound(got.resp, got.err)) {
    markGone(d, "project");
    return {};
  }
  if (got.err) return prefixed("error getting project information", got.err);
  const Project& p = got.value;
  // Guards the state against an answer about another project: its fields would otherwise be stored
  // under this identifier.
  if (p.ID != d.Id()) return answerMismatch("project", d.Id(), "it names project \"" + p.ID + "\"");
  return setFields(d, "project (" + d.Id() + ")",
                   {{"name", p.Name},
                    {"org_id", p.OrgID},
                    {"cluster_count", p.ClusterCount},
                    {"created", p.Created}});
}

// Sends the request once, then sorts the outcome: a lost answer, a name conflict, another error,
// or success. Only success or an adopted project reaches SetId.
Error resourceKorvaneOmbrixProjectCreate(const Context* ctx, ResourceData& d, Client& c) {
  Project req;
  req.OrgID = d.GetOk("org_id").first.as_string();
  req.Name = d.GetOk("name").first.as_string();
  auto created = c.Projects->Create(ctx, req);
  // An answer without an ID is reported to the check too, because SetId below depends on one. This
  // test precedes the plain error branches so that recovery gets its chance before the create is
  // given up.
  if (LostAnswer how = lostAnswer(created.resp, created.err, created.value.ID.empty());
      how != LostAnswer::kNone) {
    LostCreate found = recoverProjectCreate(ctx, c, how, created.err, req.OrgID, req.Name);
    if (!found.adopt) return prefixed("error creating project", found.err);
    // The recovered ID takes the place of the one the answer lacked, so an adopted project follows
    // the same path as a newly created one.
    created.value.ID = found.id;
  } else if (alreadyExists(created.resp, created.err)) {
    return prefixed("error creating project", projectExistsError(ctx, c, created.err, req.Name));
  } else if (created.err) {
    return prefixed("error creating project", created.err);
  }
  // Must come before the read, which asks for d.Id() and compares the answer with it.
  d.SetId(created.value.ID);
  return resourceKorvaneOmbrixProjectRead(ctx, d, c);
}

Error resourceKorvaneOmbrixProjectDelete(const Context* ctx, ResourceData& d, Client& c) {
  auto res = c.Projects->Delete(ctx, d.Id());
  if (IsNotFound(res.resp, res.err)) return {};  // already gone: the goal is reached
  if (res.err) return prefixed("error deleting project (" + d.Id() + ")", res.err);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> resourceKorvaneOmbrixProject() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["name"] = {.type = Kind::String,
                       .required = true,
                       .force_new = true,
                       .description = "Name of the project; a change creates a new project."};
  r->schema["org_id"] = {.type = Kind::String,
                         .required = true,
                         .force_new = true,
                         .description = "Identifier of the organization that owns the project."};
  r->schema["cluster_count"] = {
      .type = Kind::Int, .computed = true, .description = "Number of clusters in the project."};
  r->schema["created"] = {.type = Kind::String,
                          .computed = true,
                          .description = "Time the project was created, as the service wrote it."};
  r->create = operation(resourceKorvaneOmbrixProjectCreate);
  r->read = operation(resourceKorvaneOmbrixProjectRead);
  r->del = operation(resourceKorvaneOmbrixProjectDelete);
  // Read needs nothing but the identifier and sets each schema field, so import has no fields to
  // prepare.
  r->importer = plugin::ImportStatePassthrough;
  return r;
}

}  // namespace korvaneombrix
