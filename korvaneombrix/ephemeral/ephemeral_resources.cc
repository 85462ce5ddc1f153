// The ephemeral resource registry: one line per type.
#include "korvaneombrix/ephemeral/ephemeral_resources.h"

namespace korvaneombrix {

void RegisterEphemeralResources(
    std::map<std::string, std::shared_ptr<plugin::EphemeralResource>>& r) {
  r["korvaneombrix_temporary_database_user"] = EphemeralTemporaryDatabaseUser();
}

}  // namespace korvaneombrix
