// Import identifiers and composite identifiers of snapshots and restore jobs.
#include "korvaneombrix/backup/backup_ids.h"

#include "korvaneombrix/common/state_id.h"

namespace korvaneombrix {

// Converts the identity of a snapshot or restore job between its import ID, its encoded state ID
// and the path parameters of a request. The id_key argument names the component that holds the
// object's own ID; backupPathParameters must get the same key that backupStateID encoded with, or
// it looks up the wrong entry.
std::optional<BackupImportParts> splitBackupImportID(const std::string& importID,
                                                     const std::string& id_key) {
  auto v = parseImportID(importID, {"project_id", "cluster_name", id_key}, 1);
  if (!v) return std::nullopt;
  return BackupImportParts{(*v)["project_id"], (*v)["cluster_name"], (*v)[id_key]};
}

std::string backupStateID(const std::string& id_key, const std::string& id,
                          const std::string& project, const std::string& cluster) {
  return encodeStateID({{id_key, id}, {"project_id", project}, {"cluster_name", cluster}});
}

SnapshotReqPathParameters backupPathParameters(const std::string& stateID,
                                               const std::string& id_key) {
  StateIDValues ids = decodeStateID(stateID);
  SnapshotReqPathParameters p;
  p.GroupID = ids["project_id"];
  p.ClusterName = ids["cluster_name"];
  // Every key other than "snapshot_id" is treated as naming a job; the field not chosen keeps its
  // default.
  if (id_key == "snapshot_id") {
    p.SnapshotID = ids[id_key];
  } else {
    p.JobID = ids[id_key];
  }
  return p;
}

}  // namespace korvaneombrix
