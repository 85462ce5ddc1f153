// The restore job's attribute table.
#include "korvaneombrix/backup/restore_job_binding.h"

#include <vector>

#include "korvaneombrix/backup/backup_binding_kit.h"
#include "korvaneombrix/backup/restore_job_delivery.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::Member;
using plugin::RequiresReplace;
using plugin::Value;
using R = RestoreJobRecord;

// Maps restore-job attributes to and from a RestoreJobRecord. RestoreJobBinding is the managed
// resource's table, and RestoreJobViewBinding derives the data sources' table from it by replacing
// one attribute. That attribute, the `delivery_type` map, has no single field behind it:
// SetDelivery splits it into three fields, and DeliveryOf produces a map again when the state is
// written. Each attribute that a configuration sets requires replacement when it changes. Both
// tables are function-local statics, built on the first call and shared afterwards.
constexpr const char* kFixed = "the service cannot change a restore job";

// The `delivery_type` map: the state's map while it names the job's delivery (several maps
// name one), else the job's delivery in the form an import records.
Value DeliveryOf(const R& r) {
  // A configuration may write `automated` = "true" with or without a `download` = "false" entry,
  // and both ask for the same delivery. Returning the state's own map keeps that spelling; the
  // form from DeliveryMap would lack the extra entry, differ from the configuration and so plan a
  // replacement. A null map, as in an import, names no delivery and falls through.
  if (DeliveryMapNames(r.prior_delivery, r)) return r.prior_delivery;
  return DeliveryMap(r);
}

// The map's entries are not checked again here. Even an empty map would turn into a download
// request; reporting it is up to ValidateDeliveryType, which the attribute names as its validator.
base::Error SetDelivery(R& r, const Value& v) {
  if (v.kind() != Value::Kind::Map) return base::Error("expected a map");
  const DeliveryRequest req = DeliveryRequestOf(v.as_map());
  r.delivery_type = req.delivery_type;
  r.target_cluster_name = req.target_cluster_name;
  r.target_group_id = req.target_group_id;
  return {};
}

}  // namespace

const plugin::Binding<RestoreJobRecord>& RestoreJobBinding() {
  // Member binds fields that RestoreJobRecord adds, RecordMember those of the service's record it
  // derives from, and the Accessor goes through a pair of functions. `snapshot_restore_job_id`
  // shows the service's plain job ID, unlike the state ID, which also carries the project and
  // cluster.
  static const plugin::Binding<R> binding({
      Member("project_id", &R::project_id,
             {.type = Kind::String,
              .required = true,
              .description = "ID of the project that holds the snapshot's cluster."},
             {RequiresReplace("a restore job belongs to its cluster")}),
      Member("cluster_name", &R::cluster_name,
             {.type = Kind::String,
              .required = true,
              .description = "Name of the cluster that holds the snapshot."},
             {RequiresReplace("a restore job belongs to its cluster")}),
      RecordMember<R>(
          "snapshot_id", &CloudProviderSnapshotRestoreJob::snapshot_id,
          {.type = Kind::String, .required = true, .description = "ID of the snapshot to restore."},
          {RequiresReplace(kFixed)}),
      // The host sends the entries as text; they are `automated` or `download` ("true"/"false"),
      // and for an automated restore `target_cluster_name` and `target_project_id`.
      plugin::Accessor<R>(
          "delivery_type", DeliveryOf, SetDelivery,
          {.type = Kind::Map,
           .required = true,
           .elem = Kind::String,
           .validate_func = ValidateDeliveryType,
           .description =
               "How to deliver the snapshot: automated = true with target_cluster_name and "
               "target_project_id restores it into that cluster; download = true offers "
               "it for download."},
          {RequiresReplace(kFixed)}),
      RecordMember<R>(
          "delivery_url", &CloudProviderSnapshotRestoreJob::delivery_url,
          {.type = Kind::List,
           .computed = true,
           .elem = Kind::String,
           .description = "Addresses to download the snapshot from; create waits until a "
                          "download job offers them (within the create time limit), an "
                          "automated job has none."}),
      RecordMember<R>(
          "cancelled", &CloudProviderSnapshotRestoreJob::cancelled,
          {.type = Kind::Bool, .computed = true, .description = "Whether the job was cancelled."}),
      RecordMember<R>("created_at", &CloudProviderSnapshotRestoreJob::created_at,
                      ComputedText("When the job was created.")),
      RecordMember<R>("expired", &CloudProviderSnapshotRestoreJob::expired,
                      {.type = Kind::Bool,
                       .computed = true,
                       .description = "Whether the download offer has expired."}),
      RecordMember<R>("expires_at", &CloudProviderSnapshotRestoreJob::expires_at,
                      ComputedText("When the download offer expires.")),
      RecordMember<R>("finished_at", &CloudProviderSnapshotRestoreJob::finished_at,
                      ComputedText("When the job finished.")),
      RecordMember<R>("timestamp", &CloudProviderSnapshotRestoreJob::timestamp,
                      ComputedText("Point in time of the restored data.")),
      RecordMember<R>("snapshot_restore_job_id", &CloudProviderSnapshotRestoreJob::id,
                      ComputedText("ID of the restore job.")),
  });
  return binding;
}

const plugin::Binding<RestoreJobRecord>& RestoreJobViewBinding() {
  // The lambda runs once, on the first call, and builds the resource table first if needed. That
  // table must not call back into this function, or the two initialisations would depend on each
  // other.
  static const plugin::Binding<R> binding([] {
    std::vector<plugin::Attribute<R>> attrs;
    for (const auto& a : RestoreJobBinding().attributes()) {
      // Other attributes are copied unchanged, so an edit to the resource table reaches the data
      // sources too.
      if (a.name != "delivery_type") {
        attrs.push_back(a);
        continue;
      }
      // Three texts take the map's place. An automated job reads as `delivery_type` = "automated"
      // with its target project and cluster beside it. They come straight from the service's
      // record, so `prior_delivery` plays no part in this view.
      attrs.push_back(
          RecordMember<R>("delivery_type", &CloudProviderSnapshotRestoreJob::delivery_type,
                          ComputedText("How the snapshot is delivered: automated or download.")));
      attrs.push_back(RecordMember<R>("target_project_id",
                                      &CloudProviderSnapshotRestoreJob::target_group_id,
                                      ComputedText("ID of the project to restore into.")));
      attrs.push_back(RecordMember<R>("target_cluster_name",
                                      &CloudProviderSnapshotRestoreJob::target_cluster_name,
                                      ComputedText("Name of the cluster to restore into.")));
    }
    return attrs;
  }());
  return binding;
}

}  // namespace korvaneombrix
