// The process entry of the plugin: cookie, version, TLS, socket, server,
// handshake line, then serving until the host shuts the plugin down.
#include "plugin/serve/serve.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "plugin/grpc_provider.h"
#include "plugin/serve/serve_handshake.h"
#include "plugin/serve/serve_lifetime.h"
#include "plugin/serve/serve_server.h"
#include "plugin/serve/serve_signals.h"
#include "plugin/serve/serve_socket.h"
#include "plugin/serve/tls_cert.h"
#include "plugin/serve/tls_credentials.h"

namespace plugin {
namespace {

// Debug mode: no cookie, plaintext, and a line for TF_REATTACH_PROVIDERS on stderr.
constexpr const char* kDebugEnv = "KO_PLUGIN_DEBUG";
constexpr const char* kReattachAddress = "example.com/korvane/korvaneombrix";
// Time that calls under way get to finish once the host asked to shut down;
// the server also waits this long at most for the host to close its connection.
constexpr std::chrono::milliseconds kStopGrace(100);
// The host kills the plugin 2 s after Shutdown; a stop still not done by this
// time (a call that does not end) ends the process anyway.
constexpr std::chrono::milliseconds kExitDeadline(1000);

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

int Fail(const std::string& message) {
  base::Log("ERROR", message);
  return 1;
}

void PrintReattach(const std::string& path) {
  nlohmann::json attach = {{kReattachAddress,
                            {{"Protocol", "grpc"},
                             {"ProtocolVersion", kProviderProtocolVersion},
                             {"Pid", getpid()},
                             {"Test", true},
                             {"Addr", {{"Network", "unix"}, {"String", path}}}}}};
  base::Log("INFO", "plugin serving in debug mode; to attach, set in the host's environment:");
  base::LogLine("TF_REATTACH_PROVIDERS='" + attach.dump() + "'");
}

}  // namespace

int Serve(const ServeOpts& opts) {
  const pid_t parent = getppid();
  const bool debug = Env(kDebugEnv) == "1";
  if (!debug && Env(kMagicCookieKey) != kMagicCookieValue) {
    std::fputs(kNotAPluginMessage, stderr);
    return 1;
  }
  if (!opts.provider_func) return Fail("no provider given to serve");
  if (!opts.name_and_version.empty()) base::Log("INFO", opts.name_and_version);

  // Before any other thread exists, so that every thread inherits the mask.
  BlockServeSignals();
  if (!debug && !TieToParent(parent, SIGTERM)) return Fail("the host process is gone");

  const VersionChoice version = NegotiateProtocolVersion(Env("PLUGIN_PROTOCOL_VERSIONS"));
  for (const std::string& w : version.warnings) base::Log("WARN", w);

  std::shared_ptr<grpc::ServerCredentials> creds;
  std::string cert_field;
  const std::string client_pem = debug ? "" : Env("PLUGIN_CLIENT_CERT");
  if (client_pem.empty()) {
    creds = PlaintextCredentials();
  } else {
    if (Error e = CheckCertificatePem(client_pem)) return Fail(e.message());
    Result<Certificate> cert = GenerateCertificate();
    if (!cert.ok()) return Fail("cannot make the server certificate: " + cert.err.message());
    creds = MutualTlsServerCredentials(cert.value, client_pem);
    cert_field = cert.value.der_base64;
  }

  Result<std::string> path = NewSocketPath();
  if (!path.ok()) return Fail(path.err.message());

  std::shared_ptr<Provider> provider = opts.provider_func();
  if (!provider) return Fail("the provider function gave no provider");
  GrpcProviderServer provider_service(provider);

  StopRequest stop;
  Result<std::unique_ptr<PluginServer>> server = PluginServer::Start(
      {path.value, creds, &provider_service, [&stop] { stop.Trigger("shutdown requested"); }});
  if (!server.ok()) return Fail(server.err.message());
  if (Error e = ApplySocketGroup(path.value)) return Fail(e.message());

  SignalWatcher signals(
      [&stop, debug](int count) {
        if (debug) return stop.Trigger("interrupted");
        base::Log("INFO",
                  "plugin received interrupt signal, ignoring: count=" + std::to_string(count));
      },
      [&stop] { stop.Trigger("terminated"); });
  if (Error e = signals.Start()) return Fail(e.message());

  const std::string line = HandshakeLine(version.version, path.value, cert_field);
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "Error preparing plugin: %s\n", std::strerror(errno));
    return 1;
  }
  // Nothing else may reach the host on stdout: later stray output goes to the log.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  if (debug) PrintReattach(path.value);

  const std::string reason = stop.Wait();
  base::Log("DEBUG", "plugin stopping: " + reason);
  const ExitDeadline deadline(kExitDeadline, [&path] {
    base::Log("WARN", "plugin stop took too long: exiting with calls still under way");
    unlink(path.value.c_str());
  });
  // Operations under way end with the interruption, so that the server's stop need not wait.
  provider_service.InterruptOperations();
  server.value->Stop(kStopGrace);
  return 0;
}

}  // namespace plugin
