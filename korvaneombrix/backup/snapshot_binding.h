#pragma once
// The attributes of a cloud-provider snapshot, declared once: the resource schema, the
// data-source schemas, the create request and every read come from this table.

#include <string>

#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "plugin/binding.h"

namespace korvaneombrix {

// A snapshot as its attributes see it: the service's record and the cluster that holds it.
struct SnapshotRecord : CloudProviderSnapshot {
  std::string project_id;
  std::string cluster_name;
};

// The binding of korvaneombrix_cloud_provider_snapshot and its data sources.
const plugin::Binding<SnapshotRecord>& SnapshotBinding();

// Checks `retention_in_days`: the service keeps a snapshot at least one day.
plugin::ValidationResult ValidateRetentionDays(const plugin::Value& v, const std::string& key);

}  // namespace korvaneombrix
