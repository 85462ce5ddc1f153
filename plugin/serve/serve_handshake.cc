// The start-up handshake: version negotiation and the handshake line.
#include "plugin/serve/serve_handshake.h"

#include "base/quote.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace plugin {
namespace {

// The protocol versions this plugin offers (the legacy version 4 is not offered).
constexpr int kOffered[] = {kProviderProtocolVersion};

bool ParseInt(const std::string& s, int* out) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;  // a sign is allowed, as by the host's own parser
  if (b == e || *b == '+' || (b != s.data() && *b == '-')) return false;
  auto [p, ec] = std::from_chars(b, e, *out);
  return ec == std::errc() && p == e;
}

}  // namespace

VersionChoice NegotiateProtocolVersion(const std::string& host_versions) {
  VersionChoice c;
  c.version = *std::min_element(std::begin(kOffered), std::end(kOffered));
  if (host_versions.empty()) return c;
  int best = -1;
  size_t start = 0;
  for (;;) {
    const size_t comma = host_versions.find(',', start);
    const std::string item = host_versions.substr(start, comma - start);
    int v = 0;
    if (!ParseInt(item, &v)) {
      c.warnings.push_back("server sent invalid plugin version " + base::QuoteString(item));
    } else if (std::find(std::begin(kOffered), std::end(kOffered), v) != std::end(kOffered)) {
      best = std::max(best, v);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (best >= 0) c.version = best;
  return c;
}

std::string HandshakeLine(int version, const std::string& socket_path,
                          const std::string& cert_field) {
  return std::to_string(kCoreProtocolVersion) + "|" + std::to_string(version) + "|unix|" +
         socket_path + "|grpc|" + cert_field + "\n";
}

}  // namespace plugin
