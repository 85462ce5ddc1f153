// Response framing: whatever bytes a server sends back reach the default transport's
// status line, header and body handling over a real loopback connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "http/curl_transport.h"

namespace {

struct Listener {
  int fd = -1;
  int port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) abort();
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Listener l;
  // A transport per input, so that no connection is kept for the next one.
  http::CurlTransport t(
      {.connect_timeout = std::chrono::milliseconds(2000), .max_response_body = 1 << 16});
  // One connection per input: read the request, answer with the input, close.
  std::thread server([&] {
    int c = accept(l.fd, nullptr, nullptr);
    if (c < 0) return;
    char buf[4096];
    (void)!read(c, buf, sizeof buf);
    size_t off = 0;
    while (off < size) {
      ssize_t n = write(c, data + off, size - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    shutdown(c, SHUT_WR);
    close(c);
  });
  http::HttpRequest req;
  req.url = "http://127.0.0.1:" + std::to_string(l.port) + "/api/ombrix/v1.0/groups";
  auto r = t.RoundTrip(req);
  server.join();
  if (r.ok()) {
    if (!r.value) abort();
    (void)r.value->headers.Get("WWW-Authenticate");
  }
  return 0;
}
