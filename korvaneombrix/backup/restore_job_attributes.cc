// Restore-job records as data-source attributes.
#include "korvaneombrix/backup/restore_job_attributes.h"

namespace korvaneombrix {

using plugin::Kind;
using plugin::Value;

// Describes a restore job once, as a table of attribute names, kinds and descriptions, and turns
// job records into values that match it by position. The single-job data source uses the table and
// the values directly; the list data source gets them as maps through the flatten function and a
// matching block. An attribute must therefore be added to this table and to
// restoreJobComputedValues at the same index.
const std::vector<ComputedAttribute>& restoreJobComputedAttributes() {
  static const std::vector<ComputedAttribute> attrs = {
      {"cancelled", Kind::Bool, "Whether the job was cancelled."},
      {"created_at", Kind::String, "When the job was created."},
      {"delivery_type", Kind::String, "How the snapshot is delivered: automated or download."},
      {"delivery_url", Kind::List, "Addresses to download the snapshot from."},
      {"expired", Kind::Bool, "Whether the download offer has expired."},
      {"expires_at", Kind::String, "When the download offer expires."},
      {"finished_at", Kind::String, "When the job finished."},
      {"snapshot_id", Kind::String, "ID of the snapshot being restored."},
      {"target_project_id", Kind::String, "ID of the project to restore into."},
      {"target_cluster_name", Kind::String, "Name of the cluster to restore into."},
      {"timestamp", Kind::String, "Point in time of the restored data."},
  };
  return attrs;
}

// Copies the addresses in order; a job without any gives an empty list.
Value deliveryURLs(const CloudProviderSnapshotRestoreJob& j) {
  plugin::ValueList urls(j.DeliveryURL.begin(), j.DeliveryURL.end());
  return urls;
}

// The order is that of the table above: index 3 is delivery_url in both, and index 8 is
// target_project_id, taken from TargetGroupID.
std::vector<Value> restoreJobComputedValues(const CloudProviderSnapshotRestoreJob& j) {
  return {j.Cancelled,  j.CreatedAt,  j.DeliveryType,  deliveryURLs(j),     j.Expired,  j.ExpiresAt,
          j.FinishedAt, j.SnapshotID, j.TargetGroupID, j.TargetClusterName, j.Timestamp};
}

plugin::Schema restoreJobComputedSchema(const ComputedAttribute& a) {
  plugin::Schema s{.type = a.kind, .computed = true, .description = a.description};
  // A list needs the kind of its elements. All list attributes in the table get strings, so a list
  // of anything else would need its own case here.
  if (a.kind == Kind::List) s.elem = Kind::String;
  return s;
}

// The job's id is declared separately because the table leaves it out: the single-job data source
// takes the ID as its input job_id.
std::shared_ptr<plugin::Resource> restoreJobBlock() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["id"] = {
      .type = Kind::String, .computed = true, .description = "ID of the restore job."};
  for (const auto& a : restoreJobComputedAttributes())
    r->schema[a.name] = restoreJobComputedSchema(a);
  return r;
}

Value flattenCloudProviderSnapshotRestoreJobs(
    const std::vector<CloudProviderSnapshotRestoreJob>& jobs) {
  plugin::ValueList out;
  const auto& attrs = restoreJobComputedAttributes();
  for (const auto& j : jobs) {
    plugin::ValueMap m{{"id", j.ID}};
    std::vector<Value> values = restoreJobComputedValues(j);
    // Relies on values being as long as the table and in its order, and fills the same keys that
    // restoreJobBlock declares.
    for (size_t i = 0; i < attrs.size(); ++i) m[attrs[i].name] = values[i];
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace korvaneombrix
