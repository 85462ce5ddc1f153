/*
 * Routes emulated API requests to handlers and gives the handlers their common tools for parsing
 * bodies, finding stored objects and building answers. Dispatch compares the split path with the
 * routes, collects the segments under "*" as captures and runs the handler with them. Parsers and
 * finders report failure by an empty or null result and fill the caller's Reply, which the handler
 * then returns as it is. Found objects are pointers to stored data, so changes made through them
 * are changes to the store.
 */
#include "emulator/api.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace ko::emulator {
namespace {

// Largest itemsPerPage that ListReply accepts: 500 passes and 501 gets a 400. The error text there
// repeats the limit, so both must change together.
constexpr long kMaxPageSize = 500;

std::vector<std::string> SplitPattern(const std::string& pattern) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t slash = pattern.find('/', start);
    out.push_back(pattern.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

// Reads a positive whole number query value; nothing when absent, false when invalid.
bool QueryNumber(const ApiRequest& req, const char* key, long* out) {
  auto it = req.params.find(key);
  // An absent key leaves *out alone, so the caller's default stays in force.
  if (it == req.params.end()) return true;
  const std::string& v = it->second;
  long n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // Comparing p with the end refuses trailing text: "10x" parses as 10 but stops before the x. An
  // empty value fails through ec, and 0 fails the last test.
  if (ec != std::errc() || p != v.data() + v.size() || n < 1) return false;
  *out = n;
  return true;
}

}  // namespace

std::string ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

Reply JsonReply(int status, const json& body) { return {status, body.dump(), "application/json"}; }

// The numeric status goes into "error" as well as the HTTP status, and "reason" is derived from
// it, so the three cannot disagree.
Reply ErrorReply(int status, const std::string& code, const std::string& detail) {
  return JsonReply(status, {{"detail", detail},
                            {"error", status},
                            {"errorCode", code},
                            {"parameters", json::array()},
                            {"reason", ReasonPhrase(status)}});
}

Reply EmptyReply(int status) { return {status, "", ""}; }

Reply NotFound(const std::string& code, const std::string& detail) {
  return ErrorReply(404, code, detail);
}

std::optional<json> ParseBody(const ApiRequest& req, Reply* err) {
  // The false argument turns parse exceptions off; bad input, an empty body included, yields a
  // discarded value instead. The body "null" is valid JSON and is returned as a null value.
  json j = json::parse(req.body, nullptr, false);
  if (j.is_discarded()) {
    *err = ErrorReply(400, "MALFORMED_JSON", "Received JSON is malformed.");
    return std::nullopt;
  }
  return j;
}

std::optional<json> ParseObject(const ApiRequest& req, Reply* err) {
  auto j = ParseBody(req, err);
  // When ParseBody fails, j is empty and *err already holds its answer, so the type test is
  // skipped and that answer is kept.
  if (j && !j->is_object()) {
    *err = ErrorReply(400, "INVALID_JSON", "Expected a JSON object.");
    return std::nullopt;
  }
  return j;
}

std::optional<json> ParseArray(const ApiRequest& req, Reply* err) {
  auto j = ParseBody(req, err);
  if (j && !j->is_array()) {
    *err = ErrorReply(400, "INVALID_JSON", "Expected a JSON array.");
    return std::nullopt;
  }
  return j;
}

std::string EscapeSegment(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) ||
        std::string_view("-_.~$&+=:@").find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

json SelfLinks(const ApiRequest& req, const std::string& rel_path) {
  return json::array({{{"href", req.base_url + rel_path}, {"rel", "self"}}});
}

// Cuts one page out of items and links to its neighbours. With 250 items, page 2 and size 100, it
// sends items 100 to 199, a previous link to page 1 and, as 200 < 250, a next link to page 3. A
// page past the end is not an error; its results are empty.
Reply ListReply(const ApiRequest& req, const json& items, int status) {
  long page = 1, size = req.page_size;
  if (!QueryNumber(req, "pageNum", &page) || !QueryNumber(req, "itemsPerPage", &size) ||
      size > kMaxPageSize) {
    return ErrorReply(400, "INVALID_QUERY_PARAMETER",
                      "pageNum must be a positive number and itemsPerPage lie in 1..500.");
  }
  long total = static_cast<long>(items.size());
  json results = json::array();
  for (long i = (page - 1) * size; i < total && i < page * size; ++i) results.push_back(items[i]);
  auto href = [&](long n) {
    return req.base_url + req.rel_path + "?pageNum=" + std::to_string(n) +
           "&itemsPerPage=" + std::to_string(size);
  };
  json links = json::array();
  if (page > 1) links.push_back({{"href", href(page - 1)}, {"rel", "previous"}});
  links.push_back({{"href", href(page)}, {"rel", "self"}});
  if (page * size < total) links.push_back({{"href", href(page + 1)}, {"rel", "next"}});
  return JsonReply(status, {{"links", links}, {"results", results}, {"totalCount", total}});
}

void Router::Add(const std::string& method, const std::string& pattern, Handler handler) {
  routes_.push_back({method, SplitPattern(pattern), std::move(handler)});
}

Reply Router::Dispatch(Store& store, const ApiRequest& in) const {
  // Copied because the incoming request is const and the store's page size has to be put into it
  // for ListReply.
  ApiRequest req = in;
  req.page_size = store.page_size;
  bool path_known = false;
  // Routes are tried in the order they were added. A path match with another method does not end
  // the search, since GET and POST on one path are separate routes; it just turns the final 404
  // into a 405.
  for (const auto& route : routes_) {
    if (route.pattern.size() != req.segs.size()) continue;
    Captures caps;
    bool match = true;
    for (size_t i = 0; i < route.pattern.size() && match; ++i) {
      if (route.pattern[i] == "*") {
        caps.push_back(req.segs[i]);
      } else {
        match = route.pattern[i] == req.segs[i];
      }
    }
    if (!match) continue;
    path_known = true;
    if (route.method == req.method) return route.handler(store, req, caps);
  }
  if (path_known) {
    return ErrorReply(405, "METHOD_NOT_ALLOWED", "Method " + req.method + " is not allowed here.");
  }
  return NotFound("RESOURCE_NOT_FOUND",
                  "Cannot find resource /api/ombrix/v1.0/" + req.rel_path + ".");
}

Project* ProjectOr404(Store& s, const std::string& id, Reply* err) {
  Project* p = s.FindProject(id);
  if (p == nullptr) {
    *err = NotFound("GROUP_NOT_FOUND", "No group with ID " + id + " exists.");
  }
  return p;
}

Cluster* ClusterOr404(Store& s, Project& p, const std::string& name, Reply* err) {
  Cluster* c = s.FindCluster(p, name);
  if (c == nullptr) {
    *err = NotFound("CLUSTER_NOT_FOUND",
                    "No cluster named " + name + " exists in group " + Str(p.doc, "id") + ".");
  }
  return c;
}

// The route pattern must have at least two "*", project first. *p may be set although the cluster
// is missing, so callers test the returned pointer.
Cluster* LocateCluster(Store& s, const Captures& c, Project** p, Reply* err) {
  *p = ProjectOr404(s, c[0], err);
  return *p ? ClusterOr404(s, **p, c[1], err) : nullptr;
}

// The result points into the vector and becomes invalid when the vector reallocates or the element
// is erased.
Entity* FindById(std::vector<Entity>& list, const std::string& id) {
  for (auto& e : list) {
    if (Str(e.doc, "id") == id) return &e;
  }
  return nullptr;
}

}  // namespace ko::emulator
