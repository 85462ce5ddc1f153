#pragma once
// The `delivery_type` map of a restore job: its check and how it reads.

#include <string>

#include "plugin/resource_data.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// Checks a `delivery_type` map: exactly one of `automated` and `download` set to "true"; an
// automated restore names its target cluster and project, a download names neither.
plugin::ValidationResult ValidateDeliveryType(const plugin::Value& v, const std::string& key);

// The text of the entry `delivery_type.<name>`, or "" when it is absent or not text.
std::string DeliveryEntry(const plugin::ResourceData& d, const std::string& name);

}  // namespace korvaneombrix
