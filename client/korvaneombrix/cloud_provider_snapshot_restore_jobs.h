/*
 * Describes restore jobs, their JSON form and the service that works on them. The path values come
 * in a SnapshotReqPathParameters, shared with the snapshot calls, while the job record serves both
 * as the body of a create request and as the answer. The implementation sends its requests through
 * a Client that it points to but does not own.
 */
#pragma once
// Restore jobs of a cluster's snapshots: restore into a cluster or offer for download.

#include <string>
#include <tuple>
#include <vector>

#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "client/korvaneombrix/link.h"

namespace korvaneombrix {

// One restore job.
struct CloudProviderSnapshotRestoreJob {
  std::string ID;
  std::string SnapshotID;
  // Create compares this with "download" to decide whether the two target members are cleared
  // before sending.
  std::string DeliveryType;
  // A list, so one job can carry several addresses; the JSON name ends in "Url", not "URL".
  std::vector<std::string> DeliveryURL;
  // Sent as set for delivery types other than "download", together with TargetGroupID.
  std::string TargetClusterName;
  std::string TargetGroupID;
  // A plain bool that starts false, so an answer without this field looks the same as one that
  // says false; the same goes for Expired.
  bool Cancelled = false;
  // The times are kept as text and are not parsed here, so a caller who needs to compare them has
  // to interpret the strings.
  std::string CreatedAt;
  bool Expired = false;
  std::string ExpiresAt;
  std::string FinishedAt;
  std::vector<Link> Links;
  std::string Timestamp;
};

// A list of restore jobs.
struct CloudProviderSnapshotRestoreJobs {
  std::vector<Link> Links;
  std::vector<CloudProviderSnapshotRestoreJob> Results;
  // Separate from the size of Results, which holds just the page that was asked for.
  int64_t TotalCount = 0;
};

// The short alias J keeps the member pointers readable. A member added to the struct takes part in
// the JSON only once it also has a Field here.
template <>
struct JsonRecord<CloudProviderSnapshotRestoreJob> {
  using J = CloudProviderSnapshotRestoreJob;
  static constexpr const char* name = "CloudProviderSnapshotRestoreJob";
  static constexpr auto fields = std::make_tuple(
      Field{"id", &J::ID, kOmitEmpty}, Field{"snapshotId", &J::SnapshotID, kOmitEmpty},
      Field{"deliveryType", &J::DeliveryType, kOmitEmpty},
      Field{"deliveryUrl", &J::DeliveryURL, kOmitEmpty},
      Field{"targetClusterName", &J::TargetClusterName, kOmitEmpty},
      Field{"targetGroupId", &J::TargetGroupID, kOmitEmpty},
      Field{"cancelled", &J::Cancelled, kOmitEmpty}, Field{"createdAt", &J::CreatedAt, kOmitEmpty},
      Field{"expired", &J::Expired, kOmitEmpty}, Field{"expiresAt", &J::ExpiresAt, kOmitEmpty},
      Field{"finishedAt", &J::FinishedAt, kOmitEmpty}, Field{"links", &J::Links, kOmitEmpty},
      Field{"timestamp", &J::Timestamp, kOmitEmpty});
};

// These fields are marked kNever, unlike those of a single job, so an empty list or a zero count
// is not left out.
template <>
struct JsonRecord<CloudProviderSnapshotRestoreJobs> {
  static constexpr const char* name = "CloudProviderSnapshotRestoreJobs";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &CloudProviderSnapshotRestoreJobs::Links, kNever},
                      Field{"results", &CloudProviderSnapshotRestoreJobs::Results, kNever},
                      Field{"totalCount", &CloudProviderSnapshotRestoreJobs::TotalCount, kNever});
};

// Lists, reads, starts and cancels the restore jobs of a cluster.
class CloudProviderSnapshotRestoreJobsService {
 public:
  virtual ~CloudProviderSnapshotRestoreJobsService() = default;
  // GET groups/{project}/clusters/{cluster}/backup/restoreJobs: the whole envelope of the page
  // the options name (the service's first page when none).
  virtual Ret<CloudProviderSnapshotRestoreJobs> List(
      const Context* ctx, const SnapshotReqPathParameters& requestParameters,
      const ListOptions* opts = nullptr) = 0;
  // GET groups/{project}/clusters/{cluster}/backup/restoreJobs/{job}.
  virtual Ret<CloudProviderSnapshotRestoreJob> Get(
      const Context* ctx, const SnapshotReqPathParameters& requestParameters) = 0;
  // POST groups/{project}/clusters/{cluster}/backup/restoreJobs with the job; a "download" job
  // has its targets cleared in the caller's record first.
  virtual Ret<CloudProviderSnapshotRestoreJob> Create(
      const Context* ctx, const SnapshotReqPathParameters& requestParameters,
      const CloudProviderSnapshotRestoreJob& createRequest) = 0;
  // DELETE groups/{project}/clusters/{cluster}/backup/restoreJobs/{job}.
  virtual RespErr Delete(const Context* ctx,
                         const SnapshotReqPathParameters& requestParameters) = 0;
};

// The CloudProviderSnapshotRestoreJobsService of a Client.
class CloudProviderSnapshotRestoreJobsServiceOp final
    : public CloudProviderSnapshotRestoreJobsService {
 public:
  explicit CloudProviderSnapshotRestoreJobsServiceOp(Client* client) : client_(client) {}
  // Default arguments are picked by the static type of the object, so the default is repeated here
  // to let a call through this class omit the options just as one through the interface can.
  Ret<CloudProviderSnapshotRestoreJobs> List(const Context* ctx,
                                             const SnapshotReqPathParameters& requestParameters,
                                             const ListOptions* opts = nullptr) override;
  Ret<CloudProviderSnapshotRestoreJob> Get(
      const Context* ctx, const SnapshotReqPathParameters& requestParameters) override;
  // The job comes in as a const reference, so the caller's record stays unchanged whatever the
  // implementation does to the body it sends.
  Ret<CloudProviderSnapshotRestoreJob> Create(
      const Context* ctx, const SnapshotReqPathParameters& requestParameters,
      const CloudProviderSnapshotRestoreJob& createRequest) override;
  RespErr Delete(const Context* ctx, const SnapshotReqPathParameters& requestParameters) override;

 private:
  // A borrowed pointer, used by every call that gets past its argument tests; the client has to
  // live longer than this object.
  Client* client_;
};

}  // namespace korvaneombrix
