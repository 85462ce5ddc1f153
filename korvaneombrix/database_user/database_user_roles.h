#pragma once
// Conversions between role and user records and the attributes of the database user types.

#include <memory>
#include <string>
#include <vector>

#include "client/korvaneombrix/database_users.h"
#include "plugin/resource_data.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The configured `roles` as records, in list order (none when unset or empty).
std::vector<Role> ExpandRoles(const plugin::ResourceData& d);
// The role blocks of the records, in the order received.
plugin::Value FlattenRoles(const std::vector<Role>& roles);
// The user blocks of the list data source, in the order received.
plugin::Value FlattenDBUsers(const std::vector<DatabaseUser>& users);

// Sets `username`, `database_name` and `roles` from the record; `id` names the user in errors.
base::Error SetDatabaseUserAttributes(plugin::ResourceData& d, const DatabaseUser& u,
                                      const std::string& id);

// The role block: role_name, database_name, collection_name, all with the given flags.
std::shared_ptr<plugin::Resource> RoleBlock(bool optional, bool computed);

}  // namespace korvaneombrix
