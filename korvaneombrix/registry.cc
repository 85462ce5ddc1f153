// The registries: one line per resource type and data source.
#include "korvaneombrix/registry.h"

namespace korvaneombrix {

void RegisterResources(Registry&) {}

void RegisterDataSources(Registry&) {}

}  // namespace korvaneombrix
