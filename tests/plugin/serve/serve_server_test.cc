// The plugin's gRPC server in process: the launcher's streams are held without
// threads, bounded with a clear refusal, ended by the host or by the stop; Shutdown
// is answered, then reported.
#include "plugin/serve/serve_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/plugin/serve/serve_test_process.h"

namespace plugin {
namespace {

using namespace plugin::testing;
using Stdio = grpc::ClientReader<::plugin::StdioData>;
using Broker = grpc::ClientReaderWriter<::plugin::ConnInfo, ::plugin::ConnInfo>;

// Polls `f` until it returns `want`; false after 10 s.
bool Eventually(const std::function<size_t()>& f, size_t want) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (f() != want) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class PluginServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/ko-server-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    if (server_) server_->Stop(std::chrono::milliseconds(0));
    std::filesystem::remove_all(dir_);
  }

  void Start(size_t max_streams) {
    Result<std::unique_ptr<PluginServer>> s =
        PluginServer::Start({dir_ + "/plugin.sock", PlaintextCredentials(), nullptr,
                             [this] { ++shutdowns_; }, max_streams});
    ASSERT_TRUE(s.ok()) << s.err.message();
    server_ = std::move(s.value);
    channel_ = Connect(dir_ + "/plugin.sock", grpc::InsecureChannelCredentials());
  }

  // A stdio stream that the server holds open, or refused, as its status tells.
  std::unique_ptr<Stdio> OpenStdio(grpc::ClientContext* ctx) {
    SetDeadline(*ctx);
    return ::plugin::GRPCStdio::NewStub(channel_)->StreamStdio(ctx, {});
  }
  std::unique_ptr<Broker> OpenBroker(grpc::ClientContext* ctx) {
    SetDeadline(*ctx);
    return ::plugin::GRPCBroker::NewStub(channel_)->StartStream(ctx);
  }
  size_t Open() const { return server_->open_streams(); }

  std::string dir_;
  std::atomic<int> shutdowns_{0};
  std::unique_ptr<PluginServer> server_;
  std::shared_ptr<grpc::Channel> channel_;
};

TEST_F(PluginServerTest, StreamsAreBoundedEndedByTheHostAndByTheStop) {
  Start(2);
  grpc::ClientContext stdio_ctx, broker_ctx;
  auto stdio = OpenStdio(&stdio_ctx);
  auto broker = OpenBroker(&broker_ctx);
  ASSERT_TRUE(broker->Write(::plugin::ConnInfo()));  // read and dropped
  ASSERT_TRUE(Eventually([&] { return Open(); }, 2));

  // Past the limit both kinds are refused, and calls are still served.
  {
    grpc::ClientContext c1, c2;
    auto refused_stdio = OpenStdio(&c1);
    ::plugin::StdioData d;
    EXPECT_FALSE(refused_stdio->Read(&d));
    grpc::Status s = refused_stdio->Finish();
    EXPECT_EQ(s.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
    EXPECT_EQ(s.error_message(),
              "too many open streams: the plugin holds at most 2 stdio and broker streams");
    auto refused_broker = OpenBroker(&c2);
    ::plugin::ConnInfo c;
    EXPECT_FALSE(refused_broker->Read(&c));
    EXPECT_EQ(refused_broker->Finish().error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
  }
  int status = 0;
  EXPECT_TRUE(HealthCheck(channel_, "plugin", &status).ok());
  EXPECT_EQ(status, kServing);

  // A cancelled stream and a broker the host closed free their places.
  stdio_ctx.TryCancel();
  EXPECT_EQ(stdio->Finish().error_code(), grpc::StatusCode::CANCELLED);
  ASSERT_TRUE(broker->WritesDone());
  ::plugin::ConnInfo ignored;
  EXPECT_FALSE(broker->Read(&ignored));
  EXPECT_TRUE(broker->Finish().ok());
  ASSERT_TRUE(Eventually([&] { return Open(); }, 0));

  grpc::ClientContext a_ctx, b_ctx;
  auto a = OpenStdio(&a_ctx);
  auto b = OpenBroker(&b_ctx);
  ASSERT_TRUE(Eventually([&] { return Open(); }, 2));

  {
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    ::plugin::Empty req, resp;
    EXPECT_TRUE(::plugin::GRPCController::NewStub(channel_)->Shutdown(&ctx, req, &resp).ok());
  }
  EXPECT_TRUE(Eventually([&] { return static_cast<size_t>(shutdowns_.load()); }, 1));

  // Stopping ends the held streams with OK.
  server_->Stop(std::chrono::milliseconds(100));
  ::plugin::StdioData d;
  EXPECT_FALSE(a->Read(&d));
  EXPECT_TRUE(a->Finish().ok());
  ::plugin::ConnInfo c;
  EXPECT_FALSE(b->Read(&c));
  EXPECT_TRUE(b->Finish().ok());
  EXPECT_EQ(Open(), 0u);
}

}  // namespace
}  // namespace plugin
