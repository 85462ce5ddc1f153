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

Ret<Project> ProjectsServiceOp::GetOneProject(const Context* ctx, const std::string& project_id) {
  if (project_id.empty()) return ArgFail<Project>("projectID", "must be set");
  std::string path = std::string(kGroupsPath) + "/" + PathEscape(project_id);
  return Fetch<Project>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Project> ProjectsServiceOp::GetOneProjectByName(const Context* ctx,
                                                    const std::string& project_name) {
  if (project_name.empty()) return ArgFail<Project>("projectName", "must be set");
  std::string path = std::string(kGroupsPath) + "/byName/" + PathEscape(project_name);
  return Fetch<Project>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Project> ProjectsServiceOp::Create(const Context* ctx, const Project& create_request) {
  return Fetch<Project>(*client_, ctx,
                        client_->NewRequest(ctx, "POST", kGroupsPath, create_request));
}

RespErr ProjectsServiceOp::Delete(const Context* ctx, const std::string& project_id) {
  if (project_id.empty()) return ArgFailNoResult("projectID", "must be set");
  std::string path = std::string(kGroupsPath) + "/" + PathEscape(project_id);
  return Send(*client_, ctx, client_->NewRequest(ctx, "DELETE", path, kNoBody));
}

Ret<TeamsAssigned> ProjectsServiceOp::GetProjectTeamsAssigned(const Context* ctx,
                                                              const std::string& project_id) {
  if (project_id.empty()) return ArgFail<TeamsAssigned>("projectID", "must be set");
  std::string path = std::string(kGroupsPath) + "/" + PathEscape(project_id) + "/teams";
  return Fetch<TeamsAssigned>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<TeamsAssigned> ProjectsServiceOp::AddTeamsToProject(const Context* ctx,
                                                        const std::string& project_id,
                                                        const Team& create_request) {
  std::string path = std::string(kGroupsPath) + "/" + PathEscape(project_id) + "/teams";
  return Fetch<TeamsAssigned>(*client_, ctx,
                              client_->NewRequest(ctx, "POST", path, create_request));
}

}  // namespace korvaneombrix
