// The health service.
#include "plugin/serve/serve_services.h"

#include <google/protobuf/wrappers.pb.h>
#include <grpcpp/impl/codegen/method_handler.h>
#include <grpcpp/impl/codegen/proto_utils.h>

namespace plugin {
namespace {

constexpr int kServing = 1;  // grpc.health.v1.HealthCheckResponse.SERVING

}  // namespace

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
