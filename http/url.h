#pragma once
// URLs parsed and resolved by libcurl's URL API; escapes are kept exactly as written.

#include <memory>
#include <string>

#include "base/error.h"

namespace http {

using base::Error;
using base::Result;

// An absolute URL (its fragment dropped).
class Url {
 public:
  Url() = default;
  Url(const Url& o);
  Url& operator=(const Url& o);
  Url(Url&&) noexcept = default;
  Url& operator=(Url&&) noexcept = default;
  ~Url() = default;

  // Parses an absolute URL; error `parse "<text>": <reason>`.
  static Result<Url> Parse(const std::string& text);
  // Resolves a reference (relative or absolute) against this URL as RFC 3986 says.
  Result<Url> Resolve(const std::string& ref) const;

  // The whole URL.
  std::string String() const;
  std::string Scheme() const;
  // The host without the port; IPv6 addresses in brackets ("[::1]").
  std::string Host() const;
  // True when the URL carries a user name or password.
  bool HasUserInfo() const;
  // The host with the port when one is written ("example.com:8443", "[::1]:80").
  std::string HostPort() const;
  // The path, "/" at least.
  std::string Path() const;
  // The query without "?", "" when there is none.
  std::string Query() const;
  // The path and query as they go on the request line.
  std::string RequestURI() const;
  // Replaces the path (taken as already escaped).
  Error SetPath(const std::string& path);

 private:
  struct Handle;
  std::string Part(int part) const;
  std::shared_ptr<Handle> h_;
};

// The request line target of an absolute URL, or "" when it does not parse.
std::string RequestURIOf(const std::string& url);

}  // namespace http
