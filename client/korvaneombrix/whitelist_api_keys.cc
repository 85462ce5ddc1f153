/*
 * Turns calls on the whitelist of one API key into HTTP requests on a shared path. Each method
 * tests its ids first and returns the argument error at once, so no request is built for a call
 * that lacks one. After that it builds the request with the client and passes it to a helper that
 * matches the kind of result: a list with links, a plain value, or no value at all.
 */
#include "client/korvaneombrix/whitelist_api_keys.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

namespace {
// Escapes each id on its own before joining, so the slashes between segments stay separators: "o1"
// and "k1" give "orgs/o1/apiKeys/k1/whitelist".
std::string KeyWhitelistPath(const std::string& org_id, const std::string& api_key_id) {
  return "orgs/" + PathEscape(org_id) + "/apiKeys/" + PathEscape(api_key_id) + "/whitelist";
}
// Tests org and key in this order.
Error CheckOrgAndKey(const std::string& org_id, const std::string& api_key_id) {
  if (org_id.empty()) return NewArgError("orgID", "must be set");
  if (api_key_id.empty()) return NewArgError("apiKeyID", "must be set");
  return {};
}
}  // namespace

Ret<WhitelistAPIKeys> WhitelistAPIKeysServiceOp::List(const Context* ctx, const std::string& org_id,
                                                      const std::string& api_key_id) {
  // An Error tests true when it holds a failure; the default one from CheckOrgAndKey lets the call
  // go on.
  if (Error e = CheckOrgAndKey(org_id, api_key_id)) return Ret<WhitelistAPIKeys>{{}, nullptr, e};
  return FetchWithLinks<WhitelistAPIKeys>(
      *client_, ctx,
      client_->NewRequest(ctx, "GET", KeyWhitelistPath(org_id, api_key_id), kNoBody));
}

Ret<WhitelistAPIKey> WhitelistAPIKeysServiceOp::Get(const Context* ctx, const std::string& org_id,
                                                    const std::string& api_key_id,
                                                    const std::string& ip_address) {
  if (Error e = CheckOrgAndKey(org_id, api_key_id)) return Ret<WhitelistAPIKey>{{}, nullptr, e};
  // Without an address the path would end in "/whitelist/" and name no entry.
  if (ip_address.empty()) return ArgFail<WhitelistAPIKey>("ipAddress", "must be set");
  std::string path = KeyWhitelistPath(org_id, api_key_id) + "/" + PathEscape(ip_address);
  return Fetch<WhitelistAPIKey>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<WhitelistAPIKeys> WhitelistAPIKeysServiceOp::Create(
    const Context* ctx, const std::string& org_id, const std::string& api_key_id,
    const std::vector<WhitelistAPIKeysReq>& create_request) {
  if (Error e = CheckOrgAndKey(org_id, api_key_id)) return Ret<WhitelistAPIKeys>{{}, nullptr, e};
  return Fetch<WhitelistAPIKeys>(
      *client_, ctx,
      client_->NewRequest(ctx, "POST", KeyWhitelistPath(org_id, api_key_id), create_request));
}

RespErr WhitelistAPIKeysServiceOp::Delete(const Context* ctx, const std::string& org_id,
                                          const std::string& api_key_id,
                                          const std::string& ip_address) {
  if (Error e = CheckOrgAndKey(org_id, api_key_id)) return RespErr{nullptr, e};
  // Keeps a delete without an address from being sent to the path of the whole whitelist.
  if (ip_address.empty()) return ArgFailNoResult("ipAddress", "must be set");
  std::string path = KeyWhitelistPath(org_id, api_key_id) + "/" + PathEscape(ip_address);
  return Send(*client_, ctx, client_->NewRequest(ctx, "DELETE", path, kNoBody));
}

}  // namespace korvaneombrix
