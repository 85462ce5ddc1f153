/*
 * Defines the restore job record, its list envelope, their JSON tables, and an abstract service
 * with an implementation that works through a Client. One job struct serves in both directions:
 * Create sends it as the body and also returns one built from the answer. The methods take a
 * shared parameter record instead of separate ids, and Get and Delete additionally need its
 * job_id. List returns the whole envelope, so callers can read the links and total count beside
 * the jobs.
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
  std::string id;
  std::string snapshot_id;
  // Create compares this with "download" to decide whether the two target members below are sent
  // as given or emptied.
  std::string delivery_type;
  // A list, unlike the other delivery and target members, so code reading it must allow for no
  // entries or several.
  std::vector<std::string> delivery_url;
  std::string target_cluster_name;
  std::string target_group_id;
  // Both flags start as false, so a job filled in by a caller for Create has defined values even
  // when they are never set.
  bool cancelled = false;
  // The times in this record are held as plain strings; nothing here parses them, so a caller that
  // wants to compare them must do so itself.
  std::string created_at;
  bool expired = false;
  std::string expires_at;
  std::string finished_at;
  std::vector<Link> links;
  std::string timestamp;
};

// A list of restore jobs.
struct CloudProviderSnapshotRestoreJobs {
  std::vector<Link> links;
  std::vector<CloudProviderSnapshotRestoreJob> results;
  // Kept apart from results.size(): List fetches one page, so the two numbers need not agree.
  int64_t total_count = 0;
};

template <>
struct JsonRecord<CloudProviderSnapshotRestoreJob> {
  using J = CloudProviderSnapshotRestoreJob;
  static constexpr const char* name = "CloudProviderSnapshotRestoreJob";
  // Each entry pairs a JSON key with a member, and the order need not follow the struct. A member
  // left out of this tuple would have no JSON key, and a wrong member name fails to compile.
  static constexpr auto fields = std::make_tuple(
      Field{"id", &J::id, kOmitEmpty}, Field{"snapshotId", &J::snapshot_id, kOmitEmpty},
      Field{"deliveryType", &J::delivery_type, kOmitEmpty},
      Field{"deliveryUrl", &J::delivery_url, kOmitEmpty},
      Field{"targetClusterName", &J::target_cluster_name, kOmitEmpty},
      Field{"targetGroupId", &J::target_group_id, kOmitEmpty},
      Field{"cancelled", &J::cancelled, kOmitEmpty}, Field{"createdAt", &J::created_at, kOmitEmpty},
      Field{"expired", &J::expired, kOmitEmpty}, Field{"expiresAt", &J::expires_at, kOmitEmpty},
      Field{"finishedAt", &J::finished_at, kOmitEmpty}, Field{"links", &J::links, kOmitEmpty},
      Field{"timestamp", &J::timestamp, kOmitEmpty});
};

template <>
struct JsonRecord<CloudProviderSnapshotRestoreJobs> {
  static constexpr const char* name = "CloudProviderSnapshotRestoreJobs";
  // These entries use kNever where the job's own table uses kOmitEmpty, so keep the difference in
  // mind when copying lines between the two.
  static constexpr auto fields =
      std::make_tuple(Field{"links", &CloudProviderSnapshotRestoreJobs::links, kNever},
                      Field{"results", &CloudProviderSnapshotRestoreJobs::results, kNever},
                      Field{"totalCount", &CloudProviderSnapshotRestoreJobs::total_count, kNever});
};

// Lists, reads, starts and cancels the restore jobs of a cluster.
class CloudProviderSnapshotRestoreJobsService {
 public:
  // Lets an owner delete an implementation through a pointer to the interface.
  virtual ~CloudProviderSnapshotRestoreJobsService() = default;
  // GET groups/{project}/clusters/{cluster}/backup/restoreJobs: the whole envelope of the page
  // the options name (the service's first page when none).
  virtual Ret<CloudProviderSnapshotRestoreJobs> List(
      const Context* ctx, const SnapshotReqPathParameters& request_parameters,
      const ListOptions* opts = nullptr) = 0;
  // GET groups/{project}/clusters/{cluster}/backup/restoreJobs/{job}.
  virtual Ret<CloudProviderSnapshotRestoreJob> Get(
      const Context* ctx, const SnapshotReqPathParameters& request_parameters) = 0;
  // POST groups/{project}/clusters/{cluster}/backup/restoreJobs with the job; a "download" job
  // has its targets cleared in the caller's record first.
  virtual Ret<CloudProviderSnapshotRestoreJob> Create(
      const Context* ctx, const SnapshotReqPathParameters& request_parameters,
      const CloudProviderSnapshotRestoreJob& create_request) = 0;
  // DELETE groups/{project}/clusters/{cluster}/backup/restoreJobs/{job}.
  virtual RespErr Delete(const Context* ctx,
                         const SnapshotReqPathParameters& request_parameters) = 0;
};

// The CloudProviderSnapshotRestoreJobsService of a Client.
class CloudProviderSnapshotRestoreJobsServiceOp final
    : public CloudProviderSnapshotRestoreJobsService {
 public:
  // Stores the pointer only and makes no calls on the Client; explicit prevents a Client* from
  // silently converting into a service.
  explicit CloudProviderSnapshotRestoreJobsServiceOp(Client* client) : client_(client) {}
  // The default for opts is repeated because C++ picks default arguments from the static type of
  // the call, not from the override that runs. Keep it equal to the interface's, or the same call
  // would behave differently through the two types.
  Ret<CloudProviderSnapshotRestoreJobs> List(const Context* ctx,
                                             const SnapshotReqPathParameters& request_parameters,
                                             const ListOptions* opts = nullptr) override;
  Ret<CloudProviderSnapshotRestoreJob> Get(
      const Context* ctx, const SnapshotReqPathParameters& request_parameters) override;
  // Takes the job by const reference, so any change needed before sending has to be made on a
  // copy.
  Ret<CloudProviderSnapshotRestoreJob> Create(
      const Context* ctx, const SnapshotReqPathParameters& request_parameters,
      const CloudProviderSnapshotRestoreJob& create_request) override;
  RespErr Delete(const Context* ctx, const SnapshotReqPathParameters& request_parameters) override;

 private:
  // Borrowed, not owned: the Client must outlive this object, as each request is made through this
  // pointer.
  Client* client_;
};

}  // namespace korvaneombrix
