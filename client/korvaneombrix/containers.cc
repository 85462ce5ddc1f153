/*
 * Carries out the operations on a project's network containers over HTTP. The calls share one path
 * helper for the collection, and those on a single container append its identifier. Most hand the
 * new request straight to a service_call helper that sends it and decodes the answer. Delete is
 * the exception: it opens the request itself to change a header before sending.
 */
#include "client/korvaneombrix/containers.h"

#include "client/korvaneombrix/link.h"
#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {
namespace {

// The list answer of List.
struct ContainersResponse {
  std::vector<Link> links;
  std::vector<Container> results;
  int64_t total_count = 0;
};

}  // namespace

// Sits outside the unnamed namespace because JsonRecord can only be specialized in a namespace
// enclosing it.
template <>
struct JsonRecord<ContainersResponse> {
  static constexpr const char* name = "containersResponse";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &ContainersResponse::links, kOmitEmpty},
                      Field{"results", &ContainersResponse::results, kOmitEmpty},
                      Field{"totalCount", &ContainersResponse::total_count, kOmitEmpty});
};

using namespace service_call;

namespace {
std::string ContainersPath(const std::string& group_id) {
  // Group g1 gives groups/g1/containers; a container c1 in it is then reached at
  // groups/g1/containers/c1.
  return "groups/" + PathEscape(group_id) + "/containers";
}
}  // namespace

Ret<std::vector<Container>> ContainersServiceOp::List(const Context* ctx,
                                                      const std::string& group_id,
                                                      const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(ContainersPath(group_id), opts, err);
  // Test err before using path, since WithListOptions may have failed to add the options.
  if (err) return Ret<std::vector<Container>>{{}, nullptr, err};
  // Decodes the whole envelope but returns only its results, so the total count does not reach the
  // caller.
  return FetchResults<ContainersResponse>(*client_, ctx,
                                          client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Container> ContainersServiceOp::Get(const Context* ctx, const std::string& group_id,
                                        const std::string& container_id) {
  // An empty identifier would leave a path ending in a slash, with no container named, so it is
  // refused before a request exists.
  if (container_id.empty()) return ArgFail<Container>("perrID", "must be set");
  std::string path = ContainersPath(group_id) + "/" + PathEscape(container_id);
  return Fetch<Container>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Container> ContainersServiceOp::Create(const Context* ctx, const std::string& group_id,
                                           const Container& create_request) {
  return Fetch<Container>(
      *client_, ctx, client_->NewRequest(ctx, "POST", ContainersPath(group_id), create_request));
}

Ret<Container> ContainersServiceOp::Update(const Context* ctx, const std::string& group_id,
                                           const std::string& container_id,
                                           const Container& update_request) {
  // The service's update path takes the identifier as it is, without escaping.
  std::string path = ContainersPath(group_id) + "/" + container_id;
  return Fetch<Container>(*client_, ctx, client_->NewRequest(ctx, "PATCH", path, update_request));
}

RespErr ContainersServiceOp::Delete(const Context* ctx, const std::string& group_id,
                                    const std::string& container_id) {
  if (container_id.empty()) return ArgFailNoResult("containerID", "must be set");
  std::string path = ContainersPath(group_id) + "/" + PathEscape(container_id);
  base::Result<http::HttpRequest> req = client_->NewRequest(ctx, "DELETE", path, kNoBody);
  // The request must be checked before its value is touched. Send would take the Result as it is,
  // but here it has to be opened to reach the headers.
  if (req.err) return RespErr{nullptr, req.err};
  // This has to happen after NewRequest has produced the headers and before Do sends them.
  req.value.headers.Del("Content-Type");
  return client_->Do(ctx, req.value);
}

}  // namespace korvaneombrix
