// URL handling over libcurl's CURLU handles.
#include "plugin/http_url.h"

#include <curl/curl.h>

namespace plugin {

// Wraps a libcurl URL handle, so parsing, resolving and splitting follow curl's rules. A Handle
// owns its CURLU and frees it; copying a Url duplicates the handle, so SetPath on one copy leaves
// the other as it was. Parse and Resolve build URLs, and the accessors read through Part, which
// turns a failed lookup into an empty string.
struct Url::Handle {
  explicit Handle(CURLU* u) : u(u) {}
  ~Handle() { curl_url_cleanup(u); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  CURLU* u;
};

namespace {

Error ParseError(const std::string& text, CURLUcode rc) {
  return Error("parse \"" + text + "\": " + curl_url_strerror(rc));
}

}  // namespace

Url::Url(const Url& o) {
  if (o.h_) h_ = std::make_shared<Handle>(curl_url_dup(o.h_->u));
}

Url& Url::operator=(const Url& o) {
  if (this != &o) h_ = o.h_ ? std::make_shared<Handle>(curl_url_dup(o.h_->u)) : nullptr;
  return *this;
}

Result<Url> Url::Parse(const std::string& text) {
  Url url;
  CURLU* u = curl_url();
  if (u == nullptr) return {{}, Error("parse \"" + text + "\": out of memory")};
  url.h_ = std::make_shared<Handle>(u);
  // With no flags set, curl guesses no scheme, so text without one is an error.
  CURLUcode rc = curl_url_set(u, CURLUPART_URL, text.c_str(), 0);
  if (rc != CURLUE_OK) return {{}, ParseError(text, rc)};
  curl_url_set(u, CURLUPART_FRAGMENT, nullptr, 0);
  return {std::move(url), {}};
}

Result<Url> Url::Resolve(const std::string& ref) const {
  if (!h_) return {{}, Error("parse \"" + ref + "\": no base URL")};
  // Setting a URL on a handle that already holds one resolves relative references against it;
  // working on a copy keeps the base unchanged.
  Url url(*this);
  CURLUcode rc = curl_url_set(url.h_->u, CURLUPART_URL, ref.c_str(), 0);
  if (rc != CURLUE_OK) return {{}, ParseError(ref, rc)};
  curl_url_set(url.h_->u, CURLUPART_FRAGMENT, nullptr, 0);
  return {std::move(url), {}};
}

std::string Url::Part(int part) const {
  if (!h_) return "";
  char* s = nullptr;
  if (curl_url_get(h_->u, static_cast<CURLUPart>(part), &s, 0) != CURLUE_OK || s == nullptr) {
    return "";
  }
  // curl allocated this string, so it is copied before curl_free.
  std::string out(s);
  curl_free(s);
  return out;
}

std::string Url::String() const { return Part(CURLUPART_URL); }
std::string Url::Scheme() const { return Part(CURLUPART_SCHEME); }
std::string Url::Query() const { return Part(CURLUPART_QUERY); }
std::string Url::Host() const { return Part(CURLUPART_HOST); }
bool Url::HasUserInfo() const {
  return !Part(CURLUPART_USER).empty() || !Part(CURLUPART_PASSWORD).empty();
}

std::string Url::Path() const {
  std::string p = Part(CURLUPART_PATH);
  return p.empty() ? "/" : p;
}

// The default-port flag is not passed, so a port appears only when the URL spells it out.
std::string Url::HostPort() const {
  std::string host = Part(CURLUPART_HOST);
  std::string port = Part(CURLUPART_PORT);
  return port.empty() ? host : host + ":" + port;
}

// Path /v1/items with query a=1 gives /v1/items?a=1; an empty query adds no question mark.
std::string Url::RequestURI() const {
  std::string q = Query();
  return q.empty() ? Path() : Path() + "?" + q;
}

Error Url::SetPath(const std::string& path) {
  if (!h_) return Error("no URL");
  CURLUcode rc = curl_url_set(h_->u, CURLUPART_PATH, path.c_str(), 0);
  if (rc != CURLUE_OK) return ParseError(path, rc);
  return {};
}

std::string RequestURIOf(const std::string& url) {
  Result<Url> u = Url::Parse(url);
  return u.ok() ? u.value.RequestURI() : "";
}

}  // namespace plugin
