#pragma once
// The rules of a cluster's settings that need no service: checked on the configuration at plan
// time, and again by create for the values that were not known then.

#include <string>
#include <vector>

#include "base/error.h"
#include "korvaneombrix/common/config_view.h"
#include "plugin/attr_error.h"
#include "plugin/resource_data.h"
#include "plugin/schema.h"

namespace korvaneombrix {

// The attribute named in messages about a zone's region.
inline constexpr const char* kZoneRegionAttribute = "replication_specs.regions_config.region_name";

// Every broken rule among the attributes `at` shows, one error each (attribute, value, rule)
// carrying the path of the attribute it is about; values not known yet break none.
std::vector<base::Error> ClusterRuleErrors(const ConfigView& at);

// The clouds whose clusters may run in `region` (in the service's form): "AWS", "GCP", "AZURE";
// none for a name outside the region table.
std::vector<std::string> RegionClouds(const std::string& region);

// The plan-time check of a cluster configuration over `schema` (which must outlive it).
plugin::ObjectValidateFunc ValidateClusterConfig(const plugin::SchemaMap* schema);

// The regions of the cluster's provider settings and zones that are not in the region table.
std::vector<std::string> ClusterRegionErrors(const plugin::ResourceData& d);

// What create checks before any request: the rules, then the regions; all broken ones at once.
base::Error ClusterCreateChecks(const plugin::ResourceData& d);

}  // namespace korvaneombrix
