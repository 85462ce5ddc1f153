#pragma once
// The ephemeral resource types: values a run opens when it needs them and closes at its end.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "plugin/ephemeral.h"

namespace korvaneombrix {

// The wall clock that expiry dates are counted from.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

// korvaneombrix_temporary_database_user: a database user that lives for one run, with its
// expiry date (now from `now`, plus `ttl`) at the service as a fallback.
std::shared_ptr<plugin::EphemeralResource> EphemeralTemporaryDatabaseUser(WallClock now = [] {
  return std::chrono::system_clock::now();
});

// Adds every ephemeral resource type, keyed by its name.
void RegisterEphemeralResources(
    std::map<std::string, std::shared_ptr<plugin::EphemeralResource>>& r);

}  // namespace korvaneombrix
