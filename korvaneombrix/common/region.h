#pragma once
// Cloud region names: the fixed region table and the normalisation of user input.

#include <array>
#include <string>
#include <vector>

#include "base/error.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The region table in the service's form, in lookup order (the first match wins).
extern const std::array<const char*, 65> kRegions;

// Checks `value` against the region table and returns the service's form, or
// the lower-case hyphenated form when the first option is "network_peering".
base::Result<std::string> ValRegion(const plugin::Value& value,
                                    const std::vector<std::string>& opts = {});

// True when both values name the same row of the region table (in any accepted spelling), or,
// when either names none, are the same text.
bool SameRegion(const plugin::Value& a, const plugin::Value& b);

}  // namespace korvaneombrix
