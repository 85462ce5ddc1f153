#pragma once
// User-settable time limits: the optional `timeouts` block of resources that wait.

#include <chrono>
#include <string_view>

#include "base/error.h"
#include "plugin/schema.h"

namespace plugin {

// The name of the block.
inline constexpr const char* kTimeoutsBlock = "timeouts";

// Parses a duration as the host ecosystem writes it: "90m", "1h30m", "45s", "1.5h", "300ms".
base::Result<std::chrono::milliseconds> ParseDuration(std::string_view text);

// The schema a resource type is served with: its attributes plus, when it declares default time
// limits, the optional `timeouts` block with one duration attribute per operation.
SchemaMap ServedSchema(const Resource& r);

}  // namespace plugin
