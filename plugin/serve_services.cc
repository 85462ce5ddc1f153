// The launcher's auxiliary services.
#include "plugin/serve_services.h"

#include <atomic>
#include <vector>

namespace plugin {
namespace {

// A stream that ends once: on cancellation, on the host closing it, or on EndAll.
template <class Reactor>
class EndOnce : public Reactor, public OpenStream {
 public:
  explicit EndOnce(OpenStreams* streams) : streams_(streams) { streams_->Add(this); }
  void End() override {
    if (!ended_.exchange(true)) this->Finish(grpc::Status::OK);
  }
  void OnCancel() override {
    if (!ended_.exchange(true)) this->Finish(grpc::Status::CANCELLED);
  }
  void OnDone() override { streams_->Done(this); }

 protected:
  OpenStreams* streams_;
  std::atomic<bool> ended_{false};
};

class BrokerStream final
    : public EndOnce<grpc::ServerBidiReactor<::plugin::ConnInfo, ::plugin::ConnInfo>> {
 public:
  explicit BrokerStream(OpenStreams* streams) : EndOnce(streams) { StartRead(&in_); }
  void OnReadDone(bool ok) override {
    if (ok) {
      StartRead(&in_);  // the broker is never used: what the host sends is dropped
    } else {
      End();
    }
  }

 private:
  ::plugin::ConnInfo in_;
};

class StdioStream final : public EndOnce<grpc::ServerWriteReactor<::plugin::StdioData>> {
 public:
  using EndOnce::EndOnce;
};

// Makes the reactor and ends it at once when the server is already stopping.
template <class Stream>
Stream* Open(OpenStreams* streams) {
  auto* s = new Stream(streams);
  if (streams->ending()) s->End();
  return s;
}

}  // namespace

void OpenStreams::Add(OpenStream* s) {
  std::lock_guard<std::mutex> g(mu_);
  streams_.insert(s);
}

void OpenStreams::Done(OpenStream* s) {
  {
    std::lock_guard<std::mutex> g(mu_);
    s->done_ = true;
    if (s->holds_ > 0) return;
    streams_.erase(s);
  }
  delete s;
}

void OpenStreams::EndAll() {
  // End may complete the stream at once; the holds keep it alive meanwhile,
  // and the lock is not held while gRPC runs.
  std::vector<OpenStream*> open;
  {
    std::lock_guard<std::mutex> g(mu_);
    ending_ = true;
    for (OpenStream* s : streams_) {
      ++s->holds_;
      open.push_back(s);
    }
  }
  for (OpenStream* s : open) s->End();
  std::vector<OpenStream*> gone;
  {
    std::lock_guard<std::mutex> g(mu_);
    for (OpenStream* s : open) {
      if (--s->holds_ == 0 && s->done_) {
        streams_.erase(s);
        gone.push_back(s);
      }
    }
  }
  for (OpenStream* s : gone) delete s;
}

bool OpenStreams::ending() {
  std::lock_guard<std::mutex> g(mu_);
  return ending_;
}

grpc::ServerUnaryReactor* ControllerService::Shutdown(grpc::CallbackServerContext*,
                                                      const ::plugin::Empty*, ::plugin::Empty*) {
  // Stopping cancels the calls under way, so it waits until this reply is out.
  class Reply final : public grpc::ServerUnaryReactor {
   public:
    explicit Reply(std::function<void()>* then) : then_(then) { Finish(grpc::Status::OK); }
    void OnDone() override {
      (*then_)();
      delete this;
    }

   private:
    std::function<void()>* then_;
  };
  return new Reply(&on_shutdown_);
}

grpc::ServerBidiReactor<::plugin::ConnInfo, ::plugin::ConnInfo>* BrokerService::StartStream(
    grpc::CallbackServerContext*) {
  return Open<BrokerStream>(streams_);
}

grpc::ServerWriteReactor<::plugin::StdioData>* StdioService::StreamStdio(
    grpc::CallbackServerContext*, const google::protobuf::Empty*) {
  return Open<StdioStream>(streams_);
}

}  // namespace plugin
