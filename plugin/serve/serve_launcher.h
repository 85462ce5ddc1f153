#pragma once
// The launcher's controller, broker and stdio services, served on one thread of
// their own through a completion queue (gRPC's asynchronous API, which starts no
// poller threads of its own). A stream that only stays open holds no thread, so
// open streams never take the request threads from the provider's calls, and
// Shutdown is answered even while every request thread is busy.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <grpcpp/alarm.h>
#include <grpcpp/grpcpp.h>

#include "base/error.h"
#include "proto/grpc_broker.grpc.pb.h"
#include "proto/grpc_controller.grpc.pb.h"
#include "proto/grpc_stdio.grpc.pb.h"

namespace plugin {

// Stdio and broker streams held open at once; more are refused with RESOURCE_EXHAUSTED.
inline constexpr size_t kMaxOpenStreams = 1024;

class LauncherServices {
 public:
  // on_shutdown runs once the answer to GRPCController/Shutdown has gone out.
  LauncherServices(std::function<void()> on_shutdown, size_t max_streams);
  ~LauncherServices();
  LauncherServices(const LauncherServices&) = delete;
  LauncherServices& operator=(const LauncherServices&) = delete;

  // Registers the services and their completion queue; call before BuildAndStart.
  void Register(grpc::ServerBuilder* builder);
  // Asks for the first calls and starts the thread; call after BuildAndStart.
  base::Error Start();
  // Ends every held stream (status OK); streams opened later end at once. Any thread.
  void EndStreams();
  // Shuts the queue down, lets the thread drain it and joins it; call after the server's Shutdown.
  void Stop();
  // The streams held open now.
  size_t open_streams() const { return open_count_.load(); }

  class Call;
  enum class Kind : int;
  enum class Event : int;

 private:
  void Run();
  void Request(Kind kind);
  void Handle(Call* call, Event event, bool ok);
  void End(Call* call, const grpc::Status& status);
  void Release(Call* call);

  std::function<void()> on_shutdown_;
  const size_t max_streams_;
  ::plugin::GRPCController::AsyncService controller_;
  ::plugin::GRPCBroker::AsyncService broker_;
  ::plugin::GRPCStdio::AsyncService stdio_;
  std::unique_ptr<grpc::ServerCompletionQueue> cq_;
  std::thread thread_;

  // Only on the queue's thread (or before it starts).
  std::set<Call*> held_;
  bool ending_ = false;

  std::atomic<size_t> open_count_{0};
  std::mutex mu_;  // guards the two flags below and the alarm
  bool started_ = false;
  bool end_requested_ = false;
  grpc::Alarm wake_;  // brings EndStreams onto the queue's thread
  bool stopped_ = false;
};

}  // namespace plugin
