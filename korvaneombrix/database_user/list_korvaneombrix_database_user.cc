// List resource korvaneombrix_database_user: the database users of a project.
#include "client/korvaneombrix/database_users.h"
#include "korvaneombrix/common/lister.h"
#include "korvaneombrix/resources.h"

namespace korvaneombrix {

// Builds the list type that enumerates a project's database users. ListOperation receives the
// managed resource and a callback that reads `project_id` and gives ListInto two functions: one
// fetches users with the list options it is handed, the other turns each user into a display name
// and the same UserStateID identifier the managed resource uses.
std::shared_ptr<plugin::ListResourceType> ListResourceDatabaseUser(
    std::shared_ptr<const plugin::Resource> managed) {
  auto l = std::make_shared<plugin::ListResourceType>();
  l->schema["project_id"] =
      ListProjectIDSchema("Identifier of the project whose users are listed.");
  l->list = ListOperation(std::move(managed), [](const plugin::Value& config, Lister& lister,
                                                 Client& c) {
    const std::string project = plugin::Field(config, "project_id").as_string();
    return ListInto<DatabaseUser>(
        lister, "database users of project " + project,
        [&](const ListOptions* opts) {
          return c.database_users->List(lister.ctx(), project, opts);
        },
        [&](const DatabaseUser& u) {
          return ListedObject{.display_name = u.username, .id = UserStateID(project, u.username)};
        });
  });
  return l;
}

}  // namespace korvaneombrix
