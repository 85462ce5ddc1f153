/*
 * Carries out the calls on a project's clusters and on the process arguments below each cluster.
 * Paths grow in steps, from the collection to one cluster to its processArgs, with the caller's
 * identifiers escaped on the way. The request then goes to a service_call helper that is told
 * which record to expect. The list envelope is private to this source, since callers see just the
 * vector of clusters.
 */
#include "client/korvaneombrix/clusters.h"

#include "client/korvaneombrix/link.h"
#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {
namespace {

// The list answer of List.
struct clustersResponse {
  std::vector<Link> Links;
  std::vector<Cluster> Results;
  // Has no counterpart in what List returns, so a caller cannot read the total from the vector.
  int64_t TotalCount = 0;
};

}  // namespace

// The unnamed namespace is closed before this point because an explicit specialisation must stand
// in a namespace that encloses the template, and it must come before List makes use of it. The
// type is still visible here, as names in an unnamed namespace are.
template <>
struct JsonRecord<clustersResponse> {
  static constexpr const char* name = "clustersResponse";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &clustersResponse::Links, kNever},
                      Field{"results", &clustersResponse::Results, kNever},
                      Field{"totalCount", &clustersResponse::TotalCount, kNever});
};

using namespace service_call;

namespace {
std::string ClustersPath(const std::string& groupID) {
  return "groups/" + PathEscape(groupID) + "/clusters";
}
// For "g1" and "c1" this yields groups/g1/clusters/c1.
std::string ClusterPath(const std::string& groupID, const std::string& clusterName) {
  return ClustersPath(groupID) + "/" + PathEscape(clusterName);
}
}  // namespace

Ret<std::vector<Cluster>> ClustersServiceOp::List(const Context* ctx, const std::string& groupID,
                                                  const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(ClustersPath(groupID), opts, err);
  // Tested before NewRequest, so bad options end the call with an empty list, a null response
  // pointer and the error.
  if (err) return Ret<std::vector<Cluster>>{{}, nullptr, err};
  // Takes the envelope type as its template argument and gives back the clusters inside it.
  return FetchResults<clustersResponse>(*client_, ctx,
                                        client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Cluster> ClustersServiceOp::Get(const Context* ctx, const std::string& groupID,
                                    const std::string& clusterName) {
  // With an empty name the path would end in "clusters/" and identify no cluster.
  if (clusterName.empty()) return ArgFail<Cluster>("name", "must be set");
  return Fetch<Cluster>(
      *client_, ctx, client_->NewRequest(ctx, "GET", ClusterPath(groupID, clusterName), kNoBody));
}

// The new cluster's name travels in the body, so the path is that of the collection.
Ret<Cluster> ClustersServiceOp::Create(const Context* ctx, const std::string& groupID,
                                       const Cluster& createRequest) {
  return Fetch<Cluster>(*client_, ctx,
                        client_->NewRequest(ctx, "POST", ClustersPath(groupID), createRequest));
}

// The cluster to change is chosen by clusterName in the path; updateRequest.Name is a separate
// value in the body and the two are not compared.
Ret<Cluster> ClustersServiceOp::Update(const Context* ctx, const std::string& groupID,
                                       const std::string& clusterName,
                                       const Cluster& updateRequest) {
  return Fetch<Cluster>(
      *client_, ctx,
      client_->NewRequest(ctx, "PATCH", ClusterPath(groupID, clusterName), updateRequest));
}

RespErr ClustersServiceOp::Delete(const Context* ctx, const std::string& groupID,
                                  const std::string& clusterName) {
  // Tested before anything is sent, so a delete is never issued without a cluster name.
  if (clusterName.empty()) return ArgFailNoResult("clusterName", "must be set");
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", ClusterPath(groupID, clusterName), kNoBody));
}

Ret<ProcessArgs> ClustersServiceOp::GetProcessArgs(const Context* ctx, const std::string& groupID,
                                                   const std::string& clusterName) {
  if (clusterName.empty()) return ArgFail<ProcessArgs>("name", "must be set");
  // The suffix is appended after escaping, so its slash stays a separator:
  // groups/g1/clusters/c1/processArgs.
  return Fetch<ProcessArgs>(
      *client_, ctx,
      client_->NewRequest(ctx, "GET", ClusterPath(groupID, clusterName) + "/processArgs", kNoBody));
}

// Sends to the same path that GetProcessArgs reads, and returns the ProcessArgs from the answer
// rather than the ones passed in.
Ret<ProcessArgs> ClustersServiceOp::UpdateProcessArgs(const Context* ctx,
                                                      const std::string& groupID,
                                                      const std::string& clusterName,
                                                      const ProcessArgs& updateRequest) {
  return Fetch<ProcessArgs>(
      *client_, ctx,
      client_->NewRequest(ctx, "PATCH", ClusterPath(groupID, clusterName) + "/processArgs",
                          updateRequest));
}

}  // namespace korvaneombrix
