// Data source korvaneombrix_database_users: the database users of a project, page after page.
#include "client/korvaneombrix/database_users.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/database_user/database_user_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// Lists the database users of one project and stores them as the `results` list. ListEveryPage
// gathers the records through the lambda, the binding turns each into an object, and the
// identifier is set only once the list is stored. The factory below describes those objects with
// the same binding, which keeps the schema and the recorded values in step.
Error ReadDataSourceDatabaseUsers(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  auto listed = ListEveryPage<DatabaseUser>(
      [&](const ListOptions* opts) { return c.database_users->List(ctx, project, opts); });
  if (listed.err) return Prefixed("error getting database users information", listed.err);
  plugin::ValueList users;
  for (const DatabaseUser& u : listed.value)
    users.push_back(DatabaseUserBinding().FlattenObject(u));
  if (Error e = SetFields(d, "database users", {{"results", plugin::Value(std::move(users))}}))
    return e;
  // The identifier is generated on each read, so it says nothing about the project or the users
  // found.
  d.SetId(plugin::PrefixedUniqueId("ostrell-"));
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceDatabaseUsers() {
  auto user = std::make_shared<plugin::Resource>();
  // No lookup arguments are passed, so project_id and username are plain computed attributes
  // inside each result.
  user->schema = DatabaseUserDataSourceSchema();

  auto r = std::make_shared<plugin::Resource>();
  // Required alone would still admit an empty string, which NoZeroValues turns down.
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .validate_func = plugin::NoZeroValues(),
                             .description = "Identifier of the project whose users are listed."};
  r->schema["results"] = {.type = Kind::List,
                          .computed = true,
                          .elem = user,
                          .description = "One block per database user of the project.",
                          .nesting = plugin::Nesting::kAttribute};
  r->read = Operation(ReadDataSourceDatabaseUsers);
  return r;
}

}  // namespace korvaneombrix
