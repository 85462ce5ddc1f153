// The plugin's gRPC server.
#include "plugin/serve/serve_server.h"

#include <unistd.h>

#include <limits>

#include <grpc/grpc.h>

namespace plugin {
namespace {

// Threads for the calls of the synchronous services (the provider's and health);
// the host makes 10 provider calls at a time by default.
constexpr int kMaxThreads = 256;

// Keeps gRPC initialised until the process ends. Its teardown, run when the last
// gRPC object goes, waits for connections that the host has not closed yet; with
// this reference held, a stopped server can be destroyed (joining its threads)
// without starting that teardown.
void KeepGrpcUntilExit() {
  static const bool kept = [] {
    grpc_init();
    return true;
  }();
  (void)kept;
}

}  // namespace

PluginServer::PluginServer(ServerConfig config)
    : config_(std::move(config)),
      launcher_(
          [this] {
            if (config_.on_shutdown) config_.on_shutdown();
          },
          config_.max_open_streams) {}

Result<std::unique_ptr<PluginServer>> PluginServer::Start(ServerConfig config) {
  KeepGrpcUntilExit();
  std::unique_ptr<PluginServer> s(new PluginServer(std::move(config)));
  grpc::ServerBuilder builder;
  builder.AddListeningPort("unix:" + s->config_.socket_path, s->config_.creds);
  if (s->config_.provider_service) builder.RegisterService(s->config_.provider_service);
  s->launcher_.Register(&builder);
  builder.RegisterService(&s->health_);
  builder.SetMaxReceiveMessageSize(std::numeric_limits<int>::max());
  builder.SetMaxSendMessageSize(std::numeric_limits<int>::max());
  grpc::ResourceQuota quota("plugin");
  quota.SetMaxThreads(kMaxThreads);
  builder.SetResourceQuota(quota);
  s->server_ = builder.BuildAndStart();
  if (!s->server_) {
    return {nullptr, Error("cannot serve on the socket " + s->config_.socket_path)};
  }
  if (Error e = s->launcher_.Start()) return {nullptr, e};
  return {std::move(s), Error()};
}

PluginServer::~PluginServer() {
  // The server is destroyed stopped: its request threads are joined here.
  Stop(std::chrono::milliseconds(0));
}

void PluginServer::Stop(std::chrono::milliseconds grace) {
  if (stopped_) return;
  stopped_ = true;
  launcher_.EndStreams();
  if (server_) {
    server_->Shutdown(std::chrono::system_clock::now() + grace);
    server_->Wait();
  }
  launcher_.Stop();
  unlink(config_.socket_path.c_str());
}

std::shared_ptr<grpc::ServerCredentials> PlaintextCredentials() {
  return grpc::InsecureServerCredentials();
}

}  // namespace plugin
