// Keep-alive over TLS: requests of one transport reuse their connections, so the TLS
// handshakes are one per concurrent connection, not one per request.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "emulator/server.h"
#include "http/curl_transport.h"

namespace http {
namespace {

TEST(ConnectionReuseTest, TlsHandshakesAreOnePerConcurrentConnection) {
  char cert_file[] = "/tmp/reuse-test-cert-XXXXXX";
  int fd = mkstemp(cert_file);
  ASSERT_GE(fd, 0);
  close(fd);
  struct Unlink {
    const char* path;
    ~Unlink() { unlink(path); }
  } unlink_cert{cert_file};
  ko::emulator::Options opts;
  opts.tls = true;
  opts.keep_alive = true;
  opts.tls_cert_out = cert_file;
  ko::emulator::Emulator emu;
  auto base = emu.Start(opts);
  ASSERT_TRUE(base);
  setenv("SSL_CERT_FILE", cert_file, 1);
  CurlTransport t;  // reads SSL_CERT_FILE when made
  unsetenv("SSL_CERT_FILE");
  HttpRequest req;
  req.url = *base + "groups";  // a 401 challenge: the connection stays open all the same

  for (int i = 0; i < 20; ++i) {
    auto r = t.RoundTrip(req);
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(r.value->status_code, 401);
  }
  EXPECT_EQ(t.Stats().connections_opened, 1);
  EXPECT_EQ(t.Stats().tls_handshakes, 1);

  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < 10; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 10; ++k) failures += t.RoundTrip(req).err ? 1 : 0;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  CurlTransportStats s = t.Stats();
  EXPECT_LE(s.connections_opened, 11);  // the first and at most one more per thread
  EXPECT_EQ(s.tls_handshakes, s.connections_opened);

  // The emulator's journal tells connections apart by client port: as many as were opened.
  std::set<int> ports;
  for (const auto& r : emu.Journal()) ports.insert(r.value("clientPort", 0));
  EXPECT_EQ(static_cast<long>(ports.size()), s.connections_opened);
}

}  // namespace
}  // namespace http
