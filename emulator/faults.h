// Injected faults: canned answers, dropped connections and delays for matching requests.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emulator/options.h"

namespace ko::emulator {

// One armed fault; see docs/emulator.md for the JSON form.
struct Fault {
  int id = 0;
  std::string method;              // empty: any method
  std::string path = "*";          // glob on the raw path ('*' any run, '?' one char)
  int remaining = 1;               // requests it still applies to; -1: unlimited
  bool before_auth = false;        // match before the digest check (also unauthenticated tries)
  std::string action = "respond";  // respond | close | reset | delay | cut
  int status = 500;
  std::string body;
  std::string content_type;
  std::map<std::string, std::string> headers;
  Millis delay{0};
  int cut_at = -1;  // cut: body bytes sent before the connection closes; -1: half the body
};

// Thread-safe list of armed faults.
class FaultTable {
 public:
  // Arms a fault from its JSON form; returns its id, or nothing with a message.
  std::optional<int> Add(const nlohmann::json& spec, std::string* error);

  // Takes one use of the first fault matching the request, if any.
  std::optional<Fault> Take(const std::string& method, const std::string& rel_path,
                            const std::string& full_path, bool before_auth);

  nlohmann::json List() const;
  void Clear();

 private:
  mutable std::mutex mu_;
  std::vector<Fault> faults_;
  int next_id_ = 1;
};

// Glob match: '*' matches any run of characters, '?' exactly one.
bool GlobMatch(const std::string& pattern, const std::string& text);

}  // namespace ko::emulator
