// Launching the plugin as the host does and connecting to it over mutual TLS.
#include "tests/e2e/query_session.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "plugin/serve/serve_handshake.h"
#include "plugin/serve/tls_credentials.h"
#include "proto/grpc_controller.grpc.pb.h"

namespace query {
namespace {

// The host's limits: the handshake line within 60 s, the exit within 2 s of Shutdown.
constexpr std::chrono::seconds kHandshakeWait(60);
// Shutdown's error text spells out "2 s", so the two must change together.
constexpr std::chrono::seconds kExitWait(2);

}  // namespace

// Each early return destroys `s`, whose destructor cleans up whatever was set up by then, so no
// failure path needs cleanup of its own.
Result<std::unique_ptr<PluginSession>> PluginSession::Start(const std::string& binary) {
  std::unique_ptr<PluginSession> s(new PluginSession());
  // mkdtemp overwrites the X's in place, so this must be a writable array.
  char dir[] = "/tmp/ko-query-XXXXXX";
  if (!mkdtemp(dir)) return Error("cannot make a temporary directory for the plugin's socket");
  s->tmp_dir_ = dir;
  Result<plugin::Certificate> client = plugin::GenerateCertificate();
  if (!client.ok()) return Error("cannot make a client certificate: " + client.err.message());
  s->process_ = plugin::testing::Process::Launch(
      {binary}, {{plugin::kMagicCookieKey, plugin::kMagicCookieValue},
                 {"PLUGIN_PROTOCOL_VERSIONS", "5"},
                 {"PLUGIN_MIN_PORT", "0"},
                 {"PLUGIN_MAX_PORT", "0"},
                 {"PLUGIN_CLIENT_CERT", client.value.cert_pem},
                 {"TMPDIR", s->tmp_dir_}});
  if (!s->process_) return Error("cannot start " + binary);
  // The plugin's stderr goes into the error, since a plugin that fails before the handshake can
  // explain itself only there.
  const auto line = s->process_->ReadLine(kHandshakeWait);
  if (!line) return Error("the plugin wrote no handshake line:\n" + s->process_->Stderr());
  const auto f = plugin::testing::HandshakeFields(*line);
  // The size test comes first so that the indexing up to f[5] stays in range. f[3] is the socket
  // address and f[5] the server's certificate.
  if (f.size() < 6 || f[0] != "1" || f[1] != "5" || f[2] != "unix" || f[4] != "grpc")
    return Error("unexpected handshake line from the plugin: " + *line);
  auto server_pem = plugin::PemFromHandshakeField(f[5]);
  if (!server_pem.ok())
    return Error("the handshake line holds no server certificate: " + server_pem.err.message());
  s->channel_ = plugin::testing::Connect(
      f[3], plugin::MutualTlsChannelCredentials(client.value, server_pem.value));
  s->provider_ = tfplugin5::Provider::NewStub(s->channel_);
  return s;
}

PluginSession::~PluginSession() {
  // The process has to end before its directory is removed; left to member destruction, it would
  // outlive this body.
  process_.reset();  // kills the process if it still runs
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!tmp_dir_.empty()) std::filesystem::remove_all(tmp_dir_, ec);
}

Error PluginSession::Shutdown() {
  grpc::ClientContext ctx;
  plugin::testing::SetDeadline(ctx);
  ::plugin::Empty req, resp;
  // The host ignores the answer; the exit is what counts.
  (void)::plugin::GRPCController::NewStub(channel_)->Shutdown(&ctx, req, &resp);
  // An empty result means that the process was still running when the wait ended; a plugin that
  // exits in time must also report status 0.
  const auto status = process_->ExitStatus(kExitWait);
  if (!status) return Error("the plugin failed to exit gracefully within 2 s of Shutdown");
  if (*status != 0) return Error("the plugin exited with status " + std::to_string(*status));
  return {};
}

}  // namespace query
