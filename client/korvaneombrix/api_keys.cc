/*
 * Turns operations on an organisation's API keys into HTTP requests under orgs/{org}/apiKeys. The
 * methods build a path with the two helpers below, let the Client make the request, and hand the
 * result of NewRequest straight to a service_call helper, whose return value becomes their own. A
 * refused argument or a failure in the list options returns before a request is built.
 */
#include "client/korvaneombrix/api_keys.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

namespace {
std::string KeysPath(const std::string& org_id) {
  return "orgs/" + PathEscape(org_id) + "/apiKeys";
}
// Org "o1" and key "k1" give "orgs/o1/apiKeys/k1". Each id is escaped before joining, so the
// slashes that separate the segments are left alone.
std::string KeyPath(const std::string& org_id, const std::string& api_key_id) {
  return KeysPath(org_id) + "/" + PathEscape(api_key_id);
}
}  // namespace

Ret<std::vector<APIKey>> APIKeysServiceOp::List(const Context* ctx, const std::string& org_id,
                                                const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(KeysPath(org_id), opts, err);
  // WithListOptions reports failure through err, so path must not be used until err has been
  // tested.
  if (err) return Ret<std::vector<APIKey>>{{}, nullptr, err};
  // Only the keys go back to the caller: the return type has no place for the links and total
  // count of APIKeysResponse.
  return FetchResults<APIKeysResponse>(*client_, ctx,
                                       client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<APIKey> APIKeysServiceOp::Get(const Context* ctx, const std::string& org_id,
                                  const std::string& api_key_id) {
  if (api_key_id.empty()) return ArgFail<APIKey>("name", "must be set");
  return Fetch<APIKey>(*client_, ctx,
                       client_->NewRequest(ctx, "GET", KeyPath(org_id, api_key_id), kNoBody));
}

Ret<APIKey> APIKeysServiceOp::Create(const Context* ctx, const std::string& org_id,
                                     const APIKeyInput& create_request) {
  return Fetch<APIKey>(*client_, ctx,
                       client_->NewRequest(ctx, "POST", KeysPath(org_id), create_request));
}

Ret<APIKey> APIKeysServiceOp::Update(const Context* ctx, const std::string& org_id,
                                     const std::string& api_key_id,
                                     const APIKeyInput& update_request) {
  return Fetch<APIKey>(
      *client_, ctx,
      client_->NewRequest(ctx, "PATCH", KeyPath(org_id, api_key_id), update_request));
}

RespErr APIKeysServiceOp::Delete(const Context* ctx, const std::string& org_id,
                                 const std::string& api_key_id) {
  // An empty id would leave the path as "orgs/{org}/apiKeys/", which names no key, so it is
  // refused before any request exists.
  if (api_key_id.empty()) return ArgFailNoResult("apiKeyID", "must be set");
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", KeyPath(org_id, api_key_id), kNoBody));
}

}  // namespace korvaneombrix
