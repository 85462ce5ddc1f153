// The plugin's Unix domain socket path and permissions.
#include "plugin/serve/serve_socket.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plugin {
namespace {

// Picks a path for the plugin's Unix socket and later sets who may connect to it. NewSocketPath
// returns a name with no file behind it, and ApplySocketGroup needs the socket already bound
// there, since chown and chmod act on an existing file. Env folds unset and empty variables into
// one case, so either falls through to the next choice.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// One byte is kept for the terminating NUL; on Linux sun_path has 108 bytes, so the limit is 107.
constexpr size_t kMaxPathLength = sizeof(sockaddr_un{}.sun_path) - 1;

}  // namespace

Result<std::string> NewSocketPath() {
  std::string dir = Env("PLUGIN_UNIX_SOCKET_DIR");
  if (dir.empty()) dir = Env("TMPDIR");
  if (dir.empty()) dir = "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string templ = dir + "/pluginXXXXXX";
  // mkstemp replaces the six X in place, so the template is already as long as the final path.
  if (templ.size() > kMaxPathLength) {
    return {"", Error("socket path " + templ + " is longer than " + std::to_string(kMaxPathLength) +
                      " bytes")};
  }
  // mkstemp reserves a fresh name; the socket then takes the name's place.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  const int fd = mkstemp(buf.data());
  if (fd < 0) {
    return {"", Error("cannot create a socket name in " + dir + ": " + std::strerror(errno))};
  }
  close(fd);
  // bind fails on a path that exists, so the placeholder file has to go.
  unlink(buf.data());
  return {std::string(buf.data()), Error()};
}

Error ApplySocketGroup(const std::string& path) {
  const std::string name = Env("PLUGIN_UNIX_SOCKET_GROUP");
  if (name.empty()) return Error();
  gid_t gid;
  std::vector<char> buf(16384);
  struct group g {};
  struct group* found = nullptr;
  // An unknown name can also return 0, with found left null, hence both tests. A group whose name
  // is all digits wins over the numeric reading below.
  if (getgrnam_r(name.c_str(), &g, buf.data(), buf.size(), &found) == 0 && found) {
    gid = found->gr_gid;
  } else {
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(name.c_str(), &end, 10);
    if (errno != 0 || end == name.c_str() || *end != '\0') {
      return Error("unknown group " + name + " for the plugin socket");
    }
    gid = static_cast<gid_t>(n);
  }
  // A uid of -1 leaves the owner unchanged.
  if (chown(path.c_str(), static_cast<uid_t>(-1), gid) != 0) {
    return Error("cannot give the plugin socket group " + name + ": " + std::strerror(errno));
  }
  if (chmod(path.c_str(), 0660) != 0) {
    return Error(std::string("cannot set the plugin socket mode: ") + std::strerror(errno));
  }
  return Error();
}

}  // namespace plugin
