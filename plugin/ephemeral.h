#pragma once
// Ephemeral resource types: values opened when a run needs them and closed when it ends, never
// kept in a plan or state.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "plugin/notes.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace plugin {

using RenewTime = std::optional<std::chrono::system_clock::time_point>;

// What Open answers.
struct EphemeralOpenResult {
  // The result object under the type's schema: the attributes it leaves out take the
  // configuration's values (defaults applied).
  Value result{};
  std::string private_data{};  // handed to Renew and Close
  RenewTime renew_at{};        // when the host should call Renew; none: never
  Notes notes{};               // an error note fails the open
};

// What Renew answers.
struct EphemeralRenewResult {
  std::string private_data{};  // replaces the one the host holds; return it unchanged if unsure
  RenewTime renew_at{};        // the next renewal; none: renewing stops
  Notes notes{};
};

// Opens one instance: (stop context, configuration with defaults, provider value).
using EphemeralOpenFunc =
    std::function<EphemeralOpenResult(const Context* ctx, const Value& config, const Meta& meta)>;
// Extends the lease of an open instance; never changes its result.
using EphemeralRenewFunc = std::function<EphemeralRenewResult(
    const Context* ctx, const std::string& private_data, const Meta& meta)>;
// Releases the remote object of an instance; warnings are allowed.
using EphemeralCloseFunc =
    std::function<Notes(const Context* ctx, const std::string& private_data, const Meta& meta)>;

// An ephemeral resource type. Its schema reuses attribute descriptors: the arguments the user
// writes, and the results as computed attributes.
struct EphemeralResource {
  SchemaMap schema{};
  // Rules across the written attributes, checked at validate time when every value is known.
  ObjectValidateFunc validate{};
  EphemeralOpenFunc open{};
  EphemeralRenewFunc renew{};  // empty: the private data comes back unchanged, no renewal
  EphemeralCloseFunc close{};  // empty: nothing to release
};

}  // namespace plugin
