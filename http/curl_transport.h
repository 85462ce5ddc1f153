#pragma once
// The default transport: libcurl with one keep-alive connection pool for all threads.

#include <chrono>
#include <memory>

#include "http/message.h"

namespace http {

// Connection settings of the default transport.
struct CurlTransportOptions {
  std::chrono::milliseconds connect_timeout{30000};
  std::chrono::seconds tcp_keepalive{30};
  std::chrono::milliseconds tls_handshake_timeout{10000};
  std::chrono::seconds idle_connection_timeout{90};
  long max_idle_connections = 100;
  std::chrono::milliseconds expect_continue_timeout{1000};
  // The largest response body accepted; a longer answer fails the exchange.
  size_t max_response_body = kMaxResponseBody;
};

// Connection statistics of a transport.
struct CurlTransportStats {
  long connections_opened = 0;  // new connections made (not reused) by all requests so far
  long tls_handshakes = 0;      // TLS handshakes begun (one per new https connection)
};

// A transport over libcurl; share one instance so that connections are reused.
class CurlTransport : public RoundTripper {
 public:
  explicit CurlTransport(CurlTransportOptions opts = {});
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  Result<std::shared_ptr<HttpResponse>> RoundTrip(const HttpRequest& req) override;
  // Connection statistics so far.
  CurlTransportStats Stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process-wide default transport, made on first use.
RoundTripperPtr DefaultTransport();

}  // namespace http
