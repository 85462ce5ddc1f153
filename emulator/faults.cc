/*
 * Keeps the armed faults and decides which one a request gets. Add turns a JSON spec into a
 * checked Fault, and Take hands out a copy of the first match while using up one of its counts.
 * The list stays in arming order and every access to it holds the mutex, so two requests cannot
 * both take the last use of a fault.
 */
#include "emulator/faults.h"

#include <algorithm>
#include <cctype>

namespace ko::emulator {

// Greedy match that backtracks only to the latest star. With "a*c" and "abcc", the star first
// covers nothing, then grows to "b" and "bc" until the last "c" ends both strings.
bool GlobMatch(const std::string& pattern, const std::string& text) {
  size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string::npos) {
      // Lets the star take one more character and retries the rest of the pattern from there.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Fills and checks a local Fault first, so a rejected spec leaves the table unchanged. The error
// pointer must not be null.
std::optional<int> FaultTable::Add(const nlohmann::json& spec, std::string* error) {
  if (!spec.is_object()) {
    *error = "a fault must be a JSON object";
    return std::nullopt;
  }
  Fault f;
  try {
    f.method = spec.value("method", "");
    // Take compares methods exactly, so "get" is stored as "GET". The unsigned char parameter
    // keeps toupper defined for bytes above 127.
    std::transform(f.method.begin(), f.method.end(), f.method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (f.method == "*") f.method.clear();
    f.path = spec.value("path", "*");
    f.remaining = spec.value("count", 1);
    f.before_auth = spec.value("beforeAuth", false);
    f.action = spec.value("action", "respond");
    f.status = spec.value("status", 500);
    if (spec.contains("json")) {
      f.body = spec["json"].dump();
      f.content_type = "application/json";
    } else if (spec.contains("body")) {
      f.body = spec["body"].is_string() ? spec["body"].get<std::string>() : spec["body"].dump();
      f.content_type = spec["body"].is_string() ? "text/plain" : "application/json";
    }
    // An explicit contentType wins over the one derived from json or body.
    f.content_type = spec.value("contentType", f.content_type);
    if (spec.contains("headers")) {
      for (auto& [k, v] : spec["headers"].items()) f.headers[k] = v.get<std::string>();
    }
    f.delay = Millis(spec.value("delayMs", 0));
    f.cut_at = spec.value("cutAt", -1);
  } catch (const nlohmann::json::exception& e) {
    *error = std::string("bad fault: ") + e.what();
    return std::nullopt;
  }
  if (f.action != "respond" && f.action != "close" && f.action != "reset" && f.action != "delay" &&
      f.action != "cut") {
    *error = "action must be respond, close, reset, delay or cut";
    return std::nullopt;
  }
  if (f.remaining == 0 || f.remaining < -1) {
    *error = "count must be positive, or -1 for unlimited";
    return std::nullopt;
  }
  if (f.status < 100 || f.status > 599 || f.delay.count() < 0 || f.cut_at < -1) {
    *error = "status must lie in 100..599, and delayMs and cutAt must not be negative";
    return std::nullopt;
  }
  std::lock_guard<std::mutex> lock(mu_);
  // Clear leaves the counter alone, so an id is not handed out again.
  f.id = next_id_++;
  faults_.push_back(f);
  return f.id;
}

std::optional<Fault> FaultTable::Take(const std::string& method, const std::string& rel_path,
                                      const std::string& full_path, bool before_auth) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->before_auth != before_auth) continue;
    if (!it->method.empty() && it->method != method) continue;
    // A pattern with a leading slash is matched against the full path, any other against the part
    // after the API base path.
    const std::string& subject = (!it->path.empty() && it->path[0] == '/') ? full_path : rel_path;
    if (!GlobMatch(it->path, subject)) continue;
    // Copied before the erase below, which invalidates the iterator. A count of -1 is not
    // decremented and so does not run out.
    Fault f = *it;
    if (it->remaining > 0 && --it->remaining == 0) faults_.erase(it);
    return f;
  }
  return std::nullopt;
}

nlohmann::json FaultTable::List() const {
  std::lock_guard<std::mutex> lock(mu_);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& f : faults_) {
    out.push_back({{"id", f.id},
                   {"method", f.method},
                   {"path", f.path},
                   {"count", f.remaining},
                   {"beforeAuth", f.before_auth},
                   {"action", f.action},
                   {"status", f.status},
                   {"delayMs", f.delay.count()},
                   {"cutAt", f.cut_at}});
  }
  return out;
}

void FaultTable::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  faults_.clear();
}

}  // namespace ko::emulator
