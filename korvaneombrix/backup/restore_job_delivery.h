#pragma once
// The `delivery_type` map of a restore job: its check, the request it makes, and how a job's
// delivery reads as such a map.

#include <string>

#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// Checks a `delivery_type` map: exactly one of `automated` and `download` set to "true"; an
// automated restore names its target cluster and project, a download names neither.
plugin::ValidationResult ValidateDeliveryType(const plugin::Value& v, const std::string& key);

// What a `delivery_type` map asks for.
struct DeliveryRequest {
  std::string delivery_type;  // "automated" when `automated` reads "true", else "download"
  std::string target_cluster_name;
  std::string target_group_id;
};
// The request of a `delivery_type` map (entries absent or not text read as "").
DeliveryRequest DeliveryRequestOf(const plugin::ValueMap& m);

// A job's delivery as a map: `automated` with its targets, `download`, or empty for a delivery
// type of another name.
plugin::Value DeliveryMap(const CloudProviderSnapshotRestoreJob& j);

// True when `v` is a `delivery_type` map that asks for the delivery `j` has.
bool DeliveryMapNames(const plugin::Value& v, const CloudProviderSnapshotRestoreJob& j);

}  // namespace korvaneombrix
