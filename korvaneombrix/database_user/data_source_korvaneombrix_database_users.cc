// Data source korvaneombrix_database_users: the database users of a project, page after page.
#include "client/korvaneombrix/database_users.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/database_user/database_user_roles.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

Error ReadDataSourceDatabaseUsers(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  auto listed = ListEveryPage<DatabaseUser>(
      [&](const ListOptions* opts) { return c.database_users->List(ctx, project, opts); });
  if (listed.err) return Prefixed("error getting database users information", listed.err);
  if (Error e = SetFields(d, "database users", {{"results", FlattenDBUsers(listed.value)}}))
    return e;
  d.SetId(plugin::PrefixedUniqueId("ostrell-"));
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceDatabaseUsers() {
  auto user = std::make_shared<plugin::Resource>();
  user->schema["project_id"] = {.type = Kind::String,
                                .computed = true,
                                .description = "Identifier of the project the user belongs to."};
  user->schema["username"] = {
      .type = Kind::String, .computed = true, .description = "Name of the database user."};
  user->schema["database_name"] = {.type = Kind::String,
                                   .computed = true,
                                   .description = "Database against which the user authenticates."};
  user->schema["roles"] = {.type = Kind::List,
                           .computed = true,
                           .elem = RoleBlock(false, true),
                           .description = "Roles granted to the user, in the service's order."};

  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .validate_func = plugin::NoZeroValues(),
                             .description = "Identifier of the project whose users are listed."};
  r->schema["results"] = {.type = Kind::List,
                          .computed = true,
                          .elem = user,
                          .description = "One block per database user of the project."};
  r->read = Operation(ReadDataSourceDatabaseUsers);
  return r;
}

}  // namespace korvaneombrix
