/*
 * Reads and changes a single per-project setting through one fixed path. Both operations share the
 * path helper and return the decoded setting, so the result of Update is what the service
 * answered, not an echo of the argument.
 */
#include "client/korvaneombrix/private_ip_mode.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

namespace {
std::string PrivateIpModePath(const std::string& groupID) {
  return "groups/" + PathEscape(groupID) + "/privateIpMode";
}
}  // namespace

Ret<PrivateIPMode> PrivateIpModeServiceOp::Get(const Context* ctx, const std::string& groupID) {
  return Fetch<PrivateIPMode>(*client_, ctx,
                              client_->NewRequest(ctx, "GET", PrivateIpModePath(groupID), kNoBody));
}

Ret<PrivateIPMode> PrivateIpModeServiceOp::Update(const Context* ctx, const std::string& groupID,
                                                  const PrivateIPMode& updateRequest) {
  return Fetch<PrivateIPMode>(
      *client_, ctx, client_->NewRequest(ctx, "PATCH", PrivateIpModePath(groupID), updateRequest));
}

}  // namespace korvaneombrix
