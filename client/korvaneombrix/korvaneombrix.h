#pragma once
// The admin API client: the Client with its service objects, request building,
// sending, response and error handling, and paging.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/context.h"
#include "base/error.h"
#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/link.h"
#include "http/message.h"

namespace korvaneombrix {

using base::Error;

// A request context: its cancellation reaches every HTTP exchange of a call.
using base::Context;

// The path of the admin API on its host.
inline constexpr const char* kAPIPath = "/api/ombrix/v1.0/";
// The service's public API endpoint; the one place it is written.
inline constexpr const char* kDefaultBaseURL = "https://cloud.korvane.com/api/ombrix/v1.0/";
// The client's user agent: product token followed directly by the library version.
inline constexpr const char* kUserAgent = "korvaneombrix-client0.1";

// A response of the service, with the links of list answers.
class Response {
 public:
  explicit Response(std::shared_ptr<http::HttpResponse> http) : http_(std::move(http)) {}
  // The HTTP response.
  const http::HttpResponse& http() const { return *http_; }
  // The HTTP status code.
  int StatusCode() const { return http_->status_code; }
  // The page number of the "self" link.
  base::Result<int> CurrentPage() const;
  // True when the answer has no "next" link.
  bool IsLastPage() const;

  std::vector<Link> links;

 private:
  std::shared_ptr<http::HttpResponse> http_;
};
using ResponsePtr = std::shared_ptr<Response>;

// An operation's result: the record, the Response (when the service answered) and the error.
template <class T>
struct Ret {
  T value{};
  ResponsePtr resp;
  Error err;
};
// The result of an operation that returns no record.
struct RespErr {
  ResponsePtr resp;
  Error err;
};

// True when a call failed because the object does not exist: an error, a Response, status 404.
bool IsNotFound(const ResponsePtr& resp, const Error& err);

// The service's error answer to a status outside 200 to 299.
struct ErrorResponse : base::ErrorDetail {
  std::shared_ptr<http::HttpResponse> response;  // the answer that failed
  int error_code = 0;                            // JSON "Error"
  std::string reason;                            // JSON "reason"
  std::string detail;                            // JSON "detail", omitted when empty
  // "<method> <url>: <status> (request "<reason>") <detail>".
  std::string Message() const;
};
using ErrorResponsePtr = std::shared_ptr<const ErrorResponse>;

template <>
struct JsonRecord<ErrorResponse> {
  static constexpr const char* name = "ErrorResponse";
  static constexpr auto fields =
      std::make_tuple(Field{"Error", &ErrorResponse::error_code, kNever},
                      Field{"reason", &ErrorResponse::reason, kNever},
                      Field{"detail", &ErrorResponse::detail, kOmitEmpty});
};

// No error for a status from 200 to 299; otherwise the ErrorResponse as the error.
Error CheckResponse(const std::shared_ptr<http::HttpResponse>& r);
// The ErrorResponse carried by `err`, or nullptr when it holds none.
ErrorResponsePtr AsErrorResponse(const Error& err);

// Carried by the error of a 2xx answer whose body did not decode (empty, cut short, not the
// record): the service did what was asked, but its answer is lost to the caller.
struct UndecodedAnswer : base::ErrorDetail {
  explicit UndecodedAnswer(int status) : status_code(status) {}
  int status_code;
};
// True when `err` is the decoding failure of a 2xx answer.
bool IsUndecodedAnswer(const Error& err);

// Paging options of list calls.
struct ListOptions {
  int page_num = 0;        // "pageNum", left out when 0
  int items_per_page = 0;  // "itemsPerPage", left out when 0
};

// Returns `path` with the options merged into its query (keys sorted, values percent-encoded).
base::Result<std::string> SetListOptions(const std::string& path, const ListOptions* opts);

// Escapes a value as one URL path segment.
std::string PathEscape(const std::string& value);

// Where Do puts a successful answer: nothing, a byte sink, or a record decoder.
struct Target {
  std::string* sink = nullptr;
  std::function<Error(const nlohmann::json&)> decode;
};
// A target that decodes the answer into `rec` (a record or a list of records).
template <class T>
Target Into(T& rec) {
  Target t;
  t.decode = [&rec](const nlohmann::json& j) { return FromJson(j, rec); };
  return t;
}

class ProjectsService;
class ProjectIPWhitelistService;
class ClustersService;
class DatabaseUsersService;
class ContainersService;
class PeersService;
class PrivateIpModeService;
class EncryptionsAtRestService;
class CloudProviderSnapshotsService;
class CloudProviderSnapshotRestoreJobsService;
class APIKeysService;
class ProjectAPIKeysService;
class WhitelistAPIKeysService;

// The API client. Built once; nothing in it changes afterwards.
class Client {
 public:
  // A client sending through `http_client` (nullptr: the default transport), with every service.
  static std::shared_ptr<Client> NewClient(http::RoundTripperPtr http_client);
  ~Client();  // defined next to AttachServices, where the service types are complete
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Points the client at another base URL: a "/" is appended when missing, a URL with only
  // a host (no path, or "/") gets the API path "/api/ombrix/v1.0/", user information is
  // refused.
  Error SetBaseURL(const std::string& url);

  // Builds a request for `path` relative to the base URL, with an optional JSON body.
  base::Result<http::HttpRequest> NewRequest(const Context* ctx, const std::string& method,
                                             const std::string& path,
                                             const OrderedJson* body) const;
  // Builds a request whose body is the encoded record.
  // (Pointers and nullptr go to the overload above.)
  template <class T, class = std::enable_if_t<!std::is_pointer_v<T> && !std::is_null_pointer_v<T>>>
  base::Result<http::HttpRequest> NewRequest(const Context* ctx, const std::string& method,
                                             const std::string& path, const T& record) const {
    const OrderedJson body = ToJson(record);
    return NewRequest(ctx, method, path, &body);
  }

  // Sends the request, checks the status and decodes the answer into `target`.
  RespErr Do(const Context* ctx, const http::HttpRequest& req, const Target& target = {}) const;
  // Sends the request through `http_client` and returns the raw response or the transport failure.
  static base::Result<std::shared_ptr<http::HttpResponse>> DoRequestWithClient(
      const Context* ctx, http::RoundTripper& http_client, const http::HttpRequest& req);
  // Sets the callback run for every answer that arrives.
  void OnRequestCompleted(
      std::function<void(const http::HttpRequest&, const http::HttpResponse&)> cb);

  std::string base_url;  // absolute, ends with "/"
  std::string user_agent = kUserAgent;

  std::unique_ptr<DatabaseUsersService> database_users;
  std::unique_ptr<ProjectIPWhitelistService> project_ip_whitelist;
  std::unique_ptr<ProjectsService> projects;
  std::unique_ptr<ClustersService> clusters;
  std::unique_ptr<CloudProviderSnapshotsService> cloud_provider_snapshots;
  std::unique_ptr<APIKeysService> api_keys;
  std::unique_ptr<ProjectAPIKeysService> project_api_keys;
  std::unique_ptr<CloudProviderSnapshotRestoreJobsService> cloud_provider_snapshot_restore_jobs;
  std::unique_ptr<PeersService> peers;
  std::unique_ptr<ContainersService> containers;
  std::unique_ptr<EncryptionsAtRestService> encryptions_at_rest;
  std::unique_ptr<WhitelistAPIKeysService> whitelist_api_keys;
  std::unique_ptr<PrivateIpModeService> private_ip_mode;

 private:
  Client() = default;
  http::RoundTripperPtr http_client_;
  std::function<void(const http::HttpRequest&, const http::HttpResponse&)> on_completed_;
};

// Creates the thirteen service objects of `c` (defined with the API families).
void AttachServices(Client& c);

}  // namespace korvaneombrix
