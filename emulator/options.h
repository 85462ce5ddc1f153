// Settings of the local service emulator.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace ko::emulator {

using Millis = std::chrono::milliseconds;

// Lifecycle delays: how long an object stays in its transitional state.
struct Delays {
  Millis cluster_create{0};
  Millis cluster_update{0};
  Millis cluster_delete{0};
  Millis peer{0};
  Millis snapshot{0};
  Millis restore{0};
};

// How often and how long one digest nonce authenticates requests.
struct NoncePolicy {
  long max_uses = 100;      // requests one nonce may authenticate
  Millis lifetime{300000};  // from its challenge until the nonce is stale
  bool reuse = true;        // false: a nonce authenticates one request only
};

// Everything Emulator::Start needs; the defaults suit in-process tests.
struct Options {
  std::string host = "127.0.0.1";
  int port = 0;               // 0 picks a free port
  bool allow_remote = false;  // refuse non-loopback hosts unless set
  std::string public_key = "demo-public-key";
  std::string private_key = "demo-private-key";
  std::string realm = "Korvane Ombrix Public API";
  std::string default_org_id = "5f0a0d0e0c0b0a0908070605";
  bool tls = false;
  std::string tls_cert_out;  // PEM of the self-signed certificate, written when set
  bool keep_alive = false;   // false: every answer closes its connection
  bool control_api = true;   // false: only the public API is served, as the real service does
  Delays delays;
  NoncePolicy nonces;
  Millis latency{0};  // every answer of the public API waits this long first
  std::function<void(const std::string&)> log;  // one line per call; none = quiet
};

}  // namespace ko::emulator
