// The start-up handshake: version negotiation and the handshake line.
#include "plugin/serve_handshake.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace plugin {
namespace {

// The protocol versions this plugin offers (the legacy version 4 is not offered).
constexpr int kOffered[] = {kProviderProtocolVersion};

// Accepts a decimal int that fills the whole string: "+5" and "-5" parse, while "", " 5", "5x" and
// values too large for int fail. from_chars does not take a plus sign, so it is skipped by hand.
bool ParseInt(const std::string& s, int* out) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;  // a sign is allowed, as by the host's own parser
  // Without the test for a minus after a skipped plus, "+-5" would parse as -5.
  if (b == e || *b == '+' || (b != s.data() && *b == '-')) return false;
  auto [p, ec] = std::from_chars(b, e, *out);
  return ec == std::errc() && p == e;
}

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8Length(const std::string& s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
  // Lead bytes above 0xf4 land in the three-byte case above, so they must be rejected here.
  if (n == 0 || c > 0xf4 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
  }
  return n;
}

}  // namespace

// Picks the highest offered version that the host lists. An empty list, or one with no match,
// yields the lowest offered version instead of an error; unreadable items only add warnings.
VersionChoice NegotiateProtocolVersion(const std::string& host_versions) {
  VersionChoice c;
  c.version = *std::min_element(std::begin(kOffered), std::end(kOffered));
  if (host_versions.empty()) return c;
  int best = -1;
  size_t start = 0;
  for (;;) {
    const size_t comma = host_versions.find(',', start);
    // With no comma left, the count is still larger than the remainder, so substr takes the rest.
    // A trailing comma gives an empty last item, which ParseInt rejects with a warning.
    const std::string item = host_versions.substr(start, comma - start);
    int v = 0;
    if (!ParseInt(item, &v)) {
      c.warnings.push_back("server sent invalid plugin version " + GoQuote(item));
    } else if (std::find(std::begin(kOffered), std::end(kOffered), v) != std::end(kOffered)) {
      best = std::max(best, v);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (best >= 0) c.version = best;
  return c;
}

// The fields are not escaped, so neither string may contain '|' or a newline. An empty cert_field
// keeps its separator, so there are still six fields.
std::string HandshakeLine(int version, const std::string& socket_path,
                          const std::string& cert_field) {
  return std::to_string(kCoreProtocolVersion) + "|" + std::to_string(version) + "|unix|" +
         socket_path + "|grpc|" + cert_field + "\n";
}

// Bytes a, newline and 0xff come out as "a\n\xff", quotes included.
std::string GoQuote(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // A sequence that fails the check falls through and is escaped one byte at a time, so the
      // byte after it is examined afresh.
      if (size_t n = Utf8Length(s, i)) {
        out.append(s, i, n);
        i += n;
        continue;
      }
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (c >= 0x20 && c < 0x7f) {
          out += static_cast<char>(c);
        } else {
          char buf[8];
          // c is unsigned, so this prints exactly two digits; with the NUL it needs five of the
          // eight bytes.
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        }
    }
    ++i;
  }
  return out + "\"";
}

}  // namespace plugin
