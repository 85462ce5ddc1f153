// Projects (the service's "groups") and their team assignments.
#include "emulator/api.h"

namespace ko::emulator {
namespace {

// Works on a copy of the stored document, so the computed clusterCount and links go into the
// answer and not into the store. The count is read from the cluster list at each call, so nothing
// has to keep a stored number in step.
json ProjectView(const ApiRequest& req, const Project& p) {
  json doc = p.doc;
  doc["clusterCount"] = static_cast<long>(p.clusters.size());
  doc["links"] = SelfLinks(req, "groups/" + EscapeSegment(Str(p.doc, "id")));
  return doc;
}

Reply ListProjects(Store& s, const ApiRequest& req, const Captures&) {
  json items = json::array();
  for (const auto& p : s.projects) items.push_back(ProjectView(req, p));
  return ListReply(req, items);
}

Reply CreateProject(Store& s, const ApiRequest& req, const Captures&) {
  Reply err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
  std::string name = Str(*body, "name");
  if (name.empty()) {
    return ErrorReply(400, "MISSING_ATTRIBUTE", "The required attribute name was not specified.");
  }
  // Names have to be unique because GetProjectByName answers with the first match. The comparison
  // is exact, so "Dev" and "dev" count as two names.
  for (const auto& p : s.projects) {
    if (Str(p.doc, "name") == name) {
      return ErrorReply(409, "GROUP_ALREADY_EXISTS",
                        "A group with name \"" + name + "\" already exists.");
    }
  }
  std::string org = Str(*body, "orgId");
  Project p;
  p.doc = {{"id", s.NewId()},
           {"name", name},
           {"orgId", org.empty() ? s.default_org_id : org},
           {"created", Timestamp()}};
  p.encryption = {{"awsKms", {{"enabled", false}}},
                  {"azureKeyVault", {{"enabled", false}}},
                  {"googleCloudKms", {{"enabled", false}}}};
  s.projects.push_back(p);
  return JsonReply(201, ProjectView(req, s.projects.back()));
}

Reply GetProject(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  // ProjectOr404 gives the project, or null with err filled in, so err is the answer only when p
  // is null.
  Project* p = ProjectOr404(s, c[0], &err);
  return p ? JsonReply(200, ProjectView(req, *p)) : err;
}

Reply GetProjectByName(Store& s, const ApiRequest& req, const Captures& c) {
  for (const auto& p : s.projects) {
    if (Str(p.doc, "name") == c[0]) return JsonReply(200, ProjectView(req, p));
  }
  return NotFound("GROUP_NAME_NOT_FOUND", "No group with name \"" + c[0] + "\" exists.");
}

Reply DeleteProject(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  // The cluster list must be empty before the project goes, because the clusters are held inside
  // the project and would be erased along with it.
  if (!p->clusters.empty()) {
    return ErrorReply(409, "CANNOT_CLOSE_GROUP_ACTIVE_CLUSTERS",
                      "Cannot close group " + c[0] + " while it has active clusters.");
  }
  EraseAt(s.projects, p);
  return EmptyReply(204);
}

// Shared by GetTeams and AddTeams, which pass 200 and 201 as the status. The links are put on a
// copy of each team, so the stored teams stay independent of the request.
Reply TeamsView(const ApiRequest& req, const Project& p, int status) {
  json results = json::array();
  for (const auto& t : p.teams) {
    json r = t;
    r["links"] = SelfLinks(req, "groups/" + EscapeSegment(Str(p.doc, "id")) + "/teams/" +
                                    EscapeSegment(Str(t, "teamId")));
    results.push_back(r);
  }
  return ListReply(req, results, status);
}

Reply GetTeams(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  return p ? TeamsView(req, *p, 200) : err;
}

// Takes one {"teamId", "roles": [{"rolesNames": "X"}]} (or an array of them).
Reply AddTeams(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  auto body = ParseBody(req, &err);
  if (!body) return err;
  json teams = body->is_array() ? *body : json::array({*body});
  for (const auto& t : teams) {
    std::string id = Str(t, "teamId");
    if (!t.is_object() || id.empty()) {
      return ErrorReply(400, "MISSING_ATTRIBUTE",
                        "The required attribute teamId was not specified.");
    }
    // Collects the role names into one flat list: roles [{"rolesNames": ["A", "B"]}, "C"] gives
    // ["A", "B", "C"]. Items of another shape are passed over, and a team without roles gets an
    // empty list.
    json names = json::array();
    if (t.contains("roles") && t["roles"].is_array()) {
      for (const auto& r : t["roles"]) {
        if (r.is_object() && r.contains("rolesNames")) {
          const json& v = r["rolesNames"];
          if (v.is_array()) {
            for (const auto& n : v) names.push_back(n);
          } else {
            names.push_back(v);
          }
        } else if (r.is_string()) {
          names.push_back(r);
        }
      }
    }
    // A team that is already assigned has its role names replaced, not merged: one holding ["A"]
    // and posted again with ["B"] ends with ["B"]. A teamId repeated within one body works the
    // same way, so the last one counts.
    bool replaced = false;
    for (auto& existing : p->teams) {
      if (Str(existing, "teamId") == id) {
        existing["roleNames"] = names;
        replaced = true;
      }
    }
    if (!replaced) p->teams.push_back({{"roleNames", names}, {"teamId", id}});
  }
  return TeamsView(req, *p, 201);
}

}  // namespace

void AddProjectRoutes(Router& r) {
  r.Add("GET", "groups", ListProjects);
  r.Add("POST", "groups", CreateProject);
  // The part matched by the star arrives as c[0]: the project's name in this route, its id in the
  // other routes that have one.
  r.Add("GET", "groups/byName/*", GetProjectByName);
  r.Add("GET", "groups/*", GetProject);
  r.Add("DELETE", "groups/*", DeleteProject);
  r.Add("GET", "groups/*/teams", GetTeams);
  r.Add("POST", "groups/*/teams", AddTeams);
}

}  // namespace ko::emulator
