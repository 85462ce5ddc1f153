// The default transport refuses answers longer than its body limit, announced or streamed.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "http/curl_transport.h"

namespace http {
namespace {

// Checks CurlTransport's body limit on both sides of its edge, against a local server whose path
// names the size of the answer. A /sized answer announces its length, while a /streamed one is
// chunked, so its length shows only as it arrives. SetUp and TearDown run the server on its own
// thread, and Get() sends one request through the transport a test built with its limit.
class ResponseLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // /sized/N answers N bytes with a Content-Length; /streamed/N sends them in chunks.
    server_.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
    });
    server_.Get(R"(/streamed/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const size_t total = std::stoul(req.matches[1]);
      res.set_chunked_content_provider(
          "application/json", [total, sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
            // A chunk is at most 1 MiB, so 3000000 bytes go out as 1048576, 1048576 and 902848;
            // sent lives in the mutable lambda between calls.
            const std::string chunk(std::min<size_t>(1 << 20, total - sent), '7');
            sent += chunk.size();
            // The write fails once the client has hung up, and returning false ends the answer
            // early.
            if (!sink.write(chunk.data(), chunk.size())) return false;
            if (sent == total) sink.done();
            return true;
          });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    server_.stop();
    thread_.join();
  }
  Result<std::shared_ptr<HttpResponse>> Get(CurlTransport& t, const std::string& path) {
    HttpRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(port_) + path;
    return t.RoundTrip(r);
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(ResponseLimitTest, AnswersUpToTheLimitPassLongerOnesFailClearly) {
  // The limit is inclusive: 4096 bytes pass and 4097 fail.
  CurlTransport t({.max_response_body = 4096});
  for (const char* path : {"/sized/4096", "/streamed/4096"}) {
    auto ok = Get(t, path);
    ASSERT_FALSE(ok.err) << path << ": " << ok.err.message();
    EXPECT_EQ(ok.value->body.size(), 4096u) << path;
  }
  for (const char* path : {"/sized/4097", "/streamed/4097", "/streamed/3000000"}) {
    auto big = Get(t, path);
    ASSERT_TRUE(big.err) << path;
    EXPECT_EQ(big.err.message(), "the response body is larger than the limit of 4096 bytes")
        << path;
  }
  // The connection pool stays usable after an aborted transfer.
  EXPECT_FALSE(Get(t, "/sized/10").err);
}

TEST_F(ResponseLimitTest, DefaultLimitIs64MiB) {
  CurlTransport t;
  // One byte over the default, 67108865 in all, streamed so that no Content-Length gives it away.
  auto big = Get(t, "/streamed/" + std::to_string(kMaxResponseBody + 1));
  ASSERT_TRUE(big.err);
  EXPECT_EQ(big.err.message(), "the response body is larger than the limit of 67108864 bytes");
}

}  // namespace
}  // namespace http
