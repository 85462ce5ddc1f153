#pragma once
// Write-only attributes: values an operation reads from the configuration only, which never
// appear in a plan, a state or any answer to the host.

#include <string>
#include <vector>

#include "plugin/diagnostics.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace plugin {

// The host versions that can send write-only values, as users read them in messages.
inline constexpr const char* kWriteOnlyHosts = "OpenTofu 1.11 or later, or terraform 1.11 or later";

// What is wrong with the write-only declarations of a schema map, one text per attribute
// ("<attr>: ..."); empty when they are sound. `managed` is true for a resource type's own
// attributes; data sources, the provider configuration and nested blocks take none.
std::vector<std::string> WriteOnlyProblems(const SchemaMap& m, bool managed);

// The object value with every write-only attribute null (other values are left as they are).
Value WithoutWriteOnly(const SchemaMap& m, const Value& obj);

// Adds one error per write-only attribute that `config` sets (known or not), for a host that
// did not say it can send write-only values: such a host would plan and store them.
void RefuseWriteOnly(const SchemaMap& m, const Value& config, Diagnostics* diags);

}  // namespace plugin
