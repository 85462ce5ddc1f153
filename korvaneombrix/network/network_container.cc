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

plugin::ValueMap FlattenContainer(const Container& c) {
  return {{"id", c.id},
          {"ombrix_cidr_block", c.ombrix_cidr_block},
          {"provider_name", c.provider_name},
          {"region_name", c.region_name},
          {"region", c.region},
          {"azure_subscription_id", c.azure_subscription_id},
          {"provisioned", c.provisioned.value_or(false)},
          {"gcp_project_id", c.gcp_project_id},
          {"network_name", c.network_name},
          {"vpc_id", c.vpc_id},
          {"vnet_name", c.vnet_name}};
}

}  // namespace korvaneombrix
