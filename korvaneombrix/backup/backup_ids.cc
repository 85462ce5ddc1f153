// Import identifiers and composite identifiers of snapshots and restore jobs.
#include "korvaneombrix/backup/backup_ids.h"

#include "korvaneombrix/common/import_id_form.h"
#include "korvaneombrix/common/state_id.h"

namespace korvaneombrix {

// Turns the text identifiers of backup objects into their parts and back. An import identifier is
// split first and then checked, and a failed split travels as an empty optional that the check
// turns into the error. BackupStateID stores the three values under named keys and
// BackupPathParameters looks them up by the same names, so both must be given the same `id_key`.
std::optional<BackupImportParts> SplitBackupImportID(const std::string& import_id,
                                                     const std::string& id_key) {
  auto v = ParseImportID(import_id, {"project_id", "cluster_name", id_key}, 1);
  if (!v) return std::nullopt;
  return BackupImportParts{(*v)["project_id"], (*v)["cluster_name"], (*v)[id_key]};
}

base::Error CheckBackupImportParts(const std::string& what, const std::string& id_name,
                                   const std::optional<BackupImportParts>& parts) {
  const std::string format = "{project_id}-{cluster_name}-{" + id_name + "}";
  // Must come before the check below, which dereferences `parts`.
  if (!parts)
    return base::Error("import format error: to import " + what + ", use the format " + format);
  return CheckImportParts(what, format,
                          {{"project_id", parts->project, true},
                           {"cluster_name", parts->cluster, false},
                           {id_name, parts->id, true}});
}

std::string BackupStateID(const std::string& id_key, const std::string& id,
                          const std::string& project, const std::string& cluster) {
  return EncodeStateID({{id_key, id}, {"project_id", project}, {"cluster_name", cluster}});
}

SnapshotReqPathParameters BackupPathParameters(const std::string& state_id,
                                               const std::string& id_key) {
  StateIDValues ids = DecodeStateID(state_id);
  SnapshotReqPathParameters p;
  p.group_id = ids["project_id"];
  p.cluster_name = ids["cluster_name"];
  // Any key other than "snapshot_id" is taken as a restore job's, so a further kind of object
  // would need its own branch here.
  if (id_key == "snapshot_id") {
    p.snapshot_id = ids[id_key];
  } else {
    p.job_id = ids[id_key];
  }
  return p;
}

}  // namespace korvaneombrix
