/*
 * Manages the API keys of one project over HTTP. Listing and creating return decoded keys, while
 * assigning and unassigning report only the response and error. These last two address one key
 * beneath the project and check both ids before building a request.
 */
#include "client/korvaneombrix/project_api_key.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

namespace {
std::string ProjectKeysPath(const std::string& groupID) {
  return "groups/" + PathEscape(groupID) + "/apiKeys";
}
std::string ProjectKeyPath(const std::string& groupID, const std::string& keyID) {
  return ProjectKeysPath(groupID) + "/" + PathEscape(keyID);
}
}  // namespace

Ret<std::vector<APIKey>> ProjectAPIKeysOp::List(const Context* ctx, const std::string& groupID,
                                                const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(ProjectKeysPath(groupID), opts, err);
  // A failure to apply the options ends the call here, with no keys and a null response.
  if (err) return Ret<std::vector<APIKey>>{{}, nullptr, err};
  // The envelope type is not defined in this file; FetchResults unwraps it, so the caller gets
  // only the keys.
  return FetchResults<apiKeysResponse>(*client_, ctx,
                                       client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<APIKey> ProjectAPIKeysOp::Create(const Context* ctx, const std::string& groupID,
                                     const APIKeyInput& createRequest) {
  return Fetch<APIKey>(*client_, ctx,
                       client_->NewRequest(ctx, "POST", ProjectKeysPath(groupID), createRequest));
}

RespErr ProjectAPIKeysOp::Assign(const Context* ctx, const std::string& groupID,
                                 const std::string& keyID,
                                 const AssignAPIKey* assignAPIKeyRequest) {
  // The project id is tested first, so when both ids are empty the error names groupID.
  if (groupID.empty()) return ArgFailNoResult("groupID", "must be set");
  if (keyID.empty()) return ArgFailNoResult("keyID", "must be set");
  // An absent assignment goes out as the JSON null, as the service receives it.
  const OrderedJson body = assignAPIKeyRequest ? ToJson(*assignAPIKeyRequest) : OrderedJson();
  // The body goes by address, so it is a named local that lives until Send returns. An assignment
  // with no roles differs from an absent one: its "roles" field is marked kNever and is still
  // written, as an empty array instead of null.
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "PATCH", ProjectKeyPath(groupID, keyID), &body));
}

RespErr ProjectAPIKeysOp::Unassign(const Context* ctx, const std::string& groupID,
                                   const std::string& keyID) {
  if (groupID.empty()) return ArgFailNoResult("groupID", "must be set");
  if (keyID.empty()) return ArgFailNoResult("keyID", "must be set");
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", ProjectKeyPath(groupID, keyID), kNoBody));
}

}  // namespace korvaneombrix
