#include "client/korvaneombrix/private_ip_mode.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

namespace {
std::string PrivateIpModePath(const std::string& group_id) {
  return "groups/" + PathEscape(group_id) + "/privateIpMode";
}
}  // namespace

Ret<PrivateIPMode> PrivateIpModeServiceOp::Get(const Context* ctx, const std::string& group_id) {
  return Fetch<PrivateIPMode>(
      *client_, ctx, client_->NewRequest(ctx, "GET", PrivateIpModePath(group_id), kNoBody));
}

Ret<PrivateIPMode> PrivateIpModeServiceOp::Update(const Context* ctx, const std::string& group_id,
                                                  const PrivateIPMode& update_request) {
  return Fetch<PrivateIPMode>(
      *client_, ctx,
      client_->NewRequest(ctx, "PATCH", PrivateIpModePath(group_id), update_request));
}

}  // namespace korvaneombrix
