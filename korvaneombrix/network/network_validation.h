#pragma once
// The rules of network containers and peering connections that need no service: checked on the
// configuration at plan time, and again by create for the values that were not known then.

#include <string>
#include <vector>

#include "base/error.h"
#include "korvaneombrix/common/config_view.h"
#include "plugin/resource_data.h"
#include "plugin/schema.h"

namespace korvaneombrix {

// The container's provider rules: AWS needs `region_name`, AZURE needs `region`.
std::vector<std::string> ContainerRuleErrors(const ConfigView& at);
// The connection's provider rules: every attribute its provider needs and that is missing, in
// one message.
std::vector<std::string> PeeringRuleErrors(const ConfigView& at);

// Plan-time checks of a container or connection configuration over `schema` (which must
// outlive them).
plugin::ObjectValidateFunc ValidateContainerConfig(const plugin::SchemaMap* schema);
plugin::ObjectValidateFunc ValidatePeeringConfig(const plugin::SchemaMap* schema);

// What create checks before any request: the rules, then the regions and CIDR blocks it sends.
base::Error ContainerCreateChecks(const plugin::ResourceData& d);
base::Error PeeringCreateChecks(const plugin::ResourceData& d);

}  // namespace korvaneombrix
