/*
 * Keeps the newest request records behind one mutex; Entries returns copies that callers can read
 * without the lock.
 */
#include "emulator/journal.h"

namespace ko::emulator {
namespace {
constexpr size_t kMaxEntries = 20000;
}

void Journal::Add(nlohmann::json entry) {
  std::lock_guard<std::mutex> lock(mu_);
  // Clear does not restart the numbering, so a gap shows that records were dropped.
  entry["seq"] = next_seq_++;
  entries_.push_back(std::move(entry));
  while (entries_.size() > kMaxEntries) entries_.pop_front();
}

nlohmann::json Journal::Entries() const {
  std::lock_guard<std::mutex> lock(mu_);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& e : entries_) list.push_back(e);
  return {{"requests", list}};
}

void Journal::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  entries_.clear();
}

}  // namespace ko::emulator
