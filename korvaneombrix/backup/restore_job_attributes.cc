// Restore-job records as data-source attributes.
#include "korvaneombrix/backup/restore_job_attributes.h"

namespace korvaneombrix {

using plugin::Kind;
using plugin::Value;

// Turns restore-job records into data-source attributes, both as schema and as values. One static
// table holds the names, kinds and descriptions, while RestoreJobComputedValues returns a parallel
// vector that is matched to it by index alone. An attribute added to one therefore has to be added
// to the other at the same position. The block schema and the flattened elements each put `id`
// beside the table's attributes, so their keys agree.
const std::vector<ComputedAttribute>& RestoreJobComputedAttributes() {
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

Value DeliveryURLs(const CloudProviderSnapshotRestoreJob& j) {
  // A job without addresses gives an empty list.
  plugin::ValueList urls(j.delivery_url.begin(), j.delivery_url.end());
  return urls;
}

std::vector<Value> RestoreJobComputedValues(const CloudProviderSnapshotRestoreJob& j) {
  // Position decides the name: the ninth value, `target_group_id`, appears as `target_project_id`.
  // Swapping two strings would still compile and would mislabel both.
  return {j.cancelled,       j.created_at,          j.delivery_type, DeliveryURLs(j),
          j.expired,         j.expires_at,          j.finished_at,   j.snapshot_id,
          j.target_group_id, j.target_cluster_name, j.timestamp};
}

plugin::Schema RestoreJobComputedSchema(const ComputedAttribute& a) {
  plugin::Schema s{.type = a.kind, .computed = true, .description = a.description};
  // A list also needs its element kind; `delivery_url` is the one list in the table.
  if (a.kind == Kind::List) s.elem = Kind::String;
  return s;
}

std::shared_ptr<plugin::Resource> RestoreJobBlock() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["id"] = {
      .type = Kind::String, .computed = true, .description = "ID of the restore job."};
  for (const auto& a : RestoreJobComputedAttributes())
    r->schema[a.name] = RestoreJobComputedSchema(a);
  return r;
}

Value FlattenCloudProviderSnapshotRestoreJobs(
    const std::vector<CloudProviderSnapshotRestoreJob>& jobs) {
  plugin::ValueList out;
  const auto& attrs = RestoreJobComputedAttributes();
  for (const auto& j : jobs) {
    plugin::ValueMap m{{"id", j.id}};
    std::vector<Value> values = RestoreJobComputedValues(j);
    // The loop is bounded by the table, so a shorter `values` would be read past its end.
    for (size_t i = 0; i < attrs.size(); ++i) m[attrs[i].name] = values[i];
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace korvaneombrix
