// The control API: faults, journal, reset, forced states and delays, outside digest auth.
#pragma once

#include <atomic>
#include <string>

#include "emulator/digest.h"
#include "emulator/faults.h"
#include "emulator/journal.h"
#include "emulator/store.h"

namespace ko::emulator {

// What the control API works on.
struct ControlContext {
  Store& store;
  FaultTable& faults;
  Journal& journal;
  DigestAuth& auth;
  std::atomic<long long>& latency_ms;  // the delay of every public API answer
};

// Result of one control call.
struct ControlResult {
  int status = 200;
  json body = json::object();
};

// Runs one control call; path is relative to "/__control/" (e.g. "faults").
ControlResult HandleControl(ControlContext& ctx, const std::string& method, const std::string& path,
                            const std::string& body);

// Delays as JSON ({"clusterCreate": ms, ...}) and back; false with a message when invalid.
json DelaysToJson(const Delays& d);
bool DelaysFromJson(const json& j, Delays* d, std::string* error);

// Forces members of one stored object (see docs/emulator.md); false with a message.
bool ForceState(Store& s, const json& spec, std::string* error);

}  // namespace ko::emulator
