#pragma once
// The gRPC server of the plugin: the provider service beside the launcher's
// services and health, on a Unix domain socket.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <grpcpp/grpcpp.h>

#include "base/error.h"
#include "plugin/serve/serve_launcher.h"
#include "plugin/serve/serve_services.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

// What the server serves, and where.
struct ServerConfig {
  std::string socket_path;                         // a path that does not exist yet
  std::shared_ptr<grpc::ServerCredentials> creds;  // mutual TLS or plaintext
  grpc::Service* provider_service = nullptr;       // the host's provider service; not owned
  std::function<void()> on_shutdown;               // run once GRPCController/Shutdown is answered
  size_t max_open_streams = kMaxOpenStreams;       // stdio and broker streams held at once
};

// A started server; stopping ends open streams, stops the server and removes the socket.
class PluginServer {
 public:
  // Registers the services, binds the socket and starts serving.
  static Result<std::unique_ptr<PluginServer>> Start(ServerConfig config);
  ~PluginServer();

  // Stops serving: streams end at once, calls under way get up to `grace`.
  void Stop(std::chrono::milliseconds grace);
  // The stdio and broker streams held open now.
  size_t open_streams() const { return launcher_.open_streams(); }

 private:
  explicit PluginServer(ServerConfig config);

  ServerConfig config_;
  LauncherServices launcher_;  // its queue outlives the server
  HealthService health_;
  std::unique_ptr<grpc::Server> server_;
  bool stopped_ = false;
};

// Plaintext credentials, for a host that did not ask for TLS.
std::shared_ptr<grpc::ServerCredentials> PlaintextCredentials();

}  // namespace plugin
