#pragma once
// Helpers of the korvaneombrix_project_ip_whitelist resource.

#include <cstdint>
#include <string>
#include <vector>

#include "client/korvaneombrix/project_ip_whitelist.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The set hash of one whitelist block: its IP address as written, else the
// canonical network text of its CIDR block (prefix length included).
int64_t FilterParamsHash(const plugin::Value& block);

// The keys of the entries in list order (CIDR block, else IP address); entries without one are
// skipped.
std::vector<std::string> WhiteListMap(const std::vector<ProjectIPWhitelist>& entries);

// The resource identifier of the whitelist holding `entries`: project_id and the entries' keys.
std::string EntriesID(const std::string& project, const std::vector<ProjectIPWhitelist>& entries);

// Refuses a whitelist entry that sets both cidr_block and ip_address, or neither.
plugin::ValidationResult ValidateWhitelistEntry(const plugin::Value& entry);

}  // namespace korvaneombrix
