#pragma once
// Checking written region names against the region table, with the nearest name as a hint.

#include <string>
#include <vector>

#include "base/error.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The table row nearest to `text` (letter case and "-"/"_" ignored) when it is close enough to
// be a slip of the keyboard, in the form the attribute takes ("us-east-1" with the option
// "network_peering", else "US_EAST_1"); "" when none is.
std::string NearestRegion(const std::string& text, const std::vector<std::string>& opts = {});

// The name of `names` nearest to `text` (letter case ignored) when it is close enough to be a
// slip of the keyboard (a misspelt map key, say); "" when none is.
std::string NearestName(const std::string& text, const std::vector<std::string>& names);

// Nothing when `value` is a region of the table; else an error naming `attribute` and the value,
// with the nearest region when one is close.
base::Error CheckRegion(const std::string& attribute, const plugin::Value& value,
                        const std::vector<std::string>& opts = {});

// A validator of a region attribute: known, non-empty texts must be regions of the table (an
// empty text is a region left out). Errors name `attribute` as given.
plugin::ValidateFunc ValidateRegion(std::string attribute, std::vector<std::string> opts = {});

}  // namespace korvaneombrix
