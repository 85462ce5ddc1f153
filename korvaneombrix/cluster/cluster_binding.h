#pragma once
// The cluster's attributes, declared once: the cluster record (create and modify requests,
// reads, both data sources) and the process arguments, a record of their own read and sent by a
// second call.

#include "client/korvaneombrix/clusters.h"
#include "plugin/binding.h"

namespace korvaneombrix {

// The group of the flat provider attributes: a change of one sends the whole provider settings.
inline constexpr const char* kProviderSettingsGroup = "provider_settings";

// Every attribute of the cluster record.
const plugin::Binding<Cluster>& ClusterBinding();
// `advanced_configuration`, the process arguments of the cluster.
const plugin::Binding<ProcessArgs>& ProcessArgsBinding();

// The resource schema: both bindings' attributes.
plugin::SchemaMap ClusterResourceSchema();

// Completes an expanded request as the service expects it: AWS settings get an encrypted volume
// unless written otherwise; other clouds send no AWS disk settings.
void CompleteProviderSettings(Cluster& req);

}  // namespace korvaneombrix
