// Shared pieces of the network container resource and data sources.
#include "korvaneombrix/network/network_container.h"

#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/state_id.h"

namespace korvaneombrix {

// Turns container records, regions and identifiers into the forms the state uses.
// containerRegionState keeps the text as given when valRegion returns an error, so an unknown
// region is not reported here.
std::string containerRegionState(const plugin::Value& v) {
  auto r = valRegion(v);
  if (!r.err) return r.value;
  return v.as_string();
}

std::string containerStateID(const std::string& projectID, const std::string& containerID) {
  return encodeStateID({{"project_id", projectID}, {"container_id", containerID}});
}

// `provisioned` becomes false when the record lacks the flag; the other fields are passed on as
// they are, empty ones included.
plugin::ValueMap flattenContainer(const Container& c) {
  return {{"id", c.ID},
          {"ombrix_cidr_block", c.OmbrixCIDRBlock},
          {"provider_name", c.ProviderName},
          {"region_name", c.RegionName},
          {"region", c.Region},
          {"azure_subscription_id", c.AzureSubscriptionID},
          {"provisioned", c.Provisioned.value_or(false)},
          {"gcp_project_id", c.GCPProjectID},
          {"network_name", c.NetworkName},
          {"vpc_id", c.VPCID},
          {"vnet_name", c.VNetName}};
}

}  // namespace korvaneombrix
