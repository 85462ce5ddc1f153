#pragma once
// The launcher's auxiliary services: controller (shutdown), broker and stdio.

#include <functional>
#include <mutex>
#include <set>

#include "proto/grpc_broker.grpc.pb.h"
#include "proto/grpc_controller.grpc.pb.h"
#include "proto/grpc_stdio.grpc.pb.h"

namespace plugin {

// An open stream that the server ends itself when it stops.
class OpenStream {
 public:
  virtual ~OpenStream() = default;
  // Finishes the stream with status OK, once.
  virtual void End() = 0;

 private:
  friend class OpenStreams;
  int holds_ = 0;      // EndAll calls under way; guarded by OpenStreams
  bool done_ = false;  // gRPC is done with it; deleted when no hold remains
};

// The streams open at the moment, so that stopping need not wait for the host to close them.
class OpenStreams {
 public:
  void Add(OpenStream* s);
  // Called when gRPC is done with the stream; deletes it (now or after EndAll).
  void Done(OpenStream* s);
  // Ends every open stream; streams opened later are ended at once.
  void EndAll();
  bool ending();

 private:
  std::mutex mu_;
  std::set<OpenStream*> streams_;
  bool ending_ = false;
};

// GRPCController: Shutdown replies, and once the reply is out calls `on_shutdown`.
class ControllerService final : public ::plugin::GRPCController::CallbackService {
 public:
  explicit ControllerService(std::function<void()> on_shutdown)
      : on_shutdown_(std::move(on_shutdown)) {}
  grpc::ServerUnaryReactor* Shutdown(grpc::CallbackServerContext* ctx, const ::plugin::Empty* req,
                                     ::plugin::Empty* resp) override;

 private:
  std::function<void()> on_shutdown_;
};

// GRPCBroker: accepts the stream and reads until the host closes it.
class BrokerService final : public ::plugin::GRPCBroker::CallbackService {
 public:
  explicit BrokerService(OpenStreams* streams) : streams_(streams) {}
  grpc::ServerBidiReactor<::plugin::ConnInfo, ::plugin::ConnInfo>* StartStream(
      grpc::CallbackServerContext* ctx) override;

 private:
  OpenStreams* streams_;
};

// GRPCStdio: holds the stream open and sends nothing until it is cancelled or the server stops.
class StdioService final : public ::plugin::GRPCStdio::CallbackService {
 public:
  explicit StdioService(OpenStreams* streams) : streams_(streams) {}
  grpc::ServerWriteReactor<::plugin::StdioData>* StreamStdio(
      grpc::CallbackServerContext* ctx, const google::protobuf::Empty* req) override;

 private:
  OpenStreams* streams_;
};

}  // namespace plugin
