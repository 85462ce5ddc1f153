#pragma once
// The plugin launched as a host launches it (magic cookie, protocol 5, a client certificate for
// mutual TLS), and its provider service over the socket its handshake line names.

#include <memory>
#include <string>

#include "base/error.h"
#include "plugin/serve/tls_cert.h"
#include "proto/tfplugin5.grpc.pb.h"
#include "tests/plugin/serve/serve_test_process.h"

namespace query {

using base::Error;
using base::Result;

class PluginSession {
 public:
  // Starts `binary`, reads its handshake line and connects with the client certificate.
  static Result<std::unique_ptr<PluginSession>> Start(const std::string& binary);
  // Kills the plugin if it still runs and removes its temporary directory.
  ~PluginSession();

  tfplugin5::Provider::Stub& provider() { return *provider_; }
  // Everything the plugin wrote to stderr so far.
  std::string Log() { return process_->Stderr(); }
  // Asks the plugin to shut down as the host does; an error when it is still running 2 s later.
  Error Shutdown();

 private:
  PluginSession() = default;

  std::string tmp_dir_;
  std::unique_ptr<plugin::testing::Process> process_;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<tfplugin5::Provider::Stub> provider_;
};

}  // namespace query
