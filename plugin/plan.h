#pragma once
// Planning a resource change from its configuration and prior state.

#include <vector>

#include "base/error.h"
#include "plugin/diagnostics.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

// One planning error and the attribute it is about.
struct PlanError {
  AttrPath path;
  Error err;
};

struct PlanResult {
  Value planned;
  std::vector<AttrPath> requires_replace;
  std::vector<PlanError> errors;  // every error, each with its attribute
  Error err;                      // the first of `errors`
};

// Plans the new object for `schema` (implicit `id` included) from the written
// configuration and the prior state (null on create).
PlanResult PlanChange(const SchemaMap& schema, const Value& prior, const Value& config);

// True when a written value of attribute `s` describes `value`: planning it against `value` as
// the prior gives `value`, or another spelling of it (left-out computed parts, defaults and
// values compared by meaning considered). Lets a
// read keep what the configuration says where the service's answer reads the same.
bool WrittenReadsAs(const Schema& s, const Value& written, const Value& value);

// The configuration with defaults and environment defaults filled in for
// attributes left unwritten (top level and inside nested blocks).
Result<Value> ApplyDefaults(const SchemaMap& schema, const Value& config);

// The default of a descriptor, converted to its kind; null when it has none.
Result<Value> DefaultFor(const Schema& s);

}  // namespace plugin
