#pragma once
// The rules across a database user's attributes, checked before anything is sent.

#include <vector>

#include "base/error.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// Validate: `password` and `password_wo` are two ways of giving one password; at most one is
// written. The error points at `password_wo`.
plugin::ValidationResult ValidateDatabaseUser(const plugin::Value& config);

// Plan: a user that holds roles keeps at least one. The service keeps every role of a user when
// an update sends none, so a configuration that removes them all (an empty or left-out `roles`)
// would plan a change the service never makes; it is refused, at `roles`.
std::vector<base::Error> PlanDatabaseUser(const plugin::Value& prior, const plugin::Value& config,
                                          plugin::Value* planned);

}  // namespace korvaneombrix
