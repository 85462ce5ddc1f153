// URL handling over libcurl's CURLU handles; the first parse loads libcurl.
#include "http/url.h"

#include "http/curl_api.h"

namespace http {

// Gives libcurl's CURLU handle value semantics. Parse and Resolve fill a handle and drop the
// fragment, and the getters read components back through Part. Copying a Url duplicates its
// handle, so SetPath on one copy leaves the others alone. A default-constructed or moved-from Url
// has no handle, as has a copy that ran out of memory; Part then yields "", while Resolve and
// SetPath return errors.
struct Url::Handle {
  Handle(const CurlApi* api, CURLU* u) : api(api), u(u) {}
  ~Handle() { api->url_cleanup(u); }
  // A member-wise copy would make two destructors free the same CURLU.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // A copy of this URL, or nullptr when out of memory.
  std::shared_ptr<Handle> Dup() const {
    CURLU* d = api->url_dup(u);
    return d ? std::make_shared<Handle>(api, d) : nullptr;
  }
  const CurlApi* api;
  CURLU* u;
};

namespace {

Error ParseError(const CurlApi& api, const std::string& text, CURLUcode rc) {
  return Error("parse \"" + text + "\": " + api.url_strerror(rc));
}

}  // namespace

Url::Url(const Url& o) {
  if (o.h_) h_ = o.h_->Dup();
}

Url& Url::operator=(const Url& o) {
  if (this != &o) h_ = o.h_ ? o.h_->Dup() : nullptr;
  return *this;
}

Result<Url> Url::Parse(const std::string& text) {
  std::string load_error;
  const CurlApi* api = LoadCurl(&load_error);
  if (api == nullptr) return Error("parse \"" + text + "\": " + load_error);
  Url url;
  CURLU* u = api->url();
  if (u == nullptr) return Error("parse \"" + text + "\": out of memory");
  // Ownership passes to the Url before the text is parsed, so the error return below also frees
  // the handle.
  url.h_ = std::make_shared<Handle>(api, u);
  CURLUcode rc = api->url_set(u, CURLUPART_URL, text.c_str(), 0);
  if (rc != CURLUE_OK) return ParseError(*api, text, rc);
  api->url_set(u, CURLUPART_FRAGMENT, nullptr, 0);
  return {std::move(url), {}};
}

Result<Url> Url::Resolve(const std::string& ref) const {
  if (!h_) return Error("parse \"" + ref + "\": no base URL");
  Url url(*this);
  if (!url.h_) return Error("parse \"" + ref + "\": out of memory");
  const CurlApi& api = *url.h_->api;
  CURLUcode rc = api.url_set(url.h_->u, CURLUPART_URL, ref.c_str(), 0);
  if (rc != CURLUE_OK) return ParseError(api, ref, rc);
  api.url_set(url.h_->u, CURLUPART_FRAGMENT, nullptr, 0);
  return {std::move(url), {}};
}

std::string Url::Part(int part) const {
  if (!h_) return "";
  char* s = nullptr;
  const CurlApi& api = *h_->api;
  // libcurl reports a missing component as an error code, so absent parts and real failures both
  // come back as "".
  if (api.url_get(h_->u, static_cast<CURLUPart>(part), &s, 0) != CURLUE_OK || s == nullptr) {
    return "";
  }
  std::string out(s);
  // The string was allocated by libcurl and has to go back through its own free function once
  // copied.
  api.free(s);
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

std::string Url::HostPort() const {
  std::string host = Part(CURLUPART_HOST);
  std::string port = Part(CURLUPART_PORT);
  return port.empty() ? host : host + ":" + port;
}

std::string Url::RequestURI() const {
  std::string q = Query();
  // An empty query adds no "?", so a bare trailing "?" is not kept.
  return q.empty() ? Path() : Path() + "?" + q;
}

Error Url::SetPath(const std::string& path) {
  if (!h_) return Error("no URL");
  CURLUcode rc = h_->api->url_set(h_->u, CURLUPART_PATH, path.c_str(), 0);
  if (rc != CURLUE_OK) return ParseError(*h_->api, path, rc);
  return {};
}

std::string RequestURIOf(const std::string& url) {
  Result<Url> u = Url::Parse(url);
  return u.ok() ? u.value.RequestURI() : "";
}

}  // namespace http
