#pragma once
// HCL text of generated configuration, laid out as the hosts' formatter lays it out: a
// resource block from a configuration value under its schema, and the import block that
// brings the object in by its identity.

#include <string>

#include "plugin/value.h"
#include "tests/e2e/query_schema.h"

namespace query {

using plugin::Value;

// An HCL expression for `v`: quoted, escaped strings, numbers, bools, `[...]` for lists, sets
// and tuples, `{ key = value }` (one per line) for maps and objects, `null` for null.
std::string HclExpression(const Value& v);

// `resource "TYPE" "NAME" { ... }`: `provider` first, then the attributes the user may write in
// name order (null ones left out, sensitive ones as `null # sensitive`), then the nested blocks.
std::string ResourceBlock(const std::string& type, const std::string& name,
                          const std::string& provider, const BlockSchema& schema,
                          const Value& config);

// `import { to = ADDRESS  provider = PROVIDER  identity = { ... } }` with the identity's
// non-null attributes.
std::string ImportBlock(const std::string& address, const std::string& provider,
                        const BlockSchema& identity_schema, const Value& identity);

}  // namespace query
