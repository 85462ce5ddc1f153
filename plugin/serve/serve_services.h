#pragma once
// The health service beside the provider service. The plugin's services are
// synchronous, or on a completion queue (serve_launcher.h), never callback
// services: a callback service would make gRPC start its callback poller
// threads, which give up polling for 100 ms after every idle second and so
// stall the calls on the connection meanwhile.

#include <grpcpp/impl/codegen/service_type.h>

namespace plugin {

// grpc.health.v1.Health/Check: SERVING for "" and "plugin", NOT_FOUND for other names.
// Watch is not offered (the host only calls Check).
class HealthService final : public grpc::Service {
 public:
  HealthService();
};

}  // namespace plugin
