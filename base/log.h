#pragma once
// A tiny logger: one line per call on standard error, "[LEVEL] text".

#include <unistd.h>

#include <cerrno>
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

// Writes "[<level>] <text>", e.g. Log("DEBUG", "...").
inline void Log(const char* level, const std::string& text) {
  LogLine("[" + std::string(level) + "] " + text);
}

}  // namespace base
