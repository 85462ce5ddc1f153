// The default libcurl transport against a local server: what goes on the wire, connection
// reuse, the TLS handshake bound and failures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "http/curl_transport.h"

namespace http {
namespace {

// Runs CurlTransport against an httplib server on a loopback port and checks both ends: what the
// server received and what the transport made of the answer. One handler takes GET, POST and
// DELETE on any path, appends the request to seen_ under mu_ before answering, and replies 201, or
// with a body that breaks off for /cut. SetUp binds, starts the listening thread and waits until
// it runs, and TearDown stops the server before joining. The last test does without this server
// and uses a raw socket that accepts connections but never speaks TLS.
class CurlTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pool test expects 20 requests in a row to use one connection, so the server must not end
    // a keep-alive connection by its own count first.
    server_.set_keep_alive_max_count(1000);
    server_.set_tcp_nodelay(true);
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      // httplib runs handlers on several threads, and the pool test sends from eight at once.
      std::lock_guard<std::mutex> l(mu_);
      seen_.push_back(req);
      if (req.path == "/cut") {  // promises 10 bytes, sends 4, then drops the connection
        res.status = 201;
        res.set_content_provider(10, "application/json",
                                 [](size_t, size_t, httplib::DataSink& sink) {
                                   sink.write("{\"id", 4);
                                   // Returning false tells httplib that the provider failed, so
                                   // the connection closes with six of the ten announced bytes
                                   // unsent.
                                   return false;
                                 });
        return;
      }
      res.status = 201;
      res.set_header("X-Multi", "a");
      // httplib keeps headers in a multimap, so the second call adds another X-Multi line instead
      // of replacing the first.
      res.set_header("X-Multi", "b");
      res.set_content("answer", "text/plain");
    };
    server_.Get(".*", record);
    server_.Post(".*", record);
    server_.Delete(".*", record);
    // Binding happens before the thread starts, so port_ is already known when Request() builds a
    // URL.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is lost on a server that has not started its accept loop yet.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    server_.stop();
    // The join has to come before the members go: destroying a joinable std::thread terminates the
    // process.
    thread_.join();
  }
  // The path is appended as it stands, so escapes and the query string reach the transport
  // unchanged.
  HttpRequest Request(const std::string& method, const std::string& path) {
    HttpRequest r;
    r.method = method;
    r.url = "http://127.0.0.1:" + std::to_string(port_) + path;
    return r;
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::vector<httplib::Request> seen_;
};

TEST_F(CurlTransportTest, SendsExactlyTheRequestHeadersAndBody) {
  CurlTransport t;
  HttpRequest post = Request("POST", "/api/x%2Fy?a=1");
  post.body = std::string(2 * 1024 * 1024, 'z');  // large enough for curl's own Expect
  auto r = t.RoundTrip(post);
  ASSERT_FALSE(r.err) << r.err.message();
  HttpRequest del = Request("DELETE", "/api/d");
  del.headers.Set("Accept", "application/json");
  ASSERT_FALSE(t.RoundTrip(del).err);
  ASSERT_EQ(seen_.size(), 2u);
  const httplib::Request& p = seen_[0];
  EXPECT_EQ(p.method, "POST");
  // The target is the raw text of the request line, so this fails if %2F was decoded or escaped
  // again on the way.
  EXPECT_EQ(p.target, "/api/x%2Fy?a=1");
  EXPECT_EQ(p.body, post.body);
  // Left alone, libcurl adds an Accept header, an Expect header for large bodies and a form
  // Content-Type for a POST; none of them may appear unless the caller set it.
  EXPECT_FALSE(p.has_header("Accept"));
  EXPECT_FALSE(p.has_header("Expect"));
  EXPECT_FALSE(p.has_header("Content-Type"));
  EXPECT_EQ(p.get_header_value("Content-Length"), std::to_string(post.body.size()));
  const httplib::Request& d = seen_[1];
  EXPECT_EQ(d.method, "DELETE");
  EXPECT_EQ(d.get_header_value("Accept"), "application/json");
  EXPECT_FALSE(d.has_header("Content-Length"));
}

TEST_F(CurlTransportTest, ParsesTheAnswer) {
  CurlTransport t;
  auto r = t.RoundTrip(Request("GET", "/"));
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.value->status_code, 201);
  EXPECT_EQ(r.value->status, "201 Created");
  EXPECT_EQ(r.value->proto, "HTTP/1.1");
  EXPECT_EQ(r.value->body, "answer");
  // The lookup is in lower case although the server sent X-Multi, and both values must come back
  // in the order sent.
  EXPECT_EQ(r.value->headers.Values("x-multi"), (std::vector<std::string>{"a", "b"}));
  ASSERT_NE(r.value->request, nullptr);
  EXPECT_EQ(r.value->request->url, Request("GET", "/").url);
}

TEST_F(CurlTransportTest, ABodyCutShortKeepsTheStatusAndSaysSo) {
  CurlTransport t;
  auto cut = t.RoundTrip(Request("POST", "/cut"));
  ASSERT_FALSE(cut.err) << cut.err.message();
  EXPECT_EQ(cut.value->status_code, 201);
  EXPECT_EQ(cut.value->body, "{\"id");
  EXPECT_TRUE(cut.value->body_cut);
  // The same transport is used again to show that body_cut belongs to one answer and does not
  // stick.
  auto whole = t.RoundTrip(Request("GET", "/"));
  ASSERT_FALSE(whole.err) << whole.err.message();
  EXPECT_FALSE(whole.value->body_cut);
}

TEST_F(CurlTransportTest, SequentialAndParallelRequestsShareOneConnectionPool) {
  CurlTransport t;
  for (int i = 0; i < 20; ++i) ASSERT_FALSE(t.RoundTrip(Request("GET", "/seq")).err);
  EXPECT_EQ(t.Stats().connections_opened, 1);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      // Failures are counted here and checked after the join, because an ASSERT in a worker would
      // only leave that worker's lambda.
      for (int k = 0; k < 20; ++k) failures += t.RoundTrip(Request("GET", "/par")).err ? 1 : 0;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // One connection is left from the sequential part, and eight threads need at most one more each:
  // 1 + 8 = 9.
  EXPECT_LE(t.Stats().connections_opened, 9);
}

TEST_F(CurlTransportTest, RefusesUnsafeInputWithoutSending) {
  CurlTransport t;
  HttpRequest injected = Request("GET", "/");
  // Sent as is, the CRLF would end the Authorization line and turn the rest into a header of its
  // own.
  injected.headers.Set("Authorization", "Digest x\r\nX-Evil: 1");
  EXPECT_TRUE(t.RoundTrip(injected).err);
  HttpRequest file = Request("GET", "/");
  file.url = "file:///etc/passwd";
  EXPECT_TRUE(t.RoundTrip(file).err);
  EXPECT_TRUE(seen_.empty());
}

// Sets (a value) or unsets (nullopt) environment variables for one scope.
class ScopedEnv {
 public:
  explicit ScopedEnv(std::vector<std::pair<std::string, std::optional<std::string>>> vars) {
    for (auto& [k, v] : vars) {
      const char* old = std::getenv(k.c_str());
      // The old value is copied at once, since setenv may invalidate the pointer that getenv
      // returned.
      saved_.emplace_back(k, old ? std::optional<std::string>(old) : std::nullopt);
      v ? setenv(k.c_str(), v->c_str(), 1) : unsetenv(k.c_str());
    }
  }
  ~ScopedEnv() {
    for (auto& [k, v] : saved_) v ? setenv(k.c_str(), v->c_str(), 1) : unsetenv(k.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(CurlTransportTest, ProxiesFromTheEnvironmentButNeverForLoopback) {
  // Built before either scope changes the environment, so the proxy settings have to be read when
  // a request is sent.
  CurlTransport t;
  {
    // A dead proxy: loopback targets must not go through it.
    ScopedEnv env({{"http_proxy", "http://127.0.0.1:9"},
                   {"HTTP_PROXY", "http://127.0.0.1:9"},
                   {"ALL_PROXY", "http://127.0.0.1:9"}});
    for (const std::string host : {"127.0.0.1", "localhost"}) {
      HttpRequest r = Request("GET", "/direct");
      r.url = "http://" + host + ":" + std::to_string(port_) + "/direct";
      auto a = t.RoundTrip(r);
      EXPECT_FALSE(a.err) << host << ": " << a.err.message();
    }
  }
  {
    // The upper-case HTTP_PROXY is honoured for other hosts: our server plays the proxy.
    ScopedEnv env({{"HTTP_PROXY", "http://127.0.0.1:" + std::to_string(port_)},
                   {"http_proxy", std::nullopt},
                   {"ALL_PROXY", std::nullopt},
                   {"NO_PROXY", std::nullopt},
                   {"no_proxy", std::nullopt}});
    HttpRequest r;
    // The .invalid domain is reserved and does not resolve, so an answer can only have come
    // through the proxy.
    r.url = "http://service.invalid/api/x";
    auto a = t.RoundTrip(r);
    ASSERT_FALSE(a.err) << a.err.message();
  }
  std::lock_guard<std::mutex> l(mu_);
  ASSERT_EQ(seen_.size(), 3u);
  // A client talking to a proxy puts the whole URL in the request line, so the target names the
  // host; the two loopback requests came first.
  EXPECT_NE(seen_[2].target.find("service.invalid"), std::string::npos) << seen_[2].target;
}

TEST(CurlTransportFailureTest, ConnectFailureAndTlsHandshakeBound) {
  // A listener that completes TCP connects (through its backlog) and never answers.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing leaves the port at 0, so the kernel picks a free one, which getsockname reads back
  // below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(fd, 8), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  std::string port = std::to_string(ntohs(a.sin_port));

  CurlTransportOptions o;
  o.connect_timeout = std::chrono::seconds(20);
  // Far below the 20 s connect timeout, so the error message tells which of the two bounds ended
  // the attempt.
  o.tls_handshake_timeout = std::chrono::milliseconds(300);
  CurlTransport t(o);
  HttpRequest req;
  req.url = "https://127.0.0.1:" + port + "/";
  auto r = t.RoundTrip(req);
  EXPECT_EQ(r.err.message(), "TLS handshake timeout");
  EXPECT_EQ(r.value, nullptr);
  close(fd);

  req.url = "http://127.0.0.1:" + port + "/";  // nobody listens any more
  r = t.RoundTrip(req);
  EXPECT_TRUE(r.err);
  EXPECT_EQ(r.value, nullptr);
}

}  // namespace
}  // namespace http
