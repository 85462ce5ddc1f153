// Log lines of the serving layer.
#include "plugin/serve/serve_log.h"

#include <cstdio>

namespace plugin {

void ServeLog(const char* level, const std::string& message) {
  std::string line = std::string(level) + " " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace plugin
