/*
 * Defines the records for projects and team assignments, their JSON mappings, and the service that
 * exchanges them. Project travels in both directions, Team is sent only, and the two list
 * envelopes are returned by the service. Callers program against the abstract class, and the final
 * class carries out the calls through a borrowed Client. The record members and the field tuples
 * must be kept in step, as a member missing from its tuple is neither written nor read.
 */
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
  std::string ID;
  std::string OrgID;
  std::string Name;
  // Starts at zero, so an answer without this key looks the same as a project with no clusters.
  int64_t ClusterCount = 0;
  std::string Created;
  std::vector<Link> Links;
};

// The list answer of GetAllProjects.
struct Projects {
  std::vector<Link> Links;
  std::vector<Project> Results;
  // Decoded from its own key; nothing here ties it to Results.size(), so use the vector's size
  // when looping.
  int64_t TotalCount = 0;
};

// One role name of a team assignment.
struct RoleName {
  // The member shares its type's name, which C++ permits only while the struct declares no
  // constructor of its own.
  std::string RoleName;
};

// The request body of a team assignment.
struct Team {
  std::string TeamID;
  // Each role is wrapped in an object here, while Result::RoleNames holds plain strings. Copying
  // roles from an answer into a request therefore needs a conversion.
  std::vector<korvaneombrix::RoleName> Roles;
};

// One assigned team.
struct Result {
  std::vector<Link> Links;
  std::vector<std::string> RoleNames;
  std::string TeamID;
};

// The answer of both team-assignment operations.
struct TeamsAssigned {
  std::vector<Link> Links;
  // One element per team, each with its own links and roles; the Links member above belongs to the
  // answer as a whole.
  std::vector<Result> Results;
  int64_t TotalCount = 0;
};

// The kOmitEmpty marks let Create send a partly filled record: with only OrgID "o1" and Name
// "demo" set, the body is {"orgId":"o1","name":"demo"}, without an empty id or a zero count.
template <>
struct JsonRecord<Project> {
  static constexpr const char* name = "Project";
  static constexpr auto fields = std::make_tuple(
      Field{"id", &Project::ID, kOmitEmpty}, Field{"orgId", &Project::OrgID, kOmitEmpty},
      Field{"name", &Project::Name, kOmitEmpty},
      Field{"clusterCount", &Project::ClusterCount, kOmitEmpty},
      Field{"created", &Project::Created, kOmitEmpty}, Field{"links", &Project::Links, kOmitEmpty});
};

// Unlike Project, the envelope is marked kNever throughout, so an empty list and a zero count stay
// in the output.
template <>
struct JsonRecord<Projects> {
  static constexpr const char* name = "Projects";
  static constexpr auto fields = std::make_tuple(
      Field{"links", &Projects::Links, kNever}, Field{"results", &Projects::Results, kNever},
      Field{"totalCount", &Projects::TotalCount, kNever});
};

template <>
struct JsonRecord<RoleName> {
  static constexpr const char* name = "RoleName";
  static constexpr auto fields = std::make_tuple(Field{"rolesNames", &RoleName::RoleName, kNever});
};

// Both keys are written even when empty, so a Team without roles still sends an empty "roles"
// array.
template <>
struct JsonRecord<Team> {
  static constexpr const char* name = "Team";
  static constexpr auto fields =
      std::make_tuple(Field{"teamId", &Team::TeamID, kNever}, Field{"roles", &Team::Roles, kNever});
};

template <>
struct JsonRecord<Result> {
  static constexpr const char* name = "Result";
  static constexpr auto fields = std::make_tuple(Field{"links", &Result::Links, kNever},
                                                 Field{"roleNames", &Result::RoleNames, kNever},
                                                 Field{"teamId", &Result::TeamID, kNever});
};

template <>
struct JsonRecord<TeamsAssigned> {
  static constexpr const char* name = "TeamsAssigned";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &TeamsAssigned::Links, kNever},
                      Field{"results", &TeamsAssigned::Results, kNever},
                      Field{"totalCount", &TeamsAssigned::TotalCount, kNever});
};

// Reads, creates and deletes projects and assigns teams to them.
class ProjectsService {
 public:
  // Lets an owner delete an implementation through the interface pointer.
  virtual ~ProjectsService() = default;
  // GET groups: every project visible to the key (links copied into the Response).
  virtual Ret<Projects> GetAllProjects(const Context* ctx) = 0;
  // GET groups/{id}.
  virtual Ret<Project> GetOneProject(const Context* ctx, const std::string& projectID) = 0;
  // GET groups/byName/{name}.
  virtual Ret<Project> GetOneProjectByName(const Context* ctx, const std::string& projectName) = 0;
  // POST groups with the project.
  virtual Ret<Project> Create(const Context* ctx, const Project& createRequest) = 0;
  // DELETE groups/{id}.
  virtual RespErr Delete(const Context* ctx, const std::string& projectID) = 0;
  // GET groups/{id}/teams.
  virtual Ret<TeamsAssigned> GetProjectTeamsAssigned(const Context* ctx,
                                                     const std::string& projectID) = 0;
  // POST groups/{id}/teams with the team.
  virtual Ret<TeamsAssigned> AddTeamsToProject(const Context* ctx, const std::string& projectID,
                                               const Team& createRequest) = 0;
};

// The ProjectsService of a Client.
class ProjectsServiceOp final : public ProjectsService {
 public:
  // Only stores the pointer; no request is made until an operation is called.
  explicit ProjectsServiceOp(Client* client) : client_(client) {}
  Ret<Projects> GetAllProjects(const Context* ctx) override;
  Ret<Project> GetOneProject(const Context* ctx, const std::string& projectID) override;
  Ret<Project> GetOneProjectByName(const Context* ctx, const std::string& projectName) override;
  Ret<Project> Create(const Context* ctx, const Project& createRequest) override;
  RespErr Delete(const Context* ctx, const std::string& projectID) override;
  Ret<TeamsAssigned> GetProjectTeamsAssigned(const Context* ctx,
                                             const std::string& projectID) override;
  Ret<TeamsAssigned> AddTeamsToProject(const Context* ctx, const std::string& projectID,
                                       const Team& createRequest) override;

 private:
  // Not owned, and used by every operation without a null check. It must stay valid for as long as
  // this service is in use.
  Client* client_;
};

}  // namespace korvaneombrix
