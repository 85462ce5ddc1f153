#pragma once
// The registries of resource types, data sources and list resources, keyed by type name.

#include <map>
#include <memory>
#include <string>

#include "plugin/schema.h"

namespace korvaneombrix {

using Registry = std::map<std::string, std::shared_ptr<plugin::Resource>>;
using ListRegistry = std::map<std::string, std::shared_ptr<plugin::ListResourceType>>;

// Adds every resource type of the provider.
void RegisterResources(Registry& r);
// Adds every data source of the provider.
void RegisterDataSources(Registry& r);
// Adds the list resource of every type in `resources` (as RegisterResources fills it) that the
// service can list, each reading through the registered type.
void RegisterListResources(const Registry& resources, ListRegistry& l);

}  // namespace korvaneombrix
