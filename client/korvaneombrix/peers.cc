/*
 * Turns calls on a project's peering connections into HTTP requests and decodes the JSON answers.
 * The path helpers escape the ids, the client builds the request, and a helper from service_call
 * sends it and shapes the result. The list answer is an envelope private to this file, so callers
 * of List get the entries as a plain vector. Where an argument or option check fails, the method
 * returns before any request is built.
 */
#include "client/korvaneombrix/peers.h"

#include "client/korvaneombrix/link.h"
#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {
namespace {

// The list answer of List.
struct peersResponse {
  std::vector<Link> Links;
  std::vector<Peer> Results;
  int64_t TotalCount = 0;
};

}  // namespace

// The specialization must stand in the namespace itself, so the unnamed namespace is closed before
// it and reopened after. It must also precede List, which decodes this type.
template <>
struct JsonRecord<peersResponse> {
  static constexpr const char* name = "peersResponse";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &peersResponse::Links, kOmitEmpty},
                      Field{"results", &peersResponse::Results, kOmitEmpty},
                      Field{"totalCount", &peersResponse::TotalCount, kOmitEmpty});
};

using namespace service_call;

namespace {
std::string PeersPath(const std::string& groupID) {
  return "groups/" + PathEscape(groupID) + "/peers";
}
// Extends the collection path, so group "g1" and peer "p1" give groups/g1/peers/p1.
std::string PeerPath(const std::string& groupID, const std::string& peerID) {
  return PeersPath(groupID) + "/" + PathEscape(peerID);
}
}  // namespace

Ret<std::vector<Peer>> PeersServiceOp::List(const Context* ctx, const std::string& groupID,
                                            const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(PeersPath(groupID), opts, err);
  // WithListOptions reports failure through err, so path is used only after this test. The early
  // result carries an empty list and a null response.
  if (err) return Ret<std::vector<Peer>>{{}, nullptr, err};
  return FetchResults<peersResponse>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Peer> PeersServiceOp::Get(const Context* ctx, const std::string& groupID,
                              const std::string& peerID) {
  if (peerID.empty()) return ArgFail<Peer>("perrID", "must be set");
  return Fetch<Peer>(*client_, ctx,
                     client_->NewRequest(ctx, "GET", PeerPath(groupID, peerID), kNoBody));
}

Ret<Peer> PeersServiceOp::Create(const Context* ctx, const std::string& groupID,
                                 const Peer& createRequest) {
  return Fetch<Peer>(*client_, ctx,
                     client_->NewRequest(ctx, "POST", PeersPath(groupID), createRequest));
}

Ret<Peer> PeersServiceOp::Update(const Context* ctx, const std::string& groupID,
                                 const std::string& peerID, const Peer& updateRequest) {
  return Fetch<Peer>(*client_, ctx,
                     client_->NewRequest(ctx, "PATCH", PeerPath(groupID, peerID), updateRequest));
}

RespErr PeersServiceOp::Delete(const Context* ctx, const std::string& groupID,
                               const std::string& peerID) {
  // An empty id would leave the path ending in "/peers/", naming no single connection.
  if (peerID.empty()) return ArgFailNoResult("peerID", "must be set");
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", PeerPath(groupID, peerID), kNoBody));
}

}  // namespace korvaneombrix
