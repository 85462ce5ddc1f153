#pragma once
// What the network container resource and data sources share.

#include <string>

#include "client/korvaneombrix/containers.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The service's spelling of a container region ("us-east-1" -> "US_EAST_1"); text that the
// region table does not hold is kept as written.
std::string ContainerRegionState(const plugin::Value& v);

// The resource identifier of a container: project_id and container_id.
std::string ContainerStateID(const std::string& project_id, const std::string& container_id);

}  // namespace korvaneombrix
