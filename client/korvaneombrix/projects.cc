/*
 * Implements project lookup, creation, deletion and team assignment as HTTP requests below one
 * root path. A project can be found by id or by name, and the two lookups use different paths.
 * Single objects and team lists go through Fetch, the project list keeps its envelope and links,
 * and deletion yields only a response and error.
 */
#include "client/korvaneombrix/projects.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

namespace {
constexpr const char* kGroupsPath = "groups";
}  // namespace

Ret<Projects> ProjectsServiceOp::GetAllProjects(const Context* ctx) {
  // FetchWithLinks returns the whole envelope, so the caller also receives TotalCount and Links,
  // not just the projects.
  return FetchWithLinks<Projects>(*client_, ctx,
                                  client_->NewRequest(ctx, "GET", kGroupsPath, kNoBody));
}

Ret<Project> ProjectsServiceOp::GetOneProject(const Context* ctx, const std::string& projectID) {
  if (projectID.empty()) return ArgFail<Project>("projectID", "must be set");
  // The constant is a char pointer, and two of those cannot be joined with +, hence the
  // std::string around it.
  std::string path = std::string(kGroupsPath) + "/" + PathEscape(projectID);
  return Fetch<Project>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Project> ProjectsServiceOp::GetOneProjectByName(const Context* ctx,
                                                    const std::string& projectName) {
  if (projectName.empty()) return ArgFail<Project>("projectName", "must be set");
  // The extra segment keeps names apart from ids: the name "demo" gives groups/byName/demo,
  // whereas the id "demo" would give groups/demo.
  std::string path = std::string(kGroupsPath) + "/byName/" + PathEscape(projectName);
  return Fetch<Project>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Project> ProjectsServiceOp::Create(const Context* ctx, const Project& createRequest) {
  return Fetch<Project>(*client_, ctx,
                        client_->NewRequest(ctx, "POST", kGroupsPath, createRequest));
}

RespErr ProjectsServiceOp::Delete(const Context* ctx, const std::string& projectID) {
  // An empty id would reduce the path to "groups/", which identifies no project to delete.
  if (projectID.empty()) return ArgFailNoResult("projectID", "must be set");
  std::string path = std::string(kGroupsPath) + "/" + PathEscape(projectID);
  return Send(*client_, ctx, client_->NewRequest(ctx, "DELETE", path, kNoBody));
}

Ret<TeamsAssigned> ProjectsServiceOp::GetProjectTeamsAssigned(const Context* ctx,
                                                              const std::string& projectID) {
  if (projectID.empty()) return ArgFail<TeamsAssigned>("projectID", "must be set");
  std::string path = std::string(kGroupsPath) + "/" + PathEscape(projectID) + "/teams";
  return Fetch<TeamsAssigned>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<TeamsAssigned> ProjectsServiceOp::AddTeamsToProject(const Context* ctx,
                                                        const std::string& projectID,
                                                        const Team& createRequest) {
  std::string path = std::string(kGroupsPath) + "/" + PathEscape(projectID) + "/teams";
  // The answer has the same type as that of GetProjectTeamsAssigned, so callers can handle both
  // results with the same code.
  return Fetch<TeamsAssigned>(*client_, ctx, client_->NewRequest(ctx, "POST", path, createRequest));
}

}  // namespace korvaneombrix
