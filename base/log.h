#pragma once
// A tiny logger: one line per call on standard error, "[LEVEL] text".

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

namespace base {

namespace log_detail {
inline std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
}  // namespace log_detail

// Writes `text` and a line feed to standard error in one write (retried only when cut short).
inline void LogLine(const std::string& text) {
  std::string line = text;
  line.push_back('\n');
  std::lock_guard<std::mutex> lock(log_detail::Mutex());
  const char* p = line.data();
  size_t n = line.size();
  while (n > 0) {
    ssize_t w = ::write(2, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// True when someone may read DEBUG and TRACE lines: the host passes its log settings
// (TF_LOG, TF_LOG_PROVIDER) to the plugin, and OQ_LOG turns on the HTTP dumps. With none
// set the host drops such lines, so callers can skip building them.
inline bool VerboseLogEnabled() {
  for (const char* name : {"TF_LOG", "TF_LOG_PROVIDER", "OQ_LOG"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return true;
  }
  return false;
}

// Writes "[<level>] <text>", e.g. Log("DEBUG", "...").
inline void Log(const char* level, const std::string& text) {
  LogLine("[" + std::string(level) + "] " + text);
}

}  // namespace base
