#pragma once
// The attributes of a snapshot restore job, declared once: the resource schema, the
// data-source schemas, the create request and every read come from this table.

#include <string>

#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "plugin/binding.h"
#include "plugin/value.h"

namespace korvaneombrix {

// A restore job as its attributes see it: the service's record, the cluster that holds the
// snapshot, and the `delivery_type` map the state held before a read (null in an import).
struct RestoreJobRecord : CloudProviderSnapshotRestoreJob {
  std::string project_id;
  std::string cluster_name;
  plugin::Value prior_delivery;
};

// The binding of korvaneombrix_cloud_provider_snapshot_restore_job.
const plugin::Binding<RestoreJobRecord>& RestoreJobBinding();

// The same attributes as the data sources show them: `delivery_type` as the service's text,
// and the restore target's `target_project_id` and `target_cluster_name`.
const plugin::Binding<RestoreJobRecord>& RestoreJobViewBinding();

}  // namespace korvaneombrix
