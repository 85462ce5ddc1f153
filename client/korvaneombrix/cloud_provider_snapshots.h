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
  std::string GroupID;
  std::string SnapshotID;
  std::string ClusterName;
  std::string JobID;
};

// One backup snapshot.
struct CloudProviderSnapshot {
  std::string ID;
  int64_t RetentionInDays = 0;
  std::string CreatedAt;
  std::string ExpiresAt;
  std::string Description;
  std::vector<Link> Links;
  std::string MasterKeyUUID;
  std::string KorvanedVersion;
  std::string SnapshotType;
  std::string Status;
  int64_t StorageSizeBytes = 0;  // 64-bit: snapshots grow past 2 GiB
  std::string Type;
};

// A list of snapshots.
struct CloudProviderSnapshots {
  std::vector<CloudProviderSnapshot> Results;
  std::vector<Link> Links;
  int64_t TotalCount = 0;
};

template <>
struct JsonRecord<CloudProviderSnapshot> {
  static constexpr const char* name = "CloudProviderSnapshot";
  static constexpr auto fields = std::make_tuple(
      Field{"id", &CloudProviderSnapshot::ID, kOmitEmpty},
      Field{"retentionInDays", &CloudProviderSnapshot::RetentionInDays, kOmitEmpty},
      Field{"createdAt", &CloudProviderSnapshot::CreatedAt, kOmitEmpty},
      Field{"expiresAt", &CloudProviderSnapshot::ExpiresAt, kOmitEmpty},
      Field{"description", &CloudProviderSnapshot::Description, kOmitEmpty},
      Field{"links", &CloudProviderSnapshot::Links, kOmitEmpty},
      Field{"masterKeyUUID", &CloudProviderSnapshot::MasterKeyUUID, kOmitEmpty},
      Field{"korvanedVersion", &CloudProviderSnapshot::KorvanedVersion, kOmitEmpty},
      Field{"snapshotType", &CloudProviderSnapshot::SnapshotType, kOmitEmpty},
      Field{"status", &CloudProviderSnapshot::Status, kOmitEmpty},
      Field{"storageSizeBytes", &CloudProviderSnapshot::StorageSizeBytes, kOmitEmpty},
      Field{"type", &CloudProviderSnapshot::Type, kOmitEmpty});
};

template <>
struct JsonRecord<CloudProviderSnapshots> {
  static constexpr const char* name = "CloudProviderSnapshots";
  static constexpr auto fields =
      std::make_tuple(Field{"results", &CloudProviderSnapshots::Results, kOmitEmpty},
                      Field{"links", &CloudProviderSnapshots::Links, kOmitEmpty},
                      Field{"totalCount", &CloudProviderSnapshots::TotalCount, kOmitEmpty});
};

// Lists, reads, takes and deletes the snapshots of a cluster.
class CloudProviderSnapshotsService {
 public:
  virtual ~CloudProviderSnapshotsService() = default;
  // GET groups/{project}/clusters/{cluster}/backup/snapshots: the whole envelope of the page the
  // options name (the service's first page when none).
  virtual Ret<CloudProviderSnapshots> GetAllCloudProviderSnapshots(
      const Context* ctx, const SnapshotReqPathParameters& requestParameters,
      const ListOptions* opts = nullptr) = 0;
  // GET groups/{project}/clusters/{cluster}/backup/snapshots/{snapshot}.
  virtual Ret<CloudProviderSnapshot> GetOneCloudProviderSnapshot(
      const Context* ctx, const SnapshotReqPathParameters& requestParameters) = 0;
  // POST groups/{project}/clusters/{cluster}/backup/snapshots with the snapshot.
  virtual Ret<CloudProviderSnapshot> Create(const Context* ctx,
                                            const SnapshotReqPathParameters& requestParameters,
                                            const CloudProviderSnapshot& createRequest) = 0;
  // DELETE groups/{project}/clusters/{cluster}/backup/snapshots/{snapshot}.
  virtual RespErr Delete(const Context* ctx,
                         const SnapshotReqPathParameters& requestParameters) = 0;
};

// The CloudProviderSnapshotsService of a Client.
class CloudProviderSnapshotsServiceOp final : public CloudProviderSnapshotsService {
 public:
  explicit CloudProviderSnapshotsServiceOp(Client* client) : client_(client) {}
  Ret<CloudProviderSnapshots> GetAllCloudProviderSnapshots(
      const Context* ctx, const SnapshotReqPathParameters& requestParameters,
      const ListOptions* opts = nullptr) override;
  Ret<CloudProviderSnapshot> GetOneCloudProviderSnapshot(
      const Context* ctx, const SnapshotReqPathParameters& requestParameters) override;
  Ret<CloudProviderSnapshot> Create(const Context* ctx,
                                    const SnapshotReqPathParameters& requestParameters,
                                    const CloudProviderSnapshot& createRequest) override;
  RespErr Delete(const Context* ctx, const SnapshotReqPathParameters& requestParameters) override;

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
