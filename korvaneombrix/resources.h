#pragma once
// The constructors of the provider's resource types and data sources, and the
// small helpers they share.

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "plugin/schema.h"

namespace korvaneombrix {

// korvaneombrix_project.
std::shared_ptr<plugin::Resource> resourceKorvaneOmbrixProject();
// Data source korvaneombrix_project: one project by name.
std::shared_ptr<plugin::Resource> dataSourceKorvaneOmbrixProject();
// Data source korvaneombrix_projects: every visible project.
std::shared_ptr<plugin::Resource> dataSourceKorvaneOmbrixProjects();
// korvaneombrix_project_ip_whitelist.
std::shared_ptr<plugin::Resource> resourceKorvaneOmbrixProjectIPWhitelist();
// korvaneombrix_database_user.
std::shared_ptr<plugin::Resource> resourceKorvaneOmbrixDatabaseUser();
// Data source korvaneombrix_database_user: one user by name.
std::shared_ptr<plugin::Resource> dataSourceKorvaneOmbrixDatabaseUser();
// Data source korvaneombrix_database_users: the users of a project.
std::shared_ptr<plugin::Resource> dataSourceKorvaneOmbrixDatabaseUsers();

// The API client held by the provider value, or null before configure.
inline Client* clientOf(const plugin::Meta& meta) { return static_cast<Client*>(meta.get()); }
// The error of an operation that runs before the provider was configured.
inline base::Error notConfigured() {
  return base::Error("the provider is not configured: no API client");
}

// A descriptor of the given kind with the given flags set.
plugin::Schema schemaAttr(plugin::Kind kind, bool required, bool optional, bool computed,
                          bool force_new = false);
// A list or set of nested blocks.
plugin::Schema schemaBlocks(plugin::Kind kind, std::shared_ptr<plugin::Resource> elem,
                            bool required, bool optional, bool computed);

}  // namespace korvaneombrix
