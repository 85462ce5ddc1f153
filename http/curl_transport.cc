// The default transport over libcurl, loaded at run time by the first request
// (see http_curl_api.h), so that making a transport costs nothing.
//
// All requests share one connection cache (a curl share handle holding
// connections, DNS answers and TLS sessions under mutexes), so sequential
// requests to one host reuse a single keep-alive connection. Easy handles are
// pooled and reset between uses. curl has no option that bounds the TLS
// handshake alone: the TLS context callback marks when the handshake of a new
// connection starts (right after its TCP connect), and the progress callback
// (called about once a second while nothing moves) aborts the transfer when
// that is more than `tls_handshake_timeout` ago and the transfer has not yet
// reached its pre-transfer point (the end of the handshake). The bound thus
// holds to within about a second; the connect timeout still covers the whole.
#include "http/curl_transport.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <strings.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "http/curl_api.h"
#include "http/url.h"

namespace http {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool HasCrLf(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// True for "localhost" and loopback addresses (127.0.0.0/8, ::1, IPv4-mapped 127.x).
bool IsLoopbackHost(std::string host) {
  if (strcasecmp(host.c_str(), "localhost") == 0) return true;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

// The proxy to set on a transfer, or nothing to leave curl's own choice from the
// environment (http_proxy, HTTPS_PROXY, https_proxy, ALL_PROXY, NO_PROXY). Loopback hosts
// never go through a proxy; for http URLs the upper-case HTTP_PROXY counts too, as other
// tools honour it (not when running as a CGI script, where HTTP_PROXY is a request header).
std::optional<std::string> ProxyOverride(const std::string& scheme, const std::string& host) {
  if (IsLoopbackHost(host)) return std::string();  // "" disables every proxy
  if (scheme == "http" && Env("http_proxy").empty() && !Env("HTTP_PROXY").empty() &&
      Env("REQUEST_METHOD").empty()) {
    return Env("HTTP_PROXY");
  }
  return std::nullopt;
}

// The state of one transfer, reached from the curl callbacks.
struct Transfer {
  const CurlApi* api = nullptr;
  CURL* h = nullptr;
  HttpResponse* resp = nullptr;
  bool https = false;
  bool tls_timed_out = false;
  curl_off_t tls_limit_us = 0;
  curl_off_t tls_start_us = -1;  // transfer time when the TLS handshake began
  long handshakes = 0;           // TLS handshakes this transfer began (one per new connection)
  const base::Context* ctx = nullptr;
  bool cancelled = false;
  bool too_large = false;
  size_t body_limit = kMaxResponseBody;
};

size_t OnBody(char* data, size_t size, size_t n, void* p) {
  auto* t = static_cast<Transfer*>(p);
  if (size * n > t->body_limit - t->resp->body.size()) {
    t->too_large = true;
    return 0;  // aborts the transfer
  }
  t->resp->body.append(data, size * n);
  return size * n;
}

void TrimRight(std::string& s) {
  while (!s.empty() &&
         (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.pop_back();
}

size_t OnHeader(char* data, size_t size, size_t n, void* p) {
  auto* t = static_cast<Transfer*>(p);
  std::string line(data, size * n);
  TrimRight(line);
  HttpResponse& r = *t->resp;
  if (line.rfind("HTTP/", 0) == 0) {
    // A status line; an interim (1xx) answer before it is forgotten.
    r.headers = HttpHeaders();
    size_t sp = line.find(' ');
    r.proto = line.substr(0, sp);
    r.status = sp == std::string::npos ? "" : line.substr(sp + 1);
    r.status_code = std::atoi(r.status.c_str());
    return size * n;
  }
  if (line.empty()) return size * n;
  if ((line[0] == ' ' || line[0] == '\t') && !r.headers.fields().empty()) {
    // An obsolete folded continuation line.
    const auto& last = r.headers.fields().back();
    std::string name = last.first;
    std::vector<std::string> vals = r.headers.Values(name);
    size_t b = line.find_first_not_of(" \t");
    vals.back() += " " + line.substr(b);
    r.headers.Del(name);
    for (auto& v : vals) r.headers.Add(name, std::move(v));
    return size * n;
  }
  size_t colon = line.find(':');
  if (colon == std::string::npos) return size * n;
  std::string value = line.substr(colon + 1);
  size_t b = value.find_first_not_of(" \t");
  r.headers.Add(line.substr(0, colon), b == std::string::npos ? "" : value.substr(b));
  return size * n;
}

CURLcode OnTlsContext(CURL*, void*, void* p) {
  auto* t = static_cast<Transfer*>(p);
  curl_off_t now = 0;
  t->api->easy_getinfo(t->h, CURLINFO_TOTAL_TIME_T, &now);
  t->tls_start_us = now;
  ++t->handshakes;
  return CURLE_OK;
}

int OnProgress(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(p);
  if (t->ctx != nullptr && t->ctx->Done()) {
    t->cancelled = true;
    return 1;  // aborts the transfer
  }
  if (t->tls_start_us < 0 || t->tls_limit_us <= 0) return 0;  // no handshake under way
  curl_off_t pre = 0, total = 0;
  t->api->easy_getinfo(t->h, CURLINFO_PRETRANSFER_TIME_T, &pre);
  if (pre > 0) return 0;  // handshake done
  t->api->easy_getinfo(t->h, CURLINFO_TOTAL_TIME_T, &total);
  if (total - t->tls_start_us > t->tls_limit_us) {
    t->tls_timed_out = true;
    return 1;
  }
  return 0;
}

// The kind of a failed transfer, for callers that act on it (the retrying transport): the
// peer closed the connection without sending anything, or reset it. curl reports a reset as
// a receive, send or TLS handshake failure; the socket's errno tells it apart, and where curl
// does not keep that errno (TLS reads and handshakes) its text carries the system's words.
base::ErrorKind FaultKind(CURLcode rc, long os_errno, const std::string& text) {
  if (rc == CURLE_GOT_NOTHING) return base::ErrorKind::kConnectionClosed;
  if (rc != CURLE_RECV_ERROR && rc != CURLE_SEND_ERROR && rc != CURLE_SSL_CONNECT_ERROR) {
    return base::ErrorKind::kOther;
  }
  if (os_errno == ECONNRESET || text.find(std::strerror(ECONNRESET)) != std::string::npos) {
    return base::ErrorKind::kConnectionReset;
  }
  return base::ErrorKind::kOther;
}

}  // namespace

struct CurlTransport::Impl {
  CurlTransportOptions opts;
  std::string ca_file = Env("SSL_CERT_FILE");
  std::string ca_dir = Env("SSL_CERT_DIR");
  std::once_flag load_once;
  const CurlApi* api = nullptr;  // set once libcurl is loaded
  std::string load_error;
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
  std::mutex pool_mu;
  std::vector<CURL*> idle;
  std::atomic<long> opened{0};
  std::atomic<long> handshakes{0};

  static void Lock(CURL*, curl_lock_data d, curl_lock_access, void* p) {
    static_cast<Impl*>(p)->locks[d].lock();
  }
  static void Unlock(CURL*, curl_lock_data d, void* p) { static_cast<Impl*>(p)->locks[d].unlock(); }

  CURL* Take() {
    {
      std::lock_guard<std::mutex> l(pool_mu);
      if (!idle.empty()) {
        CURL* h = idle.back();
        idle.pop_back();
        api->easy_reset(h);
        return h;
      }
    }
    return api->easy_init();
  }
  void Give(CURL* h) {
    std::lock_guard<std::mutex> l(pool_mu);
    idle.push_back(h);
  }

  // Loads libcurl and makes the connection cache on the first call; the error when
  // libcurl is unavailable (then and on every later call).
  Error Ready() {
    std::call_once(load_once, [this] {
      const CurlApi* a = LoadCurl(&load_error);
      if (a == nullptr) return;
      share = a->share_init();
      if (share != nullptr) {
        a->share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::Lock);
        a->share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::Unlock);
        a->share_setopt(share, CURLSHOPT_USERDATA, this);
        a->share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        a->share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        a->share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
      }
      api = a;
    });
    return api == nullptr ? Error(load_error) : Error();
  }
};

CurlTransport::CurlTransport(CurlTransportOptions opts) : impl_(std::make_unique<Impl>()) {
  impl_->opts = opts;
}

CurlTransport::~CurlTransport() {
  const CurlApi* api = impl_->api;
  if (api == nullptr) return;  // libcurl never loaded: nothing was made
  for (CURL* h : impl_->idle) api->easy_cleanup(h);
  if (impl_->share != nullptr) api->share_cleanup(impl_->share);
}

CurlTransportStats CurlTransport::Stats() const {
  return {impl_->opened.load(), impl_->handshakes.load()};
}

Result<std::shared_ptr<HttpResponse>> CurlTransport::RoundTrip(const HttpRequest& req) {
  for (const auto& [k, v] : req.headers.fields()) {
    if (HasCrLf(k) || HasCrLf(v) || k.empty() || k.find(':') != std::string::npos) {
      return {nullptr, Error("net/http: invalid header field for \"" + k + "\"")};
    }
  }
  if (HasCrLf(req.method) || req.method.find(' ') != std::string::npos || req.method.empty()) {
    return {nullptr, Error("net/http: invalid method \"" + req.method + "\"")};
  }
  if (Error e = impl_->Ready()) return {nullptr, e};
  const CurlApi& api = *impl_->api;
  Result<Url> url = Url::Parse(req.url);
  if (url.err) return {nullptr, url.err};
  std::string scheme = url.value.Scheme();
  if (scheme != "http" && scheme != "https") {
    return {nullptr, Error("unsupported protocol scheme \"" + scheme + "\"")};
  }

  CURL* h = impl_->Take();
  if (h == nullptr) return {nullptr, Error("cannot create an HTTP transfer")};
  const CurlTransportOptions& o = impl_->opts;
  auto resp = std::make_shared<HttpResponse>();
  Transfer t;
  t.api = &api;
  t.h = h;
  t.resp = resp.get();
  t.https = scheme == "https";
  t.tls_limit_us = static_cast<curl_off_t>(o.tls_handshake_timeout.count()) * 1000;
  t.body_limit = o.max_response_body;
  t.ctx = req.ctx;
  if (t.ctx != nullptr) {
    if (Error e = t.ctx->Err()) {
      impl_->Give(h);
      return {nullptr, e};
    }
  }
  char errbuf[CURL_ERROR_SIZE] = {0};

  api.easy_setopt(h, CURLOPT_URL, req.url.c_str());
  api.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  api.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  if (impl_->share != nullptr) api.easy_setopt(h, CURLOPT_SHARE, impl_->share);
  api.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
  api.easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  api.easy_setopt(h, CURLOPT_TCP_KEEPIDLE, static_cast<long>(o.tcp_keepalive.count()));
  api.easy_setopt(h, CURLOPT_TCP_KEEPINTVL, static_cast<long>(o.tcp_keepalive.count()));
  api.easy_setopt(h, CURLOPT_MAXAGE_CONN, static_cast<long>(o.idle_connection_timeout.count()));
  api.easy_setopt(h, CURLOPT_MAXCONNECTS, o.max_idle_connections);
  api.easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS,
                  static_cast<long>(o.expect_continue_timeout.count()));
  if (std::optional<std::string> proxy = ProxyOverride(scheme, url.value.Host())) {
    api.easy_setopt(h, CURLOPT_PROXY, proxy->c_str());  // curl copies the text
  }
  if (!impl_->ca_file.empty()) api.easy_setopt(h, CURLOPT_CAINFO, impl_->ca_file.c_str());
  if (!impl_->ca_dir.empty()) api.easy_setopt(h, CURLOPT_CAPATH, impl_->ca_dir.c_str());
  api.easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  api.easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  // An announced length beyond the limit fails before any of the body is read.
  api.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.max_response_body));
  api.easy_setopt(h, CURLOPT_WRITEDATA, &t);
  api.easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  api.easy_setopt(h, CURLOPT_HEADERDATA, &t);
  api.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  api.easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  if (t.https) {
    api.easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &OnTlsContext);
    api.easy_setopt(h, CURLOPT_SSL_CTX_DATA, &t);
  }

  // The method and body: a body goes out when there is one, and always (possibly
  // empty, with Content-Length: 0) for POST, PUT and PATCH.
  const std::string& m = req.method;
  bool send_body = !req.body.empty() || m == "POST" || m == "PUT" || m == "PATCH";
  if (m == "HEAD") {
    api.easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (send_body) {
    api.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    api.easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
    if (m != "POST") api.easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
  } else {
    api.easy_setopt(h, CURLOPT_HTTPGET, 1L);
    if (m != "GET") api.easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
  }

  // Exactly the request's headers: curl's own Accept, Expect and form Content-Type are
  // suppressed unless the request carries them.
  curl_slist* hl = nullptr;
  for (const auto& [k, v] : req.headers.fields()) {
    std::string line = v.empty() ? k + ";" : k + ": " + v;
    hl = api.slist_append(hl, line.c_str());
  }
  if (req.headers.Values("Accept").empty()) hl = api.slist_append(hl, "Accept:");
  if (req.headers.Values("Expect").empty()) hl = api.slist_append(hl, "Expect:");
  if (send_body && req.headers.Values("Content-Type").empty()) {
    hl = api.slist_append(hl, "Content-Type:");
  }
  api.easy_setopt(h, CURLOPT_HTTPHEADER, hl);

  CURLcode rc = api.easy_perform(h);
  long connects = 0, os_errno = 0;
  api.easy_getinfo(h, CURLINFO_NUM_CONNECTS, &connects);
  api.easy_getinfo(h, CURLINFO_OS_ERRNO, &os_errno);
  impl_->opened += connects;
  impl_->handshakes += t.handshakes;
  api.easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  api.slist_free_all(hl);
  api.easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  impl_->Give(h);

  // A body cut short after the status line: the service did answer, so the answer is kept
  // for the caller to judge (a 2xx still means that the request took effect).
  if (rc == CURLE_PARTIAL_FILE && resp->status_code != 0 && !t.cancelled && !t.too_large) {
    resp->body_cut = true;
    rc = CURLE_OK;
  }
  if (rc != CURLE_OK) {
    if (t.tls_timed_out) return {nullptr, Error("TLS handshake timeout")};
    if (t.cancelled) return {nullptr, t.ctx->Err()};
    if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
      return {nullptr, Error("the response body is larger than the limit of " +
                             std::to_string(o.max_response_body) + " bytes")};
    }
    std::string text = errbuf[0] != '\0' ? errbuf : api.easy_strerror(rc);
    base::ErrorKind kind = FaultKind(rc, os_errno, text);
    return {nullptr, Error::OfKind(kind, std::move(text))};
  }
  resp->request = std::make_shared<HttpRequest>(req);
  return {resp, {}};
}

RoundTripperPtr DefaultTransport() {
  // Made once and never destroyed, so that no request races the exit of the process.
  static auto* t = new RoundTripperPtr(std::make_shared<CurlTransport>());
  return *t;
}

}  // namespace http
