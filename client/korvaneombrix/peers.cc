#include "client/korvaneombrix/peers.h"

#include "client/korvaneombrix/link.h"
#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {
namespace {

// The list answer of List.
struct PeersResponse {
  std::vector<Link> links;
  std::vector<Peer> results;
  int64_t total_count = 0;
};

}  // namespace

template <>
struct JsonRecord<PeersResponse> {
  static constexpr const char* name = "peersResponse";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &PeersResponse::links, kOmitEmpty},
                      Field{"results", &PeersResponse::results, kOmitEmpty},
                      Field{"totalCount", &PeersResponse::total_count, kOmitEmpty});
};

using namespace service_call;

namespace {
std::string PeersPath(const std::string& group_id) {
  return "groups/" + PathEscape(group_id) + "/peers";
}
std::string PeerPath(const std::string& group_id, const std::string& peer_id) {
  return PeersPath(group_id) + "/" + PathEscape(peer_id);
}
}  // namespace

Ret<std::vector<Peer>> PeersServiceOp::List(const Context* ctx, const std::string& group_id,
                                            const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(PeersPath(group_id), opts, err);
  if (err) return Ret<std::vector<Peer>>{{}, nullptr, err};
  return FetchResults<PeersResponse>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Peer> PeersServiceOp::Get(const Context* ctx, const std::string& group_id,
                              const std::string& peer_id) {
  if (peer_id.empty()) return ArgFail<Peer>("perrID", "must be set");
  return Fetch<Peer>(*client_, ctx,
                     client_->NewRequest(ctx, "GET", PeerPath(group_id, peer_id), kNoBody));
}

Ret<Peer> PeersServiceOp::Create(const Context* ctx, const std::string& group_id,
                                 const Peer& create_request) {
  return Fetch<Peer>(*client_, ctx,
                     client_->NewRequest(ctx, "POST", PeersPath(group_id), create_request));
}

Ret<Peer> PeersServiceOp::Update(const Context* ctx, const std::string& group_id,
                                 const std::string& peer_id, const Peer& update_request) {
  return Fetch<Peer>(
      *client_, ctx,
      client_->NewRequest(ctx, "PATCH", PeerPath(group_id, peer_id), update_request));
}

RespErr PeersServiceOp::Delete(const Context* ctx, const std::string& group_id,
                               const std::string& peer_id) {
  if (peer_id.empty()) return ArgFailNoResult("peerID", "must be set");
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", PeerPath(group_id, peer_id), kNoBody));
}

}  // namespace korvaneombrix
