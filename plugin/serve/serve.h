#pragma once
// The process entry of the plugin: handshake, mutual TLS and the gRPC server.

#include <functional>
#include <memory>
#include <string>

#include "plugin/schema.h"

namespace plugin {

// What Serve needs: a factory for the provider definition.
struct ServeOpts {
  std::function<std::shared_ptr<Provider>()> provider_func;
  std::string name_and_version;  // logged at start once the host is known, e.g. "x v0.1.0"
};

// Checks the magic cookie, starts the gRPC server, writes the handshake line
// and serves until the host shuts the plugin down. Returns the exit status.
int Serve(const ServeOpts& opts);

}  // namespace plugin
