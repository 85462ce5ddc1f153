#pragma once
// HTTP messages and the request-transport interface that the transport chain
// (logging, digest, default) is built from.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace http {

using base::Error;
using base::Result;

// Header fields in the order they were added; names compared without regard to case.
class HttpHeaders {
 public:
  // Replaces every value of `name` by `value`.
  void Set(const std::string& name, std::string value);
  // Adds a value of `name`.
  void Add(const std::string& name, std::string value);
  // The first value of `name`, or "".
  std::string Get(const std::string& name) const;
  // Every value of `name`.
  std::vector<std::string> Values(const std::string& name) const;
  // Removes every value of `name`.
  void Del(const std::string& name);
  // All fields, in order.
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// An outgoing request. `url` is absolute; `request_uri` is the path and query
// as they go on the request line (escapes kept as written).
struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::string request_uri;
  HttpHeaders headers;
  std::string body;
  // The caller's context: its cancellation aborts the exchange. Null: never cancelled.
  const base::Context* ctx = nullptr;
};

// The largest response body a transport accepts; a longer answer fails the exchange.
inline constexpr size_t kMaxResponseBody = size_t{64} << 20;

// A received response.
struct HttpResponse {
  int status_code = 0;
  std::string status;  // e.g. "200 OK"
  std::string proto = "HTTP/1.1";
  HttpHeaders headers;
  std::string body;
  std::shared_ptr<const HttpRequest> request;  // the request this answers
  // The connection ended before the whole body (as its length announced) arrived: the
  // status and headers are the service's, `body` holds only what came.
  bool body_cut = false;
};

// Sends one request and returns its response or a transport failure.
class RoundTripper {
 public:
  virtual ~RoundTripper() = default;
  // Performs one HTTP exchange. A non-2xx status is not a failure here.
  virtual Result<std::shared_ptr<HttpResponse>> RoundTrip(const HttpRequest& req) = 0;
};
using RoundTripperPtr = std::shared_ptr<RoundTripper>;

}  // namespace http
