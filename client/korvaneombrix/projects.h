#pragma once
// Projects (the service's groups) and their team assignments.

#include <string>
#include <tuple>
#include <vector>

#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "client/korvaneombrix/link.h"

namespace korvaneombrix {

// One project.
struct Project {
  std::string id;
  std::string org_id;
  std::string name;
  int64_t cluster_count = 0;
  std::string created;
  std::vector<Link> links;
};

// The list answer of GetAllProjects.
struct Projects {
  std::vector<Link> links;
  std::vector<Project> results;
  int64_t total_count = 0;
};

// One role name of a team assignment.
struct RoleName {
  std::string role_name;
};

// The request body of a team assignment.
struct Team {
  std::string team_id;
  std::vector<korvaneombrix::RoleName> roles;
};

// One assigned team.
struct Result {
  std::vector<Link> links;
  std::vector<std::string> role_names;
  std::string team_id;
};

// The answer of both team-assignment operations.
struct TeamsAssigned {
  std::vector<Link> links;
  std::vector<Result> results;
  int64_t total_count = 0;
};

template <>
struct JsonRecord<Project> {
  static constexpr const char* name = "Project";
  static constexpr auto fields = std::make_tuple(
      Field{"id", &Project::id, kOmitEmpty}, Field{"orgId", &Project::org_id, kOmitEmpty},
      Field{"name", &Project::name, kOmitEmpty},
      Field{"clusterCount", &Project::cluster_count, kOmitEmpty},
      Field{"created", &Project::created, kOmitEmpty}, Field{"links", &Project::links, kOmitEmpty});
};

template <>
struct JsonRecord<Projects> {
  static constexpr const char* name = "Projects";
  static constexpr auto fields = std::make_tuple(
      Field{"links", &Projects::links, kNever}, Field{"results", &Projects::results, kNever},
      Field{"totalCount", &Projects::total_count, kNever});
};

template <>
struct JsonRecord<RoleName> {
  static constexpr const char* name = "RoleName";
  static constexpr auto fields = std::make_tuple(Field{"rolesNames", &RoleName::role_name, kNever});
};

template <>
struct JsonRecord<Team> {
  static constexpr const char* name = "Team";
  static constexpr auto fields = std::make_tuple(Field{"teamId", &Team::team_id, kNever},
                                                 Field{"roles", &Team::roles, kNever});
};

template <>
struct JsonRecord<Result> {
  static constexpr const char* name = "Result";
  static constexpr auto fields = std::make_tuple(Field{"links", &Result::links, kNever},
                                                 Field{"roleNames", &Result::role_names, kNever},
                                                 Field{"teamId", &Result::team_id, kNever});
};

template <>
struct JsonRecord<TeamsAssigned> {
  static constexpr const char* name = "TeamsAssigned";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &TeamsAssigned::links, kNever},
                      Field{"results", &TeamsAssigned::results, kNever},
                      Field{"totalCount", &TeamsAssigned::total_count, kNever});
};

// Reads, creates and deletes projects and assigns teams to them.
class ProjectsService {
 public:
  virtual ~ProjectsService() = default;
  // GET groups: every project visible to the key (links copied into the Response).
  virtual Ret<Projects> GetAllProjects(const Context* ctx) = 0;
  // GET groups/{id}.
  virtual Ret<Project> GetOneProject(const Context* ctx, const std::string& project_id) = 0;
  // GET groups/byName/{name}.
  virtual Ret<Project> GetOneProjectByName(const Context* ctx, const std::string& project_name) = 0;
  // POST groups with the project.
  virtual Ret<Project> Create(const Context* ctx, const Project& create_request) = 0;
  // DELETE groups/{id}.
  virtual RespErr Delete(const Context* ctx, const std::string& project_id) = 0;
  // GET groups/{id}/teams.
  virtual Ret<TeamsAssigned> GetProjectTeamsAssigned(const Context* ctx,
                                                     const std::string& project_id) = 0;
  // POST groups/{id}/teams with the team.
  virtual Ret<TeamsAssigned> AddTeamsToProject(const Context* ctx, const std::string& project_id,
                                               const Team& create_request) = 0;
};

// The ProjectsService of a Client.
class ProjectsServiceOp final : public ProjectsService {
 public:
  explicit ProjectsServiceOp(Client* client) : client_(client) {}
  Ret<Projects> GetAllProjects(const Context* ctx) override;
  Ret<Project> GetOneProject(const Context* ctx, const std::string& project_id) override;
  Ret<Project> GetOneProjectByName(const Context* ctx, const std::string& project_name) override;
  Ret<Project> Create(const Context* ctx, const Project& create_request) override;
  RespErr Delete(const Context* ctx, const std::string& project_id) override;
  Ret<TeamsAssigned> GetProjectTeamsAssigned(const Context* ctx,
                                             const std::string& project_id) override;
  Ret<TeamsAssigned> AddTeamsToProject(const Context* ctx, const std::string& project_id,
                                       const Team& create_request) override;

 private:
  // Not owned, and used by every operation without a null check. It must stay valid for as long as
  // this service is in use.
  Client* client_;
};

}  // namespace korvaneombrix
