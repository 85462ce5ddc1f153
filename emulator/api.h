// Requests, answers and routing of the emulated admin API.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "emulator/store.h"

namespace ko::emulator {

// One API request, with its path already split into decoded segments.
struct ApiRequest {
  std::string method;
  std::vector<std::string> segs;                   // segments after the base path, percent-decoded
  std::string rel_path;                            // raw path after the base path, without query
  std::multimap<std::string, std::string> params;  // decoded query
  std::string body;
  std::string base_url;  // ends with "/api/ombrix/v1.0/"
  long page_size = 100;  // the page size when the query names none (the store's setting)
};

// One answer.
struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

// The standard reason phrase of a status.
std::string ReasonPhrase(int status);

Reply JsonReply(int status, const json& body);
// An error in the service's form: {"error", "errorCode", "reason", "detail"}.
Reply ErrorReply(int status, const std::string& code, const std::string& detail);
Reply EmptyReply(int status);
Reply NotFound(const std::string& code, const std::string& detail);

// Parses the body as JSON; on failure sets *err to a 400 answer.
std::optional<json> ParseBody(const ApiRequest& req, Reply* err);
// Like ParseBody, but the value must be an object (or an array when array is true).
std::optional<json> ParseObject(const ApiRequest& req, Reply* err);
std::optional<json> ParseArray(const ApiRequest& req, Reply* err);

// A list answer {"links", "results", "totalCount"} for the page the query asks for, with the
// given status when the query is sound.
Reply ListReply(const ApiRequest& req, const json& items, int status = 200);

// A {"rel":"self"} link list for an object at the path relative to the base URL.
json SelfLinks(const ApiRequest& req, const std::string& rel_path);

// Escapes a value as one path segment.
std::string EscapeSegment(const std::string& value);

using Captures = std::vector<std::string>;
using Handler = std::function<Reply(Store&, const ApiRequest&, const Captures&)>;

// Maps method and segment patterns ("groups/*/clusters/*") to handlers.
class Router {
 public:
  void Add(const std::string& method, const std::string& pattern, Handler handler);
  // Runs the first route whose pattern and method match; 404 or 405 otherwise.
  Reply Dispatch(Store& store, const ApiRequest& req) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> pattern;
    Handler handler;
  };
  std::vector<Route> routes_;
};

// Route tables of the API families.
void AddProjectRoutes(Router& r);
void AddWhitelistRoutes(Router& r);
void AddClusterRoutes(Router& r);
void AddDatabaseUserRoutes(Router& r);
void AddNetworkRoutes(Router& r);
void AddEncryptionRoutes(Router& r);
void AddBackupRoutes(Router& r);
void AddApiKeyRoutes(Router& r);

// Finds the project of captures[0] or sets *err to a 404 answer.
Project* ProjectOr404(Store& s, const std::string& id, Reply* err);
// Finds the cluster or sets *err to a 404 answer.
Cluster* ClusterOr404(Store& s, Project& p, const std::string& name, Reply* err);
// Finds the project of captures[0] and its cluster captures[1], or sets *err to a 404 answer.
Cluster* LocateCluster(Store& s, const Captures& c, Project** p, Reply* err);

// The object whose "id" member is the given one, or null.
Entity* FindById(std::vector<Entity>& list, const std::string& id);

// A handler listing the views (View(req, project, item)) of one collection of the project
// named by captures[0].
template <auto Member, auto View>
Reply ListInProject(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  json items = json::array();
  for (const auto& item : p->*Member) items.push_back(View(req, *p, item));
  return ListReply(req, items);
}

}  // namespace ko::emulator
