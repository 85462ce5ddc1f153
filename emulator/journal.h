// The journal of API requests the emulator received.
#pragma once

#include <deque>
#include <mutex>

#include <nlohmann/json.hpp>

namespace ko::emulator {

// Thread-safe, bounded list of request records (oldest dropped first).
class Journal {
 public:
  void Add(nlohmann::json entry);
  nlohmann::json Entries() const;  // {"requests": [...]}
  void Clear();

 private:
  mutable std::mutex mu_;
  std::deque<nlohmann::json> entries_;
  long long next_seq_ = 1;
};

}  // namespace ko::emulator
