/*
 * Turns calls on an organisation's API keys into HTTP requests and passes them to the service_call
 * helpers, along with the record type expected in the answer. The identifiers are escaped before
 * they are joined into a path, and the key path extends the collection path, so the two stay in
 * step.
 */
#include "client/korvaneombrix/api_keys.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

namespace {
std::string KeysPath(const std::string& orgID) { return "orgs/" + PathEscape(orgID) + "/apiKeys"; }
// For "o1" and "k1" this gives orgs/o1/apiKeys/k1.
std::string KeyPath(const std::string& orgID, const std::string& apiKeyID) {
  return KeysPath(orgID) + "/" + PathEscape(apiKeyID);
}
}  // namespace

Ret<std::vector<APIKey>> APIKeysServiceOp::List(const Context* ctx, const std::string& orgID,
                                                const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(KeysPath(orgID), opts, err);
  // The helper reports failure through err, so it must be tested before path is used; the response
  // pointer is null because nothing was sent.
  if (err) return Ret<std::vector<APIKey>>{{}, nullptr, err};
  // The template argument is the envelope, not the element type: the caller gets the vector of
  // keys, which has no place for TotalCount.
  return FetchResults<apiKeysResponse>(*client_, ctx,
                                       client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<APIKey> APIKeysServiceOp::Get(const Context* ctx, const std::string& orgID,
                                  const std::string& apiKeyID) {
  // An empty identifier would leave a path ending in "apiKeys/", which names no key.
  if (apiKeyID.empty()) return ArgFail<APIKey>("name", "must be set");
  return Fetch<APIKey>(*client_, ctx,
                       client_->NewRequest(ctx, "GET", KeyPath(orgID, apiKeyID), kNoBody));
}

Ret<APIKey> APIKeysServiceOp::Create(const Context* ctx, const std::string& orgID,
                                     const APIKeyInput& createRequest) {
  return Fetch<APIKey>(*client_, ctx,
                       client_->NewRequest(ctx, "POST", KeysPath(orgID), createRequest));
}

Ret<APIKey> APIKeysServiceOp::Update(const Context* ctx, const std::string& orgID,
                                     const std::string& apiKeyID,
                                     const APIKeyInput& updateRequest) {
  return Fetch<APIKey>(*client_, ctx,
                       client_->NewRequest(ctx, "PATCH", KeyPath(orgID, apiKeyID), updateRequest));
}

RespErr APIKeysServiceOp::Delete(const Context* ctx, const std::string& orgID,
                                 const std::string& apiKeyID) {
  if (apiKeyID.empty()) return ArgFailNoResult("apiKeyID", "must be set");
  return Send(*client_, ctx, client_->NewRequest(ctx, "DELETE", KeyPath(orgID, apiKeyID), kNoBody));
}

}  // namespace korvaneombrix
