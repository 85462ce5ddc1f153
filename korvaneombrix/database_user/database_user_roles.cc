// Role and user conversions of the database user types.
#include "korvaneombrix/database_user/database_user_roles.h"

#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"

namespace korvaneombrix {

using plugin::Value;

// Turns each role block into a record by key. A block with only `role_name` "read" and
// `database_name` "shop" gives Role{"read", "shop", ""}.
std::vector<Role> expandRoles(const plugin::ResourceData& d) {
  std::vector<Role> roles;
  for (const Value& b : d.Get("roles").as_list()) {
    const auto& m = b.as_map();
    // Looks the key up with find because the map is const and may lack it; a missing entry becomes
    // empty text.
    auto text = [&m](const char* name) -> std::string {
      auto it = m.find(name);
      return it == m.end() ? std::string() : it->second.as_string();
    };
    roles.push_back(Role{text("role_name"), text("database_name"), text("collection_name")});
  }
  return roles;
}

// The inverse of expandRoles, using the same three keys. An empty collection name is written as ""
// and not left out, so it reads back as the same record.
Value flattenRoles(const std::vector<Role>& roles) {
  plugin::ValueList out;
  for (const Role& r : roles) {
    out.push_back(plugin::ValueMap{{"role_name", r.RoleName},
                                   {"database_name", r.DatabaseName},
                                   {"collection_name", r.CollectionName}});
  }
  return out;
}

// Copies four fields and leaves the password out, so it does not reach the data source's results.
// GroupID appears under the name `project_id`.
Value flattenDBUsers(const std::vector<DatabaseUser>& users) {
  plugin::ValueList out;
  for (const DatabaseUser& u : users) {
    out.push_back(plugin::ValueMap{{"roles", flattenRoles(u.Roles)},
                                   {"username", u.Username},
                                   {"project_id", u.GroupID},
                                   {"database_name", u.DatabaseName}});
  }
  return out;
}

// Shared by the resource and the single-user data source. It sets neither `project_id` nor a
// password, so callers that need those must set them on their own.
base::Error setDatabaseUserAttributes(plugin::ResourceData& d, const DatabaseUser& u,
                                      const std::string& id) {
  return setFields(d, "database user (" + id + ")",
                   {{"username", u.Username},
                    {"database_name", u.DatabaseName},
                    {"roles", flattenRoles(u.Roles)}});
}

// The data sources pass (false, true) for output only; the resource passes (true, true), so its
// roles can be configured or taken from the service.
std::shared_ptr<plugin::Resource> roleBlock(bool optional, bool computed) {
  auto r = std::make_shared<plugin::Resource>();
  // Captures the two flags by reference, which holds because it is called only before this
  // function returns.
  auto attr = [&](const char* description) {
    return plugin::Schema{.type = plugin::Kind::String,
                          .optional = optional,
                          .computed = computed,
                          .description = description};
  };
  r->schema["role_name"] = attr("Name of the role granted.");
  r->schema["database_name"] = attr("Database on which the role is granted.");
  r->schema["collection_name"] = attr("Collection on which the role is granted, if only one.");
  return r;
}

}  // namespace korvaneombrix
