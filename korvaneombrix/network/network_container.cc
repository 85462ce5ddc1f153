// Shared pieces of the network container resource and data sources.
#include "korvaneombrix/network/network_container.h"

#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/state_id.h"

namespace korvaneombrix {

std::string ContainerRegionState(const plugin::Value& v) {
  auto r = ValRegion(v);
  if (!r.err) return r.value;
  return v.as_string();
}

std::string ContainerStateID(const std::string& project_id, const std::string& container_id) {
  return EncodeStateID({{"project_id", project_id}, {"container_id", container_id}});
}

}  // namespace korvaneombrix
