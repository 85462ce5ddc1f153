// The launcher's auxiliary services.
#include "plugin/serve/serve_services.h"

#include <google/protobuf/wrappers.pb.h>
#include <grpcpp/impl/codegen/method_handler.h>

#include <chrono>

namespace plugin {
namespace {

// How often a held stream looks whether the host cancelled it: gRPC tells a
// synchronous handler nothing, and a stream cancelled early only keeps its thread.
constexpr std::chrono::seconds kCancelCheck(1);

constexpr int kServing = 1;  // grpc.health.v1.HealthCheckResponse.SERVING

}  // namespace

bool OpenStreams::HoldOpen(grpc::ServerContext* ctx) {
  std::unique_lock<std::mutex> g(mu_);
  while (!ending_) {
    if (ctx->IsCancelled()) return false;
    cv_.wait_for(g, kCancelCheck);
  }
  return true;
}

void OpenStreams::EndAll() {
  std::lock_guard<std::mutex> g(mu_);
  ending_ = true;
  cv_.notify_all();
}

bool OpenStreams::ending() {
  std::lock_guard<std::mutex> g(mu_);
  return ending_;
}

grpc::Status ControllerService::Shutdown(grpc::ServerContext*, const ::plugin::Empty*,
                                         ::plugin::Empty*) {
  // Stopping gives calls under way a grace period, which lets this reply out.
  if (on_shutdown_) on_shutdown_();
  return grpc::Status::OK;
}

grpc::Status BrokerService::StartStream(
    grpc::ServerContext* ctx, grpc::ServerReaderWriter<::plugin::ConnInfo, ::plugin::ConnInfo>*) {
  // The broker is never used: messages the host sends stay unread.
  return streams_->HoldOpen(ctx) ? grpc::Status::OK : grpc::Status::CANCELLED;
}

grpc::Status StdioService::StreamStdio(grpc::ServerContext* ctx, const google::protobuf::Empty*,
                                       grpc::ServerWriter<::plugin::StdioData>*) {
  return streams_->HoldOpen(ctx) ? grpc::Status::OK : grpc::Status::CANCELLED;
}

HealthService::HealthService() {
  // The health messages have the wire form of StringValue (field 1: the
  // service name) and Int32Value (field 1: the status enum).
  using Request = google::protobuf::StringValue;
  using Response = google::protobuf::Int32Value;
  AddMethod(new grpc::internal::RpcServiceMethod(
      "/grpc.health.v1.Health/Check", grpc::internal::RpcMethod::NORMAL_RPC,
      new grpc::internal::RpcMethodHandler<HealthService, Request, Response,
                                           grpc::protobuf::MessageLite,
                                           grpc::protobuf::MessageLite>(
          [](HealthService*, grpc::ServerContext*, const Request* req, Response* resp) {
            if (!req->value().empty() && req->value() != "plugin") {
              return grpc::Status(grpc::StatusCode::NOT_FOUND, "unknown service");
            }
            resp->set_value(kServing);
            return grpc::Status::OK;
          },
          this)));
}

}  // namespace plugin
