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

Error ReadProject(const Context* ctx, ResourceData& d, Client& c) {
  auto got = c.projects->GetOneProject(ctx, d.Id());
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, "project");
    return {};
  }
  if (got.err) return Prefixed("error getting project information", got.err);
  const Project& p = got.value;
  if (p.id != d.Id()) return AnswerMismatch("project", d.Id(), "it names project \"" + p.id + "\"");
  return SetFields(d, "project (" + d.Id() + ")",
                   {{"name", p.name},
                    {"org_id", p.org_id},
                    {"cluster_count", p.cluster_count},
                    {"created", p.created}});
}

Error CreateProject(const Context* ctx, ResourceData& d, Client& c) {
  Project req;
  req.org_id = d.GetOk("org_id").first.as_string();
  req.name = d.GetOk("name").first.as_string();
  auto created = c.projects->Create(ctx, req);
  if (LostAnswer how = ClassifyLostAnswer(created.resp, created.err, created.value.id.empty());
      how != LostAnswer::kNone) {
    LostCreate found = RecoverProjectCreate(ctx, c, how, created.err, req.org_id, req.name);
    if (!found.adopt) return Prefixed("error creating project", found.err);
    created.value.id = found.id;
  } else if (AlreadyExists(created.resp, created.err)) {
    return Prefixed("error creating project", ProjectExistsError(ctx, c, created.err, req.name));
  } else if (created.err) {
    return Prefixed("error creating project", created.err);
  }
  d.SetId(created.value.id);
  return ReadProject(ctx, d, c);
}

Error DeleteProject(const Context* ctx, ResourceData& d, Client& c) {
  auto res = c.projects->Delete(ctx, d.Id());
  if (IsNotFound(res.resp, res.err)) return {};  // already gone: the goal is reached
  if (res.err) return Prefixed("error deleting project (" + d.Id() + ")", res.err);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceProject() {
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
  r->create = Operation(CreateProject);
  r->read = Operation(ReadProject);
  r->del = Operation(DeleteProject);
  r->importer = plugin::ImportStatePassthrough;
  return r;
}

}  // namespace korvaneombrix
