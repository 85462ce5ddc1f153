// Resource korvaneombrix_project: create, read, delete and import of a project.
#include "client/korvaneombrix/projects.h"
#include "korvaneombrix/common/lost_create.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

Error resourceKorvaneOmbrixProjectRead(const Context* ctx, ResourceData& d,
                                       const plugin::Meta& meta) {
  Client* c = clientOf(meta);
  if (!c) return notConfigured();
  auto got = c->Projects->GetOneProject(ctx, d.Id());
  if (IsNotFound(got.resp, got.err)) {
    markGone(d, "project");
    return {};
  }
  if (got.err) return Error("error getting project information: " + got.err.message());
  const Project& p = got.value;
  if (p.ID != d.Id()) return answerMismatch("project", d.Id(), "it names project \"" + p.ID + "\"");
  if (Error e = d.Set("name", p.Name))
    return Error("error setting `name` for project (" + d.Id() + "): " + e.message());
  if (Error e = d.Set("org_id", p.OrgID))
    return Error("error setting `org_id` for project (" + d.Id() + "): " + e.message());
  if (Error e = d.Set("cluster_count", p.ClusterCount))
    return Error("error setting `clusterCount` for project (" + d.Id() + "): " + e.message());
  if (Error e = d.Set("created", p.Created))
    return Error("error setting `created` for project (" + d.Id() + "): " + e.message());
  return {};
}

Error resourceKorvaneOmbrixProjectCreate(const Context* ctx, ResourceData& d,
                                         const plugin::Meta& meta) {
  Client* c = clientOf(meta);
  if (!c) return notConfigured();
  Project req;
  req.OrgID = d.GetOk("org_id").first.as_string();
  req.Name = d.GetOk("name").first.as_string();
  auto created = c->Projects->Create(ctx, &req);
  if (LostAnswer how = lostAnswer(created.resp, created.err, created.value.ID.empty());
      how != LostAnswer::kNone) {
    LostCreate found = recoverProjectCreate(ctx, *c, how, created.err, req.OrgID, req.Name);
    if (!found.adopt) return Error("error creating project: " + found.err.message());
    created.value.ID = found.id;
  } else if (alreadyExists(created.resp, created.err)) {
    return Error("error creating project: " +
                 projectExistsError(ctx, *c, created.err, req.Name).message());
  } else if (created.err) {
    return Error("error creating project: " + created.err.message());
  }
  d.SetId(created.value.ID);
  return resourceKorvaneOmbrixProjectRead(ctx, d, meta);
}

Error resourceKorvaneOmbrixProjectDelete(const Context* ctx, ResourceData& d,
                                         const plugin::Meta& meta) {
  Client* c = clientOf(meta);
  if (!c) return notConfigured();
  auto res = c->Projects->Delete(ctx, d.Id());
  if (IsNotFound(res.resp, res.err)) return {};  // already gone: the goal is reached
  if (res.err) return Error("error deleting project (" + d.Id() + "): " + res.err.message());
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
  r->create = resourceKorvaneOmbrixProjectCreate;
  r->read = resourceKorvaneOmbrixProjectRead;
  r->del = resourceKorvaneOmbrixProjectDelete;
  r->importer = plugin::ImportStatePassthrough;
  return r;
}

}  // namespace korvaneombrix
