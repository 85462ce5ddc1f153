#pragma once
// Attribute declarations the cluster resource and the cluster data sources share.

#include <memory>

#include "plugin/schema.h"

namespace korvaneombrix {

// The element of `replication_specs`: a zone. Writable for the resource, computed for reads.
std::shared_ptr<plugin::Resource> ReplicationSpecElement(bool writable);
// The element of `bi_connector` (its keys).
std::shared_ptr<plugin::Resource> BiConnectorElement(bool writable);
// The element of `advanced_configuration` (its keys).
std::shared_ptr<plugin::Resource> AdvancedConfigurationElement();
// Adds the 26 computed cluster attributes of the data sources to `m`.
void AddClusterDataAttributes(plugin::SchemaMap& m);

}  // namespace korvaneombrix
