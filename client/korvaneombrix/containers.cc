/*
 * Turns container operations into HTTP requests below a project's containers path and gives the
 * answers back as typed records. ContainersPath supplies the common start of each path, the client
 * builds the request, and a helper from service_call takes the result of that step, including a
 * possible error. Delete handles its request itself because it has to change a header between
 * building and sending. The methods share only the client pointer, so no call depends on an
 * earlier one.
 */
#include "client/korvaneombrix/containers.h"

#include "client/korvaneombrix/link.h"
#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {
namespace {

// The list answer of List.
struct containersResponse {
  std::vector<Link> Links;
  std::vector<Container> Results;
  int64_t TotalCount = 0;
};

}  // namespace

// The unnamed namespace is closed before this point and reopened later because a specialization of
// JsonRecord has to stand in a namespace that encloses the template.
template <>
struct JsonRecord<containersResponse> {
  static constexpr const char* name = "containersResponse";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &containersResponse::Links, kOmitEmpty},
                      Field{"results", &containersResponse::Results, kOmitEmpty},
                      Field{"totalCount", &containersResponse::TotalCount, kOmitEmpty});
};

using namespace service_call;

namespace {
// Relative path without a leading slash: groupID "p1" gives "groups/p1/containers". Paths for a
// single container add "/" and the identifier.
std::string ContainersPath(const std::string& groupID) {
  return "groups/" + PathEscape(groupID) + "/containers";
}
}  // namespace

Ret<std::vector<Container>> ContainersServiceOp::List(const Context* ctx,
                                                      const std::string& groupID,
                                                      const ListOptions* opts) {
  Error err;
  // A failure comes back through err, not through the returned string, so err has to be tested
  // before path is used.
  std::string path = WithListOptions(ContainersPath(groupID), opts, err);
  if (err) return Ret<std::vector<Container>>{{}, nullptr, err};
  return FetchResults<containersResponse>(*client_, ctx,
                                          client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Container> ContainersServiceOp::Get(const Context* ctx, const std::string& groupID,
                                        const std::string& containerID) {
  // Stops before any request is built; an empty identifier would leave a path ending in
  // "containers/" that names no container.
  if (containerID.empty()) return ArgFail<Container>("perrID", "must be set");
  std::string path = ContainersPath(groupID) + "/" + PathEscape(containerID);
  return Fetch<Container>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Container> ContainersServiceOp::Create(const Context* ctx, const std::string& groupID,
                                           const Container& createRequest) {
  return Fetch<Container>(*client_, ctx,
                          client_->NewRequest(ctx, "POST", ContainersPath(groupID), createRequest));
}

Ret<Container> ContainersServiceOp::Update(const Context* ctx, const std::string& groupID,
                                           const std::string& containerID,
                                           const Container& updateRequest) {
  // The service's update path takes the identifier as it is, without escaping.
  std::string path = ContainersPath(groupID) + "/" + containerID;
  return Fetch<Container>(*client_, ctx, client_->NewRequest(ctx, "PATCH", path, updateRequest));
}

RespErr ContainersServiceOp::Delete(const Context* ctx, const std::string& groupID,
                                    const std::string& containerID) {
  // Without this test the DELETE would go to "containers/" with no identifier behind it.
  if (containerID.empty()) return ArgFailNoResult("containerID", "must be set");
  std::string path = ContainersPath(groupID) + "/" + PathEscape(containerID);
  base::Result<http::HttpRequest> req = client_->NewRequest(ctx, "DELETE", path, kNoBody);
  // The request's value is only usable when building it succeeded, so the error returns here, with
  // no response, before the headers are touched.
  if (req.err) return RespErr{nullptr, req.err};
  req.value.headers.Del("Content-Type");
  return client_->Do(ctx, req.value);
}

}  // namespace korvaneombrix
