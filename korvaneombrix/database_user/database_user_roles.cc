// Role and user conversions of the database user types.
#include "korvaneombrix/database_user/database_user_roles.h"

#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"

namespace korvaneombrix {

using plugin::Value;

// Converts role and user records to and from the plugin values of the database user types.
// Configured `roles` blocks become Role records through ExpandRoles; on the way back, FlattenRoles
// builds the role blocks that both FlattenDBUsers and SetDatabaseUserAttributes nest inside a
// user. RoleBlock declares the same three keys that the two conversions use, so a key renamed in
// one place must be renamed in the others.
std::vector<Role> ExpandRoles(const plugin::ResourceData& d) {
  std::vector<Role> roles;
  for (const Value& b : d.Get("roles").as_list()) {
    const auto& m = b.as_map();
    // A key the block lacks gives an empty string instead of an error, so a role without a
    // collection gets an empty collection_name.
    auto text = [&m](const char* name) -> std::string {
      auto it = m.find(name);
      return it == m.end() ? std::string() : it->second.as_string();
    };
    roles.push_back(Role{text("role_name"), text("database_name"), text("collection_name")});
  }
  return roles;
}

Value FlattenRoles(const std::vector<Role>& roles) {
  plugin::ValueList out;
  for (const Role& r : roles) {
    out.push_back(plugin::ValueMap{{"role_name", r.role_name},
                                   {"database_name", r.database_name},
                                   {"collection_name", r.collection_name}});
  }
  return out;
}

Value FlattenDBUsers(const std::vector<DatabaseUser>& users) {
  plugin::ValueList out;
  for (const DatabaseUser& u : users) {
    // The record's group_id is what the attributes call `project_id`.
    out.push_back(plugin::ValueMap{{"roles", FlattenRoles(u.roles)},
                                   {"username", u.username},
                                   {"project_id", u.group_id},
                                   {"database_name", u.database_name}});
  }
  return out;
}

base::Error SetDatabaseUserAttributes(plugin::ResourceData& d, const DatabaseUser& u,
                                      const std::string& id) {
  // The label carries the identifier, so a failure for id "x" speaks of "database user (x)".
  return SetFields(d, "database user (" + id + ")",
                   {{"username", u.username},
                    {"database_name", u.database_name},
                    {"roles", FlattenRoles(u.roles)}});
}

std::shared_ptr<plugin::Resource> RoleBlock(bool optional, bool computed) {
  auto r = std::make_shared<plugin::Resource>();
  // Captures both flags by reference, so the three attributes cannot differ in being optional or
  // computed.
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
