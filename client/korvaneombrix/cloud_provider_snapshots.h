#pragma once
// Cloud-provider backup snapshots of a cluster.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "client/korvaneombrix/link.h"

namespace korvaneombrix {

// The path values of the snapshot and restore-job calls; never sent as a body.
struct SnapshotReqPathParameters {
  std::string group_id;
  std::string snapshot_id;
  std::string cluster_name;
  std::string job_id;
};

// One backup snapshot.
struct CloudProviderSnapshot {
  std::string id;
  int64_t retention_in_days = 0;
  std::string created_at;
  std::string expires_at;
  std::string description;
  std::vector<Link> links;
  std::string master_key_uuid;
  std::string korvaned_version;
  std::string snapshot_type;
  std::string status;
  int64_t storage_size_bytes = 0;  // 64-bit: snapshots grow past 2 GiB
  std::string type;
};

// A list of snapshots.
struct CloudProviderSnapshots {
  std::vector<CloudProviderSnapshot> results;
  std::vector<Link> links;
  int64_t total_count = 0;
};

template <>
struct JsonRecord<CloudProviderSnapshot> {
  static constexpr const char* name = "CloudProviderSnapshot";
  static constexpr auto fields = std::make_tuple(
      Field{"id", &CloudProviderSnapshot::id, kOmitEmpty},
      Field{"retentionInDays", &CloudProviderSnapshot::retention_in_days, kOmitEmpty},
      Field{"createdAt", &CloudProviderSnapshot::created_at, kOmitEmpty},
      Field{"expiresAt", &CloudProviderSnapshot::expires_at, kOmitEmpty},
      Field{"description", &CloudProviderSnapshot::description, kOmitEmpty},
      Field{"links", &CloudProviderSnapshot::links, kOmitEmpty},
      Field{"masterKeyUUID", &CloudProviderSnapshot::master_key_uuid, kOmitEmpty},
      Field{"korvanedVersion", &CloudProviderSnapshot::korvaned_version, kOmitEmpty},
      Field{"snapshotType", &CloudProviderSnapshot::snapshot_type, kOmitEmpty},
      Field{"status", &CloudProviderSnapshot::status, kOmitEmpty},
      Field{"storageSizeBytes", &CloudProviderSnapshot::storage_size_bytes, kOmitEmpty},
      Field{"type", &CloudProviderSnapshot::type, kOmitEmpty});
};

template <>
struct JsonRecord<CloudProviderSnapshots> {
  static constexpr const char* name = "CloudProviderSnapshots";
  static constexpr auto fields =
      std::make_tuple(Field{"results", &CloudProviderSnapshots::results, kOmitEmpty},
                      Field{"links", &CloudProviderSnapshots::links, kOmitEmpty},
                      Field{"totalCount", &CloudProviderSnapshots::total_count, kOmitEmpty});
};

// Lists, reads, takes and deletes the snapshots of a cluster.
class CloudProviderSnapshotsService {
 public:
  virtual ~CloudProviderSnapshotsService() = default;
  // GET groups/{project}/clusters/{cluster}/backup/snapshots: the whole envelope of the page the
  // options name (the service's first page when none).
  virtual Ret<CloudProviderSnapshots> GetAllCloudProviderSnapshots(
      const Context* ctx, const SnapshotReqPathParameters& request_parameters,
      const ListOptions* opts = nullptr) = 0;
  // GET groups/{project}/clusters/{cluster}/backup/snapshots/{snapshot}.
  virtual Ret<CloudProviderSnapshot> GetOneCloudProviderSnapshot(
      const Context* ctx, const SnapshotReqPathParameters& request_parameters) = 0;
  // POST groups/{project}/clusters/{cluster}/backup/snapshots with the snapshot.
  virtual Ret<CloudProviderSnapshot> Create(const Context* ctx,
                                            const SnapshotReqPathParameters& request_parameters,
                                            const CloudProviderSnapshot& create_request) = 0;
  // DELETE groups/{project}/clusters/{cluster}/backup/snapshots/{snapshot}.
  virtual RespErr Delete(const Context* ctx,
                         const SnapshotReqPathParameters& request_parameters) = 0;
};

// The CloudProviderSnapshotsService of a Client.
class CloudProviderSnapshotsServiceOp final : public CloudProviderSnapshotsService {
 public:
  explicit CloudProviderSnapshotsServiceOp(Client* client) : client_(client) {}
  Ret<CloudProviderSnapshots> GetAllCloudProviderSnapshots(
      const Context* ctx, const SnapshotReqPathParameters& request_parameters,
      const ListOptions* opts = nullptr) override;
  Ret<CloudProviderSnapshot> GetOneCloudProviderSnapshot(
      const Context* ctx, const SnapshotReqPathParameters& request_parameters) override;
  Ret<CloudProviderSnapshot> Create(const Context* ctx,
                                    const SnapshotReqPathParameters& request_parameters,
                                    const CloudProviderSnapshot& create_request) override;
  RespErr Delete(const Context* ctx, const SnapshotReqPathParameters& request_parameters) override;

 private:
  Client* client_;
};

// Tests the path values of a snapshot or restore-job call in the order project, cluster and,
// when given, `third` (the snapshot or job identifier, named `third_name` in the ArgError).
// Absent parameters count as empty.
Error CheckSnapshotPathParameters(const SnapshotReqPathParameters& params,
                                  std::string SnapshotReqPathParameters::*third = nullptr,
                                  const char* third_name = nullptr);

}  // namespace korvaneombrix
