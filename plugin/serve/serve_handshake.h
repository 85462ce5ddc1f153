#pragma once
// The start-up handshake with the host: cookie, protocol version and the line on stdout.

#include <string>
#include <vector>

namespace plugin {

// The handshake constants shared with the host.
inline constexpr const char* kMagicCookieKey = "TF_PLUGIN_MAGIC_COOKIE";
inline constexpr const char* kMagicCookieValue =
    "d602bf8f470bc67ca7faa0386276bbdd4330efaf76d1a219cb4d6991ca9872b2";
inline constexpr int kCoreProtocolVersion = 1;
inline constexpr int kProviderProtocolVersion = 5;
inline constexpr const char* kNotAPluginMessage =
    "This binary is a plugin. These are not meant to be executed directly.\n"
    "Please execute the program that consumes these plugins, which will\n"
    "load any plugins automatically\n";

// The negotiated protocol version and the warnings about entries that are not numbers.
struct VersionChoice {
  int version = kProviderProtocolVersion;
  std::vector<std::string> warnings;
};

// Picks the highest version that both the host's comma list and this plugin
// speak; the lowest offered version when there is none in common.
VersionChoice NegotiateProtocolVersion(const std::string& host_versions);

// The handshake line, "1|5|unix|<path>|grpc|<cert>\n".
std::string HandshakeLine(int version, const std::string& socket_path,
                          const std::string& cert_field);

}  // namespace plugin
