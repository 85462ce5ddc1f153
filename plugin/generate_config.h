#pragma once
// The configuration a user would write for an existing object, generated from its state.

#include "plugin/schema.h"
#include "plugin/value.h"

namespace plugin {

// From a state value under `schema` (the schema the type is served with): required attributes
// kept; optional ones kept when set to something other than their declared default (or, without
// one, other than their kind's zero value, which plans the same); null for computed-only,
// write-only and sensitive attributes, for `id` and for `timeouts`; nested blocks kept element
// by element under the same rules.
Value GenerateConfig(const SchemaMap& schema, const Value& state);

}  // namespace plugin
