#pragma once
// The nested elements of the cluster's attributes.

#include <memory>

#include "plugin/schema.h"

namespace korvaneombrix {

// The element of `replication_specs`: a zone with its regions.
std::shared_ptr<plugin::Resource> ReplicationSpecElement();
// The element of `bi_connector` (its keys).
std::shared_ptr<plugin::Resource> BiConnectorElement();
// The element of `advanced_configuration` (its keys).
std::shared_ptr<plugin::Resource> AdvancedConfigurationElement();

}  // namespace korvaneombrix
