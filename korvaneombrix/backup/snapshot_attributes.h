#pragma once
// The attributes that the snapshot data sources read from a snapshot record.

#include <memory>
#include <vector>

#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// One computed attribute: its name, kind and description.
struct ComputedAttribute {
  const char* name;
  plugin::Kind kind;
  const char* description;
};

// created_at, description, expires_at, master_key_uuid, korvaned_version, snapshot_type,
// status, storage_size_bytes and type, in the order the reads set them.
const std::vector<ComputedAttribute>& SnapshotComputedAttributes();

// The values of those attributes for one snapshot, in the same order.
std::vector<plugin::Value> SnapshotComputedValues(const CloudProviderSnapshot& s);

// The element of the snapshot list's `results`: `id` and the computed attributes.
std::shared_ptr<plugin::Resource> SnapshotBlock();

// One `results` element per snapshot, in order.
plugin::Value FlattenCloudProviderSnapshots(const std::vector<CloudProviderSnapshot>& snapshots);

}  // namespace korvaneombrix
