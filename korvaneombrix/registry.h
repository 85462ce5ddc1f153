#pragma once
// The registries of resource types and data sources, keyed by type name.

#include <map>
#include <memory>
#include <string>

#include "plugin/schema.h"

namespace korvaneombrix {

using Registry = std::map<std::string, std::shared_ptr<plugin::Resource>>;

// Adds every resource type of the provider.
void RegisterResources(Registry& r);
// Adds every data source of the provider.
void RegisterDataSources(Registry& r);

}  // namespace korvaneombrix
