#pragma once
// Identifiers of the backup objects of a cluster: a snapshot or a restore job, addressed by
// project, cluster name and the object's own identifier.

#include <optional>
#include <string>

#include "base/error.h"
#include "client/korvaneombrix/cloud_provider_snapshots.h"

namespace korvaneombrix {

// The three parts of an import identifier "{project_id}-{cluster_name}-{id}": project and
// object identifiers hold no hyphen, so they are split off at the first and the last one and the
// cluster name keeps any others. The resource identifier made by BackupStateID with `id_key` is
// taken too. Nothing when a part is missing or empty.
struct BackupImportParts {
  std::string project;
  std::string cluster;
  std::string id;
};
std::optional<BackupImportParts> SplitBackupImportID(const std::string& import_id,
                                                     const std::string& id_key);

// Checks an import identifier split by SplitBackupImportID before anything is requested: the
// project and the object are named by the service's object ids, the cluster by any name. The
// error, "import format error: to import <what>, use the format
// {project_id}-{cluster_name}-{<id_name>}", names the first part not of its form.
base::Error CheckBackupImportParts(const std::string& what, const std::string& id_name,
                                   const std::optional<BackupImportParts>& parts);

// The keys of the object's identifier in a snapshot's and a restore job's resource identifier.
inline constexpr const char* kSnapshotIdKey = "snapshot_id";
inline constexpr const char* kRestoreJobIdKey = "snapshot_restore_job_id";

// The composite resource identifier of a backup object: `id_key` (e.g. "snapshot_id") holds
// the object's identifier next to `project_id` and `cluster_name`.
std::string BackupStateID(const std::string& id_key, const std::string& id,
                          const std::string& project, const std::string& cluster);

// The path values named by a resource identifier made by BackupStateID; the object's
// identifier goes to `snapshot_id` or `job_id` as `id_key` says.
SnapshotReqPathParameters BackupPathParameters(const std::string& state_id,
                                               const std::string& id_key);

}  // namespace korvaneombrix
