// Data source korvaneombrix_database_user: one database user looked up by name.
#include "client/korvaneombrix/database_users.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/database_user/database_user_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// Looks up one database user by project and name and records the answer through the shared
// binding. The factory below pairs this read with a schema in which the two lookup arguments are
// required and the remaining attributes come from the binding.
Error ReadDataSourceDatabaseUser(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  const std::string username = d.Get("username").as_string();
  auto got = c.database_users->Get(ctx, project, username);
  if (got.err) return Prefixed("error getting database user information", got.err);
  // The binding writes group_id to project_id, so an answer without it would otherwise blank the
  // project the caller gave.
  if (got.value.group_id.empty()) got.value.group_id = project;
  if (Error e = DatabaseUserBinding().Flatten(got.value, d, "database user (" + d.Id() + ")"))
    return e;
  // Set last, so a failed request or flatten returns before the identifier changes.
  d.SetId(got.value.username);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceDatabaseUser() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = DatabaseUserDataSourceSchema(
      {{"project_id",
        {.type = Kind::String,
         .required = true,
         .description = "Identifier of the project the user belongs to."}},
       {"username",
        {.type = Kind::String, .required = true, .description = "Name of the database user."}}});
  r->read = Operation(ReadDataSourceDatabaseUser);
  return r;
}

}  // namespace korvaneombrix
