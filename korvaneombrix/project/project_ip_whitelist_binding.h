#pragma once
// The attributes of korvaneombrix_project_ip_whitelist, declared once.

#include <string>
#include <vector>

#include "client/korvaneombrix/project_ip_whitelist.h"
#include "plugin/binding.h"

namespace korvaneombrix {

// The entries of one project's whitelist that a resource manages.
struct ProjectIPWhitelistGroup {
  std::string project_id;
  std::vector<ProjectIPWhitelist> entries;
};

// The binding of korvaneombrix_project_ip_whitelist to its project and entries.
const plugin::Binding<ProjectIPWhitelistGroup>& ProjectIPWhitelistBinding();

}  // namespace korvaneombrix
