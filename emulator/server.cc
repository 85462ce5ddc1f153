#include "emulator/server.h"

#include <httplib.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "emulator/api.h"
#include "emulator/control.h"
#include "emulator/digest.h"
#include "emulator/faults.h"
#include "emulator/journal.h"
#include "emulator/socket_fault.h"
#include "emulator/store.h"
#include "emulator/tls_cert.h"

namespace ko::emulator {
namespace {

constexpr const char* kBasePath = "/api/ombrix/v1.0/";
constexpr const char* kControlPath = "/__control/";

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// Splits the raw path into segments and percent-decodes each one on its own, so that an
// escaped "/" stays inside its segment.
std::vector<std::string> DecodeSegments(const std::string& raw) {
  std::vector<std::string> out;
  size_t start = 0;
  // "groups/a%2Fb" gives "groups" and "a/b". A trailing slash adds an empty last segment, and an
  // empty path gives a single empty one.
  while (true) {
    size_t slash = raw.find('/', start);
    // For the last segment slash is npos, and substr clamps the huge length to the end of the
    // string.
    out.push_back(httplib::detail::decode_url(raw.substr(start, slash - start), false));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

}  // namespace

struct Emulator::Impl {
  Options opts;
  Store store;
  Router router;
  std::unique_ptr<DigestAuth> auth;
  FaultTable faults;
  ko::emulator::Journal journal;
  SelfSignedCert cert;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::string root;
  int port = 0;
  std::mutex stop_mu;
  std::condition_variable stop_cv;
  bool stopping = false;
  bool running = false;
  std::atomic<long long> latency_ms{0};

  void Log(const std::string& line) {
    if (opts.log) opts.log(line);
  }

  ControlContext Context() { return ControlContext{store, faults, journal, *auth, latency_ms}; }

  // Waits for the delay unless the emulator stops first.
  void Sleep(Millis delay) {
    // wait_for releases the lock while it waits, so many requests can sleep at once and Stop can
    // still set the flag. The predicate also covers a stop that came before the wait.
    std::unique_lock<std::mutex> lock(stop_mu);
    stop_cv.wait_for(lock, delay, [&] { return stopping; });
  }

  // Carries out a fault; true when it answered (or killed) the request.
  bool ApplyFault(const Fault& f, const httplib::Request& req, httplib::Response& res,
                  json* entry) {
    (*entry)["fault"] = f.id;
    // The delay comes before every action, so a respond fault with delayMs 200 answers after 200
    // ms.
    if (f.delay.count() > 0) Sleep(f.delay);
    // These two let the request continue to its real answer; the caller shortens it for "cut".
    if (f.action == "delay" || f.action == "cut") return false;
    if (f.action == "close" || f.action == "reset") {
      if (!DropConnection(req.remote_addr, req.remote_port, req.local_port, f.action == "reset")) {
        Log("[WARN] fault " + std::to_string(f.id) + ": connection not found");
      }
      // The handler still has to return a response after the socket was dropped. The journal
      // records status 0 to show that the client got no answer.
      res.status = 500;
      res.set_header("Connection", "close");
      (*entry)["status"] = 0;
      return true;
    }
    res.status = f.status;
    for (const auto& [k, v] : f.headers) res.set_header(k, v);
    if (!f.body.empty() || !f.content_type.empty()) res.set_content(f.body, f.content_type);
    (*entry)["status"] = f.status;
    return true;
  }

  // Serves the answer cut short: Content-Length promises the whole body (at least one byte),
  // only its first `cut_at` bytes (default half) are sent, then the connection is closed.
  static void CutAnswer(httplib::Response& res, std::string body, std::string type, int cut_at) {
    if (body.empty()) body = " ";
    if (type.empty()) type = "application/json";
    // By default a 5-byte body sends 2 bytes. A cut_at of 10 is lowered to 4, so at least one
    // promised byte is missing in every case.
    const size_t keep =
        cut_at < 0 ? body.size() / 2 : std::min(static_cast<size_t>(cut_at), body.size() - 1);
    // The provider runs after this function has returned, so the lambda must share ownership of
    // the body.
    auto shared = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(shared->size(), type,
                             [shared, keep](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset < keep)
                                 sink.write(shared->data() + offset, keep - offset);
                               return false;  // ends the answer early: the server drops it
                             });
  }

  json JournalEntry(const httplib::Request& req, const std::string& path,
                    const std::string& query) {
    json headers = json::object();
    for (const auto& [k, v] : req.headers) {
      if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") {
        continue;
      }
      std::string value =
          strcasecmp(k.c_str(), "Authorization") == 0 ? std::string("[redacted]") : v;
      if (headers.contains(k)) {
        headers[k] = headers[k].get<std::string>() + ", " + value;
      } else {
        headers[k] = value;
      }
    }
    return {{"method", req.method},   {"path", path},
            {"query", query},         {"headers", headers},
            {"body", req.body},       {"time", Timestamp()},
            {"authenticated", false}, {"clientPort", req.remote_port}};
  }

  void HandleApi(const httplib::Request& req, httplib::Response& res, const std::string& path,
                 const std::string& query) {
    json entry = JournalEntry(req, path, query);
    std::string rel = path.substr(std::string(kBasePath).size());
    auto finish = [&](int status) {
      if (!entry.contains("status")) entry["status"] = status;
      Log("[INFO] " + req.method + " " + req.target + " -> " +
          std::to_string(entry["status"].get<int>()));
      journal.Add(std::move(entry));
    };
    std::optional<Fault> cut;  // a fault that cuts the real answer short
    if (auto f = faults.Take(req.method, rel, path, true)) {
      if (ApplyFault(*f, req, res, &entry)) return finish(res.status);
      if (f->action == "cut") cut = f;
    }
    std::string authorization = req.get_header_value("Authorization");
    DigestVerdict verdict = auth->Verify(
        req.method, req.target, httplib::detail::decode_url(req.target, false), authorization);
    entry["authenticated"] = verdict.ok;
    if (verdict.header_present) entry["digest"] = verdict.params;
    if (!verdict.ok) {
      res.set_header("WWW-Authenticate", auth->Challenge(verdict.stale));
      Reply r = ErrorReply(
          401, "USER_UNAUTHORIZED",
          verdict.header_present
              ? "Current user is not authorized to perform this action (" + verdict.detail + ")."
              : "You are not authorized for this resource.");
      res.status = 401;
      if (cut) {
        CutAnswer(res, r.body, r.content_type, cut->cut_at);
      } else {
        res.set_content(r.body, r.content_type);
      }
      return finish(401);
    }
    if (auto f = faults.Take(req.method, rel, path, false)) {
      if (ApplyFault(*f, req, res, &entry)) return finish(res.status);
      if (f->action == "cut") cut = f;
    }
    ApiRequest api;
    api.method = req.method;
    api.segs = DecodeSegments(rel);
    api.rel_path = rel;
    for (const auto& [k, v] : req.params) api.params.emplace(k, v);
    api.body = req.body;
    api.base_url = root + kBasePath;
    Reply reply;
    try {
      std::lock_guard<std::mutex> lock(store.mu);
      store.SettleAll();
      reply = router.Dispatch(store, api);
    } catch (const std::exception& e) {
      reply = ErrorReply(500, "UNEXPECTED_ERROR", std::string("Unexpected error: ") + e.what());
    }
    res.status = reply.status;
    if (cut) {
      CutAnswer(res, reply.body, reply.content_type, cut->cut_at);
    } else if (!reply.body.empty() || !reply.content_type.empty()) {
      res.set_content(reply.body, reply.content_type);
    }
    finish(reply.status);
  }

  void HandleControlHttp(const httplib::Request& req, httplib::Response& res,
                         const std::string& path) {
    ControlResult r;
    // Exceptions from a control call are reported as 400 with their message. Control calls need no
    // digest login and are neither journaled nor subject to faults.
    try {
      auto ctx = Context();
      r = HandleControl(ctx, req.method, path.substr(std::string(kControlPath).size()), req.body);
    } catch (const std::exception& e) {
      r = {400, {{"error", e.what()}}};
    }
    res.status = r.status;
    res.set_content(r.body.dump(), "application/json");
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    std::string path = req.target.substr(0, req.target.find('?'));
    std::string query = req.target.find('?') == std::string::npos
                            ? ""
                            : req.target.substr(req.target.find('?') + 1);
    if (opts.control_api && path.rfind(kControlPath, 0) == 0)
      return HandleControlHttp(req, res, path);
    // The distance to the service: every public answer waits first (control calls do not).
    if (long long ms = latency_ms.load(); ms > 0) Sleep(Millis(ms));
    if (path.rfind(kBasePath, 0) == 0) return HandleApi(req, res, path, query);
    Reply r = NotFound("RESOURCE_NOT_FOUND", "Cannot find resource " + path + ".");
    res.status = 404;
    res.set_content(r.body, r.content_type);
  }
};

Emulator::Emulator() : impl_(std::make_unique<Impl>()) {}

// Destroying a std::thread that is still joinable would terminate the process, so the server is
// stopped first.
Emulator::~Emulator() { Stop(); }

std::optional<std::string> Emulator::Start(const Options& options, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  Impl& m = *impl_;
  if (m.running) {
    *error = "emulator already running";
    return std::nullopt;
  }
  if (!options.allow_remote && !IsLoopback(options.host)) {
    *error = "refusing to listen on non-loopback address " + options.host;
    return std::nullopt;
  }
  m.opts = options;
  m.store.delays = options.delays;
  m.store.default_org_id = options.default_org_id;
  m.auth = std::make_unique<DigestAuth>(options.realm, options.public_key, options.private_key,
                                        options.nonces);
  m.latency_ms = options.latency.count();
  m.router = Router();
  AddProjectRoutes(m.router);
  AddWhitelistRoutes(m.router);
  AddClusterRoutes(m.router);
  AddDatabaseUserRoutes(m.router);
  AddNetworkRoutes(m.router);
  AddEncryptionRoutes(m.router);
  AddBackupRoutes(m.router);
  AddApiKeyRoutes(m.router);
  if (options.tls) {
    if (!MakeSelfSignedCert(&m.cert, error)) return std::nullopt;
    if (!options.tls_cert_out.empty()) {
      std::ofstream out(options.tls_cert_out, std::ios::binary | std::ios::trunc);
      out << m.cert.cert_pem;
      out.close();
      if (!out) {
        *error = "cannot write the certificate to " + options.tls_cert_out;
        return std::nullopt;
      }
    }
    m.server = std::make_unique<httplib::SSLServer>(m.cert.cert.get(), m.cert.key.get());
  } else {
    m.server = std::make_unique<httplib::Server>();
  }
  if (!m.server->is_valid()) {
    *error = "cannot set up the HTTP server";
    return std::nullopt;
  }
  m.server->new_task_queue = [] { return new httplib::ThreadPool(16); };
  m.server->set_tcp_nodelay(true);
  m.server->set_keep_alive_max_count(options.keep_alive ? 1000 : 1);
  auto handler = [&m](const httplib::Request& req, httplib::Response& res) { m.Handle(req, res); };
  m.server->Get(".*", handler);
  m.server->Post(".*", handler);
  m.server->Put(".*", handler);
  m.server->Patch(".*", handler);
  m.server->Delete(".*", handler);
  m.server->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Reply r = ErrorReply(500, "UNEXPECTED_ERROR", "Unexpected error.");
        res.status = 500;
        res.set_content(r.body, r.content_type);
      });
  std::string bind_host = options.host == "localhost" ? "127.0.0.1" : options.host;
  if (options.port == 0) {
    m.port = m.server->bind_to_any_port(bind_host);
    if (m.port <= 0) {
      *error = "cannot listen on " + options.host;
      return std::nullopt;
    }
  } else {
    if (!m.server->bind_to_port(bind_host, options.port)) {
      *error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
      return std::nullopt;
    }
    m.port = options.port;
  }
  std::string host =
      options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  m.root =
      std::string(options.tls ? "https" : "http") + "://" + host + ":" + std::to_string(m.port);
  {
    std::lock_guard<std::mutex> lock(m.stop_mu);
    m.stopping = false;
  }
  m.thread = std::thread([&m] { m.server->listen_after_bind(); });
  // A stop that reaches the server before its accept loop runs would be lost,
  // so Start returns only once the loop is up (it starts at once).
  for (int i = 0; i < 5000 && !m.server->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m.running = true;
  return m.root + kBasePath;
}

// Does nothing unless running, so repeated calls and the destructor are harmless. The flag is set
// and the sleepers woken before the join, which would otherwise wait out the longest pending
// delay.
void Emulator::Stop() {
  Impl& m = *impl_;
  if (!m.running) return;
  {
    std::lock_guard<std::mutex> lock(m.stop_mu);
    m.stopping = true;
  }
  m.stop_cv.notify_all();
  m.server->stop();
  if (m.thread.joinable()) m.thread.join();
  m.running = false;
}

// The host part is empty until Start has built root.
std::string Emulator::BaseUrl() const { return impl_->root + kBasePath; }
std::string Emulator::ControlUrl() const { return impl_->root + kControlPath; }
int Emulator::Port() const { return impl_->port; }
std::string Emulator::CertificatePem() const { return impl_->cert.cert_pem; }

// Runs a control call without HTTP, so it works even when control_api is false, and also after
// Stop because auth is kept.
Emulator::ControlAnswer Emulator::Control(const std::string& method, const std::string& path,
                                          const nlohmann::json& body) {
  if (!impl_->auth) return {503, {{"error", "emulator not started"}}};
  try {
    auto ctx = impl_->Context();
    // A null body is passed as empty text, as dump would turn it into the word "null".
    ControlResult r = HandleControl(ctx, method, path, body.is_null() ? "" : body.dump());
    return {r.status, r.body};
  } catch (const std::exception& e) {
    return {400, {{"error", e.what()}}};
  }
}

void Emulator::Reset() { Control("POST", "reset"); }
// Before Start the 503 answer has no "requests" key, and the result is a null value.
nlohmann::json Emulator::Journal() { return Control("GET", "journal").body["requests"]; }
void Emulator::ClearJournal() { Control("DELETE", "journal"); }

// Success is exactly status 201; for any other status the message is copied out if error is not
// null.
bool Emulator::AddFault(const nlohmann::json& fault, std::string* error) {
  auto a = Control("POST", "faults", fault);
  if (a.status != 201 && error) *error = a.body.value("error", "");
  return a.status == 201;
}

bool Emulator::ForceState(const nlohmann::json& spec, std::string* error) {
  auto a = Control("POST", "state", spec);
  if (a.status != 200 && error) *error = a.body.value("error", "");
  return a.status == 200;
}

void Emulator::SetDelays(const Delays& delays) {
  // Request handlers use the store under this same lock, so a change never lands in the middle of
  // a dispatch.
  std::lock_guard<std::mutex> lock(impl_->store.mu);
  impl_->store.delays = delays;
}

Delays Emulator::GetDelays() {
  std::lock_guard<std::mutex> lock(impl_->store.mu);
  return impl_->store.delays;
}

}  // namespace ko::emulator
