// Import identifiers and composite identifiers of snapshots and restore jobs.
#include "korvaneombrix/backup/backup_ids.h"

#include "korvaneombrix/common/state_id.h"

namespace korvaneombrix {

std::optional<BackupImportParts> splitBackupImportID(const std::string& importID) {
  const size_t first = importID.find('-');
  if (first == std::string::npos) return std::nullopt;
  const size_t second = importID.find('-', first + 1);
  if (second == std::string::npos) return std::nullopt;
  return BackupImportParts{importID.substr(0, first),
                           importID.substr(first + 1, second - first - 1),
                           importID.substr(second + 1)};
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
  if (id_key == "snapshot_id") {
    p.SnapshotID = ids[id_key];
  } else {
    p.JobID = ids[id_key];
  }
  return p;
}

}  // namespace korvaneombrix
