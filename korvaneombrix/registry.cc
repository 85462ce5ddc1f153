// The registries: one line per resource type and data source.
#include "korvaneombrix/registry.h"

#include "korvaneombrix/resources.h"

namespace korvaneombrix {

void RegisterResources(Registry& r) {
  r["korvaneombrix_project"] = resourceKorvaneOmbrixProject();
  r["korvaneombrix_project_ip_whitelist"] = resourceKorvaneOmbrixProjectIPWhitelist();
  r["korvaneombrix_database_user"] = resourceKorvaneOmbrixDatabaseUser();
}

void RegisterDataSources(Registry& r) {
  r["korvaneombrix_project"] = dataSourceKorvaneOmbrixProject();
  r["korvaneombrix_projects"] = dataSourceKorvaneOmbrixProjects();
  r["korvaneombrix_database_user"] = dataSourceKorvaneOmbrixDatabaseUser();
  r["korvaneombrix_database_users"] = dataSourceKorvaneOmbrixDatabaseUsers();
}

}  // namespace korvaneombrix
