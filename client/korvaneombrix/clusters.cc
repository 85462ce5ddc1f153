/*
 * Carries out the cluster operations of a project over HTTP, including those on a cluster's
 * process arguments. Two small helpers build the paths, the client's NewRequest adds the method
 * and body, and the service_call helpers send the request and decode the answer. List differs in
 * that it decodes an envelope private to this file and returns only the clusters in it. The one
 * thing the calls share is the client pointer.
 */
#include "client/korvaneombrix/clusters.h"

#include "client/korvaneombrix/link.h"
#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {
namespace {

// The list answer of List.
struct ClustersResponse {
  std::vector<Link> links;
  std::vector<Cluster> results;
  // Callers of List do not receive this count, since its return type holds only the vector of
  // clusters.
  int64_t total_count = 0;
};

}  // namespace

// The unnamed namespace is closed above because a template can only be specialized in a namespace
// that encloses it, and JsonRecord belongs to korvaneombrix. The specialization must also come
// before the first use that would instantiate it, so keep it ahead of List.
template <>
struct JsonRecord<ClustersResponse> {
  static constexpr const char* name = "clustersResponse";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &ClustersResponse::links, kNever},
                      Field{"results", &ClustersResponse::results, kNever},
                      Field{"totalCount", &ClustersResponse::total_count, kNever});
};

using namespace service_call;

namespace {
std::string ClustersPath(const std::string& group_id) {
  return "groups/" + PathEscape(group_id) + "/clusters";
}
std::string ClusterPath(const std::string& group_id, const std::string& cluster_name) {
  // Group g1 and cluster c1 give groups/g1/clusters/c1. The name is escaped on its own, so the
  // joining slash is left alone.
  return ClustersPath(group_id) + "/" + PathEscape(cluster_name);
}
}  // namespace

Ret<std::vector<Cluster>> ClustersServiceOp::List(const Context* ctx, const std::string& group_id,
                                                  const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(ClustersPath(group_id), opts, err);
  // On failure err is set and path is not usable, so this returns an empty list with the error
  // before a request is made.
  if (err) return Ret<std::vector<Cluster>>{{}, nullptr, err};
  // The template argument is the envelope, not Cluster: the helper decodes a ClustersResponse and
  // passes on its results.
  return FetchResults<ClustersResponse>(*client_, ctx,
                                        client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Cluster> ClustersServiceOp::Get(const Context* ctx, const std::string& group_id,
                                    const std::string& cluster_name) {
  // Without this test an empty name would leave the path as groups/g1/clusters/, which no longer
  // names a cluster. The error calls the argument "name", while Delete calls it "clusterName".
  if (cluster_name.empty()) return ArgFail<Cluster>("name", "must be set");
  return Fetch<Cluster>(
      *client_, ctx, client_->NewRequest(ctx, "GET", ClusterPath(group_id, cluster_name), kNoBody));
}

Ret<Cluster> ClustersServiceOp::Create(const Context* ctx, const std::string& group_id,
                                       const Cluster& create_request) {
  return Fetch<Cluster>(*client_, ctx,
                        client_->NewRequest(ctx, "POST", ClustersPath(group_id), create_request));
}

Ret<Cluster> ClustersServiceOp::Update(const Context* ctx, const std::string& group_id,
                                       const std::string& cluster_name,
                                       const Cluster& update_request) {
  return Fetch<Cluster>(
      *client_, ctx,
      client_->NewRequest(ctx, "PATCH", ClusterPath(group_id, cluster_name), update_request));
}

RespErr ClustersServiceOp::Delete(const Context* ctx, const std::string& group_id,
                                  const std::string& cluster_name) {
  if (cluster_name.empty()) return ArgFailNoResult("clusterName", "must be set");
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", ClusterPath(group_id, cluster_name), kNoBody));
}

Ret<ProcessArgs> ClustersServiceOp::GetProcessArgs(const Context* ctx, const std::string& group_id,
                                                   const std::string& cluster_name) {
  if (cluster_name.empty()) return ArgFail<ProcessArgs>("name", "must be set");
  // The suffix is added after ClusterPath has escaped the name, so its slash stays a separator:
  // groups/g1/clusters/c1/processArgs.
  return Fetch<ProcessArgs>(
      *client_, ctx,
      client_->NewRequest(ctx, "GET", ClusterPath(group_id, cluster_name) + "/processArgs",
                          kNoBody));
}

Ret<ProcessArgs> ClustersServiceOp::UpdateProcessArgs(const Context* ctx,
                                                      const std::string& group_id,
                                                      const std::string& cluster_name,
                                                      const ProcessArgs& update_request) {
  return Fetch<ProcessArgs>(
      *client_, ctx,
      client_->NewRequest(ctx, "PATCH", ClusterPath(group_id, cluster_name) + "/processArgs",
                          update_request));
}

}  // namespace korvaneombrix
