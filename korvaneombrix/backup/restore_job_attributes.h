#pragma once
// The attributes that the restore-job data sources read from a restore-job record.

#include <memory>
#include <vector>

#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "korvaneombrix/backup/snapshot_attributes.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// cancelled, created_at, delivery_type, delivery_url, expired, expires_at, finished_at,
// snapshot_id, target_project_id, target_cluster_name and timestamp, in the order the reads
// set them.
const std::vector<ComputedAttribute>& RestoreJobComputedAttributes();

// The values of those attributes for one job, in the same order.
std::vector<plugin::Value> RestoreJobComputedValues(const CloudProviderSnapshotRestoreJob& j);

// The descriptor of one of those attributes (`delivery_url` is a list of strings).
plugin::Schema RestoreJobComputedSchema(const ComputedAttribute& a);

// The element of the restore-job list's `results`: `id` and the computed attributes.
std::shared_ptr<plugin::Resource> RestoreJobBlock();

// One `results` element per job, in order.
plugin::Value FlattenCloudProviderSnapshotRestoreJobs(
    const std::vector<CloudProviderSnapshotRestoreJob>& jobs);

// The delivery addresses as a list value.
plugin::Value DeliveryURLs(const CloudProviderSnapshotRestoreJob& j);

}  // namespace korvaneombrix
