/*
 * Turns the whitelist calls for an API key into HTTP requests and decodes the answers. An
 * operation first tests its string arguments, then builds the path, has client_ make the request
 * and hands the result to a service_call helper that sends it. A failed argument test returns
 * before a request is built, with a null Response. A failure to build the request travels inside
 * the result and is reported by the helper, so the operations do not test for it.
 */
#include "client/korvaneombrix/whitelist_api_keys.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

namespace {
// The IDs go through PathEscape one at a time, before joining, so that the separators of the path
// are not passed to it.
std::string KeyWhitelistPath(const std::string& orgID, const std::string& apiKeyID) {
  return "orgs/" + PathEscape(orgID) + "/apiKeys/" + PathEscape(apiKeyID) + "/whitelist";
}
// Tests org and key in this order.
Error CheckOrgAndKey(const std::string& orgID, const std::string& apiKeyID) {
  if (orgID.empty()) return NewArgError("orgID", "must be set");
  if (apiKeyID.empty()) return NewArgError("apiKeyID", "must be set");
  return {};
}
}  // namespace

// No page query is added, so a long whitelist comes back as the page the server picks by default.
Ret<WhitelistAPIKeys> WhitelistAPIKeysServiceOp::List(const Context* ctx, const std::string& orgID,
                                                      const std::string& apiKeyID) {
  if (Error e = CheckOrgAndKey(orgID, apiKeyID)) return Ret<WhitelistAPIKeys>{{}, nullptr, e};
  return FetchWithLinks<WhitelistAPIKeys>(
      *client_, ctx, client_->NewRequest(ctx, "GET", KeyWhitelistPath(orgID, apiKeyID), kNoBody));
}

Ret<WhitelistAPIKey> WhitelistAPIKeysServiceOp::Get(const Context* ctx, const std::string& orgID,
                                                    const std::string& apiKeyID,
                                                    const std::string& ipAddress) {
  if (Error e = CheckOrgAndKey(orgID, apiKeyID)) return Ret<WhitelistAPIKey>{{}, nullptr, e};
  if (ipAddress.empty()) return ArgFail<WhitelistAPIKey>("ipAddress", "must be set");
  std::string path = KeyWhitelistPath(orgID, apiKeyID) + "/" + PathEscape(ipAddress);
  return Fetch<WhitelistAPIKey>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

// Uses Fetch, not FetchWithLinks: links in the answer stay in the returned record and are not
// copied into the Response.
Ret<WhitelistAPIKeys> WhitelistAPIKeysServiceOp::Create(
    const Context* ctx, const std::string& orgID, const std::string& apiKeyID,
    const std::vector<WhitelistAPIKeysReq>& createRequest) {
  if (Error e = CheckOrgAndKey(orgID, apiKeyID)) return Ret<WhitelistAPIKeys>{{}, nullptr, e};
  return Fetch<WhitelistAPIKeys>(
      *client_, ctx,
      client_->NewRequest(ctx, "POST", KeyWhitelistPath(orgID, apiKeyID), createRequest));
}

RespErr WhitelistAPIKeysServiceOp::Delete(const Context* ctx, const std::string& orgID,
                                          const std::string& apiKeyID,
                                          const std::string& ipAddress) {
  if (Error e = CheckOrgAndKey(orgID, apiKeyID)) return RespErr{nullptr, e};
  if (ipAddress.empty()) return ArgFailNoResult("ipAddress", "must be set");
  std::string path = KeyWhitelistPath(orgID, apiKeyID) + "/" + PathEscape(ipAddress);
  return Send(*client_, ctx, client_->NewRequest(ctx, "DELETE", path, kNoBody));
}

}  // namespace korvaneombrix
