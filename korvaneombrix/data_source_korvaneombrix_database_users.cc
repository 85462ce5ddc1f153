// Data source korvaneombrix_database_users: the database users of a project (first page).
#include "client/korvaneombrix/database_users.h"
#include "korvaneombrix/database_user_roles.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// One List call fills `results`, and the generated id is set last, so a missing client, a failed
// listing or a failed Set each returns before SetId is reached.
Error dataSourceKorvaneOmbrixDatabaseUsersRead(const Context* ctx, ResourceData& d,
                                               const plugin::Meta& meta) {
  Client* c = clientOf(meta);
  // Tested before `c` is used below, so a provider without a client gives an error and not a null
  // dereference.
  if (!c) return notConfigured();
  const std::string project = d.Get("project_id").as_string();
  // The null options ask for no particular page and there is no loop, so one request is all this
  // read makes.
  auto listed = c->DatabaseUsers->List(ctx, project, nullptr);
  if (listed.err) return Error("error getting database users information: " + listed.err.message());
  if (Error e = d.Set("results", flattenDBUsers(listed.value)))
    return Error("error setting `result` for database users: " + e.message());
  d.SetId(plugin::PrefixedUniqueId("ostrell-"));
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> dataSourceKorvaneOmbrixDatabaseUsers() {
  // The keys declared here have to match those flattenDBUsers writes for each user: `project_id`,
  // `username`, `database_name` and `roles`.
  auto user = std::make_shared<plugin::Resource>();
  user->schema["project_id"] = schemaAttr(Kind::String, false, false, true);
  user->schema["username"] = schemaAttr(Kind::String, false, false, true);
  user->schema["database_name"] = schemaAttr(Kind::String, false, false, true);
  user->schema["roles"] = schemaBlocks(Kind::List, roleBlock(false, true), false, false, true);

  auto r = std::make_shared<plugin::Resource>();
  // Built as a local first, so that the validator can be attached before the schema is copied into
  // the map.
  plugin::Schema project = schemaAttr(Kind::String, true, false, false);
  project.validate_func = plugin::NoZeroValues();
  r->schema["project_id"] = project;
  r->schema["results"] = schemaBlocks(Kind::List, user, false, false, true);
  r->read = dataSourceKorvaneOmbrixDatabaseUsersRead;
  return r;
}

}  // namespace korvaneombrix
