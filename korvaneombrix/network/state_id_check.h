#pragma once
// The identifiers an update or delete needs from the resource id, checked before any request or
// wait, so that a state that lacks one fails at once instead of after the first wait delay.

#include <string>
#include <vector>

#include "base/error.h"
#include "korvaneombrix/common/state_id.h"

namespace korvaneombrix {

// Nothing when every one of `names` is set in `ids`; else "`<name>` is missing from the
// resource id" for the first one that is empty.
base::Error CheckStateIds(const StateIDValues& ids, const std::vector<std::string>& names);

}  // namespace korvaneombrix
