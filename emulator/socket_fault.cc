/*
 * Walks this process's open descriptors in /proc/self/fd and compares the endpoints of connected
 * sockets with the wanted ones. The first match is shut down or reset, and the search ends there.
 * The descriptor itself stays open, because its owner still has to close it.
 */
#include "emulator/socket_fault.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>

namespace ko::emulator {
namespace {

bool Endpoint(const sockaddr_storage& sa, std::string* addr, int* port) {
  char buf[INET6_ADDRSTRLEN] = {0};
  if (sa.ss_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(&sa);
    inet_ntop(AF_INET, &in->sin_addr, buf, sizeof(buf));
    *port = ntohs(in->sin_port);
  } else if (sa.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(&sa);
    inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof(buf));
    *port = ntohs(in6->sin6_port);
  } else {
    return false;
  }
  *addr = buf;
  return true;
}

}  // namespace

bool DropConnection(const std::string& remote_addr, int remote_port, int local_port, bool reset) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    char* end = nullptr;
    std::string name = entry.path().filename().string();
    long fd = std::strtol(name.c_str(), &end, 10);
    if (end == name.c_str() || *end != '\0') continue;
    sockaddr_storage local{}, peer{};
    socklen_t llen = sizeof(local), plen = sizeof(peer);
    // Files and pipes fail here, and a listening socket fails getpeername, so only connected
    // sockets go on.
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &llen) != 0 ||
        getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &plen) != 0) {
      continue;
    }
    std::string laddr, paddr;
    int lport = 0, pport = 0;
    if (!Endpoint(local, &laddr, &lport) || !Endpoint(peer, &paddr, &pport)) continue;
    // The local port tells the two ends apart when the client lives in this same process, since
    // its socket has the ports swapped. Addresses are compared as text, so remote_addr must be
    // spelled as inet_ntop does.
    if (lport != local_port || pport != remote_port || paddr != remote_addr) continue;
    if (reset) {
      // Disconnecting a TCP socket with AF_UNSPEC aborts it with a RST; the descriptor stays
      // valid, so the server's own close later is harmless.
      sockaddr unspec{};
      unspec.sa_family = AF_UNSPEC;
      connect(static_cast<int>(fd), &unspec, sizeof(unspec));
    } else {
      shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
    return true;
  }
  return false;
}

}  // namespace ko::emulator
