// The launcher's services on a completion queue of their own.
#include "plugin/serve/serve_launcher.h"

#include <google/protobuf/empty.pb.h>

#include <chrono>
#include <exception>
#include <string>
#include <vector>

namespace plugin {

enum class LauncherServices::Kind : int { kStdio, kBroker, kShutdown };
enum class LauncherServices::Event : int { kArrived, kDone, kRead, kFinished };

// One call of a launcher service, from the request for it to its end. Its tags
// point back at it; it is deleted once none of its operations is outstanding.
class LauncherServices::Call {
 public:
  struct Tag {
    Call* call;
    Event event;
  };

  explicit Call(Kind k) : kind(k) {
    for (int i = 0; i < kEvents; ++i) tags_[i] = {this, static_cast<Event>(i)};
  }
  virtual ~Call() = default;

  // Asks the service for the next call of this kind (event kArrived).
  virtual void Request(grpc::ServerCompletionQueue* cq) = 0;
  // Sends the status that ends the call (event kFinished).
  virtual void Finish(const grpc::Status& status) = 0;
  // Reads the next message (event kRead); only the broker reads.
  virtual void Read() {}

  void* tag(Event e) { return &tags_[static_cast<int>(e)]; }

  const Kind kind;
  grpc::ServerContext ctx;
  int pending = 0;         // operations whose tag has not come back yet
  bool finishing = false;  // Finish has been sent
  bool done = false;       // the call is over: its done tag came back
  bool held = false;       // counted among the open streams

 private:
  static constexpr int kEvents = 4;
  Tag tags_[kEvents];
};

namespace {

using Call = LauncherServices::Call;
using Event = LauncherServices::Event;
using Kind = LauncherServices::Kind;

// GRPCStdio/StreamStdio: held open, nothing is ever sent.
class StdioCall final : public Call {
 public:
  explicit StdioCall(::plugin::GRPCStdio::AsyncService* svc)
      : Call(Kind::kStdio), svc_(svc), writer_(&ctx) {}
  void Request(grpc::ServerCompletionQueue* cq) override {
    ctx.AsyncNotifyWhenDone(tag(Event::kDone));
    ++pending;
    svc_->RequestStreamStdio(&ctx, &req_, &writer_, cq, cq, tag(Event::kArrived));
  }
  void Finish(const grpc::Status& status) override {
    ++pending;
    writer_.Finish(status, tag(Event::kFinished));
  }

 private:
  ::plugin::GRPCStdio::AsyncService* svc_;
  google::protobuf::Empty req_;
  grpc::ServerAsyncWriter<::plugin::StdioData> writer_;
};

// GRPCBroker/StartStream: held open; what the host sends is read and dropped.
class BrokerCall final : public Call {
 public:
  explicit BrokerCall(::plugin::GRPCBroker::AsyncService* svc)
      : Call(Kind::kBroker), svc_(svc), stream_(&ctx) {}
  void Request(grpc::ServerCompletionQueue* cq) override {
    ctx.AsyncNotifyWhenDone(tag(Event::kDone));
    ++pending;
    svc_->RequestStartStream(&ctx, &stream_, cq, cq, tag(Event::kArrived));
  }
  void Finish(const grpc::Status& status) override {
    ++pending;
    stream_.Finish(status, tag(Event::kFinished));
  }
  void Read() override {
    ++pending;
    stream_.Read(&in_, tag(Event::kRead));
  }

 private:
  ::plugin::GRPCBroker::AsyncService* svc_;
  ::plugin::ConnInfo in_;
  grpc::ServerAsyncReaderWriter<::plugin::ConnInfo, ::plugin::ConnInfo> stream_;
};

// GRPCController/Shutdown: answered at once; the stop follows the answer.
class ShutdownCall final : public Call {
 public:
  explicit ShutdownCall(::plugin::GRPCController::AsyncService* svc)
      : Call(Kind::kShutdown), svc_(svc), responder_(&ctx) {}
  void Request(grpc::ServerCompletionQueue* cq) override {
    ++pending;
    svc_->RequestShutdown(&ctx, &req_, &responder_, cq, cq, tag(Event::kArrived));
  }
  void Finish(const grpc::Status& status) override {
    ++pending;
    responder_.Finish(resp_, status, tag(Event::kFinished));
  }

 private:
  ::plugin::GRPCController::AsyncService* svc_;
  ::plugin::Empty req_, resp_;
  grpc::ServerAsyncResponseWriter<::plugin::Empty> responder_;
};

}  // namespace

LauncherServices::LauncherServices(std::function<void()> on_shutdown, size_t max_streams)
    : on_shutdown_(std::move(on_shutdown)), max_streams_(max_streams) {}

LauncherServices::~LauncherServices() { Stop(); }

void LauncherServices::Register(grpc::ServerBuilder* builder) {
  builder->RegisterService(&controller_);
  builder->RegisterService(&broker_);
  builder->RegisterService(&stdio_);
  // Not a listening queue: the connection's reads stay with the request threads, as with
  // synchronous services only, and this thread only sees the launcher's own events.
  cq_ = builder->AddCompletionQueue(/*is_frequently_polled=*/false);
}

base::Error LauncherServices::Start() {
  Request(Kind::kStdio);
  Request(Kind::kBroker);
  Request(Kind::kShutdown);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::exception& e) {
    return base::Error(std::string("cannot start the launcher's services: ") + e.what());
  }
  std::lock_guard<std::mutex> g(mu_);
  started_ = true;
  return base::Error();
}

void LauncherServices::EndStreams() {
  std::lock_guard<std::mutex> g(mu_);
  if (!started_ || end_requested_ || stopped_) return;
  end_requested_ = true;
  wake_.Set(cq_.get(), std::chrono::system_clock::now(), &wake_);
}

void LauncherServices::Stop() {
  {
    // Under the lock: no operation starts on the queue once it is shut down.
    std::lock_guard<std::mutex> g(mu_);
    if (stopped_ || !cq_) return;
    stopped_ = true;
    cq_->Shutdown();
  }
  if (thread_.joinable()) {
    thread_.join();
  } else {
    Run();  // the thread never started: drain here
  }
}

void LauncherServices::Run() {
  void* tag = nullptr;
  bool ok = false;
  while (cq_->Next(&tag, &ok)) {
    std::lock_guard<std::mutex> g(mu_);
    if (tag == &wake_) {
      ending_ = true;
      const std::vector<Call*> held(held_.begin(), held_.end());
      for (Call* c : held) End(c, grpc::Status::OK);
      continue;
    }
    auto* t = static_cast<Call::Tag*>(tag);
    Handle(t->call, t->event, ok);
  }
}

void LauncherServices::Request(Kind kind) {
  Call* c = nullptr;
  switch (kind) {
    case Kind::kStdio:
      c = new StdioCall(&stdio_);
      break;
    case Kind::kBroker:
      c = new BrokerCall(&broker_);
      break;
    case Kind::kShutdown:
      c = new ShutdownCall(&controller_);
      break;
  }
  c->Request(cq_.get());
}

void LauncherServices::Handle(Call* c, Event event, bool ok) {
  --c->pending;
  switch (event) {
    case Event::kArrived:
      if (!ok) break;  // the server is shutting down: the call never started
      if (c->kind != Kind::kShutdown) ++c->pending;  // its done tag will come back
      if (stopped_) break;                           // the queue takes no new operation
      Request(c->kind);
      if (c->kind == Kind::kShutdown) {
        c->finishing = true;
        c->Finish(grpc::Status::OK);
      } else if (ending_) {
        End(c, grpc::Status::OK);
      } else if (held_.size() >= max_streams_) {
        End(c, grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                            "too many open streams: the plugin holds at most " +
                                std::to_string(max_streams_) + " stdio and broker streams"));
      } else {
        c->held = true;
        held_.insert(c);
        open_count_.store(held_.size());
        if (c->kind == Kind::kBroker) c->Read();
      }
      break;
    case Event::kRead:
      if (stopped_ || c->done) break;
      if (ok) {
        c->Read();
      } else {
        End(c, grpc::Status::OK);  // the host closed its side of the stream
      }
      break;
    case Event::kDone:
      c->done = true;
      Release(c);
      break;
    case Event::kFinished:
      if (c->kind == Kind::kShutdown && on_shutdown_) on_shutdown_();
      break;
  }
  if (c->pending == 0) {
    Release(c);
    delete c;
  }
}

void LauncherServices::End(Call* c, const grpc::Status& status) {
  Release(c);
  if (c->finishing || c->done || stopped_) return;
  c->finishing = true;
  c->Finish(status);
}

void LauncherServices::Release(Call* c) {
  if (!c->held) return;
  c->held = false;
  held_.erase(c);
  open_count_.store(held_.size());
}

}  // namespace plugin
