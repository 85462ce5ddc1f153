// The snapshot's attribute table.
#include "korvaneombrix/backup/snapshot_binding.h"

#include <utility>
#include <vector>

#include "korvaneombrix/backup/backup_binding_kit.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::Member;
using plugin::RequiresReplace;
using plugin::Value;
using R = SnapshotRecord;

// Goes into the replace step of both `description` and `retention_in_days`, the two written
// settings of the snapshot itself; the project and cluster names carry a reason of their own.
constexpr const char* kFixed = "the service cannot change a snapshot";

}  // namespace

// Returns a result without errors for any value that is not an Int, so a value of another kind
// passes here and is refused by the setter of `retention_in_days` instead.
plugin::ValidationResult ValidateRetentionDays(const Value& v, const std::string& key) {
  plugin::ValidationResult out;
  // The lower bound is inclusive: 1 passes, while 0 gives "retention_in_days must be at least 1
  // (days), got 0" when that is the key. No upper bound is checked.
  if (v.kind() == Value::Kind::Int && v.as_int() < 1)
    out.errors.emplace_back(key + " must be at least 1 (days), got " + std::to_string(v.as_int()));
  return out;
}

// The table draws on both halves of the record: Member points at the two fields SnapshotRecord
// adds, RecordMember<R> at fields of its base CloudProviderSnapshot. Only the retention needs an
// Accessor, because its read and its write treat values differently.
const plugin::Binding<SnapshotRecord>& SnapshotBinding() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference; the language makes this first construction safe across threads.
  static const plugin::Binding<R> binding({
      Member("project_id", &R::project_id,
             {.type = Kind::String,
              .required = true,
              .description = "ID of the project that holds the cluster."},
             {RequiresReplace("a snapshot belongs to its cluster")}),
      Member("cluster_name", &R::cluster_name,
             {.type = Kind::String,
              .required = true,
              .description = "Name of the cluster to take the snapshot of."},
             {RequiresReplace("a snapshot belongs to its cluster")}),
      RecordMember<R>(
          "description", &CloudProviderSnapshot::description,
          {.type = Kind::String, .required = true, .description = "Description of the snapshot."},
          {RequiresReplace(kFixed)}),
      // Not every answer reports the retention: an answer without one reads as none (the
      // resource's read keeps the value it knows).
      plugin::Accessor<R>(
          "retention_in_days",
          [](const R& r) {
            // A retention of 7 reads as 7, but 0 or less reads as null. Reported as a number, a 0
            // would look like a changed retention, and a change of this attribute replaces the
            // snapshot.
            return r.retention_in_days > 0 ? Value(r.retention_in_days) : Value::Null();
          },
          [](R& r, const Value& v) {
            // The kind is tested before as_int is called; on a mismatch the record keeps the
            // retention it had. The range is not tested again here, that is left to
            // ValidateRetentionDays.
            if (v.kind() != Value::Kind::Int) return base::Error("expected a number");
            r.retention_in_days = v.as_int();
            return base::Error();
          },
          {.type = Kind::Int,
           .required = true,
           .validate_func = ValidateRetentionDays,
           .description = "Number of days the snapshot is kept."},
          {RequiresReplace(kFixed)}),
      RecordMember<R>("snapshot_id", &CloudProviderSnapshot::id,
                      ComputedText("ID of the snapshot.")),
      RecordMember<R>("created_at", &CloudProviderSnapshot::created_at,
                      ComputedText("When the snapshot was taken.")),
      RecordMember<R>("expires_at", &CloudProviderSnapshot::expires_at,
                      ComputedText("When the snapshot expires.")),
      RecordMember<R>("master_key_uuid", &CloudProviderSnapshot::master_key_uuid,
                      ComputedText("ID of the encryption master key of the snapshot.")),
      RecordMember<R>("korvaned_version", &CloudProviderSnapshot::korvaned_version,
                      ComputedText("Version of the database server that wrote the snapshot.")),
      RecordMember<R>("snapshot_type", &CloudProviderSnapshot::snapshot_type,
                      ComputedText("Kind of snapshot, such as onDemand.")),
      RecordMember<R>("status", &CloudProviderSnapshot::status,
                      ComputedText("Progress of the snapshot, such as completed.")),
      RecordMember<R>(
          "storage_size_bytes", &CloudProviderSnapshot::storage_size_bytes,
          {.type = Kind::Int, .computed = true, .description = "Size of the snapshot in bytes."}),
      RecordMember<R>("type", &CloudProviderSnapshot::type,
                      ComputedText("Type of the cluster the snapshot was taken of.")),
  });
  return binding;
}

}  // namespace korvaneombrix
