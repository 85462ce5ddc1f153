// CIDR parsing on top of inet_pton / inet_ntop.
#include "korvaneombrix/network/network_cidr.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

#include "base/quote.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {

base::Result<CIDR> ParseCIDR(const std::string& text) {
  const base::Error bad("invalid CIDR address: " + text);
  size_t slash = text.find('/');
  // inet_pton reads a C string and would stop at an embedded NUL, accepting an address with other
  // text behind it.
  if (slash == std::string::npos || text.find('\0') != std::string::npos) return bad;
  const std::string addr = text.substr(0, slash);
  const std::string bits = text.substr(slash + 1);

  unsigned char buf[16] = {};
  int family = addr.find(':') == std::string::npos ? AF_INET : AF_INET6;
  if (inet_pton(family, addr.c_str(), buf) != 1) return bad;
  const int max = family == AF_INET ? 32 : 128;

  int prefix = -1;
  auto r = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
  // The end pointer check refuses "21x", and the sign check is needed because from_chars accepts a
  // minus. A leading zero passes: "021" is read as 21 and printed back as "/21".
  if (bits.empty() || bits.size() > 3 || r.ec != std::errc() ||
      r.ptr != bits.data() + bits.size() || prefix < 0 || prefix > max)
    return bad;

  char out[INET6_ADDRSTRLEN];
  CIDR c;
  if (!inet_ntop(family, buf, out, sizeof out)) return bad;
  // Must be taken before the loop, which clears the host bits in the same buffer.
  c.address = out;
  const int bytes = max / 8;
  for (int i = 0; i < bytes; ++i) {
    // `keep` is the count of network bits left from this byte on. For /21 it is 21, 13, 5 and -3:
    // the first two bytes stay whole, the third is masked with 0xf8 and the last becomes zero.
    int keep = prefix - 8 * i;
    if (keep >= 8) continue;
    buf[i] &= keep <= 0 ? 0 : static_cast<unsigned char>(0xff << (8 - keep));
  }
  if (!inet_ntop(family, buf, out, sizeof out)) return bad;
  c.network = std::string(out) + "/" + std::to_string(prefix);
  return {c, {}};
}

// Makes no exception for null, unknown or empty values, unlike the attribute validators further
// down.
plugin::ValidateFunc ValidateNetworkCIDR() {
  return [](const plugin::Value& v, const std::string& key) {
    plugin::ValidationResult res;
    if (v.kind() != plugin::Value::Kind::String) {
      res.errors.emplace_back("expected type of " + key + " to be string");
      return res;
    }
    const std::string& text = v.as_string();
    auto parsed = ParseCIDR(text);
    if (parsed.err) {
      res.errors.emplace_back("expected " + key + " to contain a valid CIDR, got: " + text +
                              " with err: " + parsed.err.message());
    } else if (parsed.value.network != text) {
      res.errors.emplace_back("expected " + key + " to contain a valid network CIDR, expected " +
                              parsed.value.network + ", got " + text);
    }
    return res;
  };
}

base::Error CheckCIDRSyntax(const std::string& attribute, const std::string& text) {
  auto parsed = ParseCIDR(text);
  // ParseCIDR also takes IPv6, so the colon test is what limits this check to IPv4.
  if (!parsed.err && text.find(':') == std::string::npos) return {};
  std::string why = "an IPv4 address, \"/\" and a prefix length of 0 to 32";
  if (text.find('/') == std::string::npos) why = "the \"/\" and prefix length are missing";
  return base::Error("`" + attribute + "` = " + base::QuoteString(text) + " is not a CIDR block (" +
                     why + ", such as \"10.8.0.0/21\")");
}

plugin::ValidateFunc ValidateCIDRSyntax(std::string attribute) {
  return [attribute = std::move(attribute)](const plugin::Value& v, const std::string&) {
    plugin::ValidationResult res;
    // An unknown value cannot be judged yet and a null one was not given, so both pass.
    if (v.is_null() || v.is_unknown()) return res;
    if (v.kind() != plugin::Value::Kind::String) {
      res.errors.emplace_back("expected type of " + attribute + " to be string");
      return res;
    }
    if (v.as_string().empty()) return res;
    if (base::Error e = CheckCIDRSyntax(attribute, v.as_string())) res.errors.push_back(e);
    return res;
  };
}

base::Error CheckNetworkCIDRBlock(const std::string& attribute, const std::string& text) {
  if (base::Error e = CheckCIDRSyntax(attribute, text)) return e;
  auto parsed = ParseCIDR(text);
  // The syntax check above has already parsed this text with success, so the result can be used
  // without testing its error again.
  if (parsed.value.network == text) return {};
  return base::Error("`" + attribute + "` = " + base::QuoteString(text) +
                     " has host bits set; the block it denotes is " +
                     base::QuoteString(parsed.value.network));
}

plugin::ValidateFunc ValidateContainerCIDR(std::string attribute) {
  return [attribute = std::move(attribute)](const plugin::Value& v, const std::string&) {
    plugin::ValidationResult res;
    if (v.is_null() || v.is_unknown()) return res;
    if (v.kind() != plugin::Value::Kind::String) {
      res.errors.emplace_back("expected type of " + attribute + " to be string");
      return res;
    }
    if (v.as_string().empty()) return res;
    // Stricter than ValidateCIDRSyntax: a block with host bits set is refused too.
    if (base::Error e = CheckNetworkCIDRBlock(attribute, v.as_string())) res.errors.push_back(e);
    return res;
  };
}

}  // namespace korvaneombrix
