// The plan-time rules of the database user resource.
#include "korvaneombrix/database_user/database_user_rules.h"

#include "plugin/attr_error.h"

namespace korvaneombrix {

using base::Error;
using plugin::Field;
using plugin::Value;

// Refuses database user configurations that contradict themselves or ask for a change the service
// would not make. ValidateDatabaseUser sees the configuration alone, while PlanDatabaseUser
// compares it with the prior state; both hand back errors tied to an attribute.
plugin::ValidationResult ValidateDatabaseUser(const Value& config) {
  plugin::ValidationResult r;
  auto written = [&](const char* name) { return !Field(config, name).is_null(); };
  if (written("password") && written("password_wo"))
    r.errors.push_back(plugin::AtAttribute(
        Error("\"password\" conflicts with \"password_wo\": set only one of them"), "password_wo"));
  return r;
}

std::vector<Error> PlanDatabaseUser(const Value& prior, const Value& config, Value*) {
  std::vector<Error> errors;
  if (prior.is_null()) return errors;  // a new user is made with what is written
  const Value& held = Field(prior, "roles");
  // With no roles held there is nothing to lose, so an empty `roles` passes.
  if (held.kind() != Value::Kind::List || held.as_list().empty()) return errors;
  const Value& roles = Field(config, "roles");
  // Roles not known yet may still turn out non-empty, so they are not refused here.
  if (roles.is_unknown()) return errors;
  // Left out and empty count alike: with one role held, `roles = []` is refused, while a list of
  // one other role passes.
  if (roles.is_null() || (roles.kind() == Value::Kind::List && roles.as_list().empty()))
    errors.push_back(plugin::AtAttribute(
        Error("a database user cannot lose every role: the service keeps a user's roles when "
              "none are sent; list the roles the user keeps in `roles`, or remove the user"),
        "roles"));
  return errors;
}

}  // namespace korvaneombrix
