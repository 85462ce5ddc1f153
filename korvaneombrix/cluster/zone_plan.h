#pragma once
// Planning of the cluster's zones: each written zone follows the zone of the prior state it
// stands for, not the zone at its position.

#include <vector>

#include "base/error.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The cluster's plan hook for `replication_specs`: in an update, plans each written zone against
// the prior zone it stands for (MatchZones) and each of its regions against the prior region of
// the same region, so that the zone identifiers and the counts the service chose stay known where
// their zone and region stay, and are unknown only in new ones. A zone or region that means what
// its prior says (a region in another spelling) plans as the prior. Leaves a create and a
// replacement as they are planned.
std::vector<base::Error> PlanZones(const plugin::Value& prior, const plugin::Value& config,
                                   plugin::Value* planned);

}  // namespace korvaneombrix
