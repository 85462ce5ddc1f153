// Snapshot records as data-source attributes.
#include "korvaneombrix/backup/snapshot_attributes.h"

namespace korvaneombrix {

using plugin::Kind;
using plugin::Value;

// Turns snapshot records into data-source attributes, as a schema block and as list values. The
// static table names and describes each attribute, and SnapshotComputedValues returns the values
// in a parallel vector joined to it by index. The two have to change together, in the same order.
// `id` stands outside the table and is added separately by the block and by the flattening.
const std::vector<ComputedAttribute>& SnapshotComputedAttributes() {
  static const std::vector<ComputedAttribute> attrs = {
      {"created_at", Kind::String, "When the snapshot was taken."},
      {"description", Kind::String, "Description of the snapshot."},
      {"expires_at", Kind::String, "When the snapshot expires."},
      {"master_key_uuid", Kind::String, "ID of the encryption master key of the snapshot."},
      {"korvaned_version", Kind::String, "Version of the database server that wrote it."},
      {"snapshot_type", Kind::String, "Kind of snapshot, such as onDemand."},
      {"status", Kind::String, "Progress of the snapshot, such as completed."},
      {"storage_size_bytes", Kind::Int, "Size of the snapshot in bytes."},
      {"type", Kind::String, "Type of the cluster the snapshot was taken of."},
  };
  return attrs;
}

std::vector<Value> SnapshotComputedValues(const CloudProviderSnapshot& s) {
  // The eighth entry, `storage_size_bytes`, is the one integer, in line with its Kind::Int in the
  // table; the others are strings.
  return {s.created_at,      s.description,        s.expires_at,
          s.master_key_uuid, s.korvaned_version,   s.snapshot_type,
          s.status,          s.storage_size_bytes, s.type};
}

std::shared_ptr<plugin::Resource> SnapshotBlock() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["id"] = {.type = Kind::String, .computed = true, .description = "ID of the snapshot."};
  for (const auto& a : SnapshotComputedAttributes())
    r->schema[a.name] = {.type = a.kind, .computed = true, .description = a.description};
  return r;
}

// No snapshots give an empty list.
Value FlattenCloudProviderSnapshots(const std::vector<CloudProviderSnapshot>& snapshots) {
  plugin::ValueList out;
  const auto& attrs = SnapshotComputedAttributes();
  for (const auto& s : snapshots) {
    plugin::ValueMap m{{"id", s.id}};
    std::vector<Value> values = SnapshotComputedValues(s);
    // Indexes `values` up to the table's size, so a value missing there would mean a read past the
    // end.
    for (size_t i = 0; i < attrs.size(); ++i) m[attrs[i].name] = values[i];
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace korvaneombrix
