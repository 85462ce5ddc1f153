#pragma once
// The project an import names, checked before anything is recorded: an identifier of another
// form, or a project the service does not hold, is an error naming it, never an empty import.

#include <string>

#include "base/context.h"
#include "base/error.h"
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix {

// Fails unless `project_id` is 24 hexadecimal digits and names a project the service holds;
// `what` names the object being imported, e.g. "a private IP mode".
base::Error CheckImportedProject(const Context* ctx, Client& c, const std::string& what,
                                 const std::string& project_id);

}  // namespace korvaneombrix
