#pragma once
// The launcher's auxiliary services: controller (shutdown), broker, stdio and
// health. All are synchronous services: a callback service would make gRPC
// start its callback poller threads, which give up polling for 100 ms after
// every idle second and so stall the calls on the connection meanwhile.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "proto/grpc_broker.grpc.pb.h"
#include "proto/grpc_controller.grpc.pb.h"
#include "proto/grpc_stdio.grpc.pb.h"

namespace plugin {

// The streams open at the moment, so that stopping need not wait for the host to close them.
class OpenStreams {
 public:
  // Holds the calling stream handler until EndAll or until the host cancels the
  // stream; returns true when the server ended it.
  bool HoldOpen(grpc::ServerContext* ctx);
  // Ends every held stream; streams opened later end at once.
  void EndAll();
  bool ending();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool ending_ = false;
};

// GRPCController: Shutdown asks the plugin to stop and replies; stopping lets the reply out.
class ControllerService final : public ::plugin::GRPCController::Service {
 public:
  explicit ControllerService(std::function<void()> on_shutdown)
      : on_shutdown_(std::move(on_shutdown)) {}
  grpc::Status Shutdown(grpc::ServerContext* ctx, const ::plugin::Empty* req,
                        ::plugin::Empty* resp) override;

 private:
  std::function<void()> on_shutdown_;
};

// GRPCBroker: accepts the stream and holds it open; what the host sends is dropped.
class BrokerService final : public ::plugin::GRPCBroker::Service {
 public:
  explicit BrokerService(OpenStreams* streams) : streams_(streams) {}
  grpc::Status StartStream(
      grpc::ServerContext* ctx,
      grpc::ServerReaderWriter<::plugin::ConnInfo, ::plugin::ConnInfo>* stream) override;

 private:
  OpenStreams* streams_;
};

// GRPCStdio: holds the stream open and sends nothing until it is cancelled or the server stops.
class StdioService final : public ::plugin::GRPCStdio::Service {
 public:
  explicit StdioService(OpenStreams* streams) : streams_(streams) {}
  grpc::Status StreamStdio(grpc::ServerContext* ctx, const google::protobuf::Empty* req,
                           grpc::ServerWriter<::plugin::StdioData>* writer) override;

 private:
  OpenStreams* streams_;
};

// grpc.health.v1.Health/Check: SERVING for "" and "plugin", NOT_FOUND for other names.
// Watch is not offered (the host only calls Check).
class HealthService final : public grpc::Service {
 public:
  HealthService();
};

}  // namespace plugin
