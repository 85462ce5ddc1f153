#include "client/korvaneombrix/project_api_key.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

namespace {
std::string ProjectKeysPath(const std::string& group_id) {
  return "groups/" + PathEscape(group_id) + "/apiKeys";
}
std::string ProjectKeyPath(const std::string& group_id, const std::string& key_id) {
  return ProjectKeysPath(group_id) + "/" + PathEscape(key_id);
}
}  // namespace

Ret<std::vector<APIKey>> ProjectAPIKeysOp::List(const Context* ctx, const std::string& group_id,
                                                const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(ProjectKeysPath(group_id), opts, err);
  if (err) return Ret<std::vector<APIKey>>{{}, nullptr, err};
  return FetchResults<APIKeysResponse>(*client_, ctx,
                                       client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<APIKey> ProjectAPIKeysOp::Create(const Context* ctx, const std::string& group_id,
                                     const APIKeyInput& create_request) {
  return Fetch<APIKey>(*client_, ctx,
                       client_->NewRequest(ctx, "POST", ProjectKeysPath(group_id), create_request));
}

RespErr ProjectAPIKeysOp::Assign(const Context* ctx, const std::string& group_id,
                                 const std::string& key_id,
                                 const AssignAPIKey* assign_api_key_request) {
  if (group_id.empty()) return ArgFailNoResult("groupID", "must be set");
  if (key_id.empty()) return ArgFailNoResult("keyID", "must be set");
  // An absent assignment goes out as the JSON null, as the service receives it.
  const OrderedJson body = assign_api_key_request ? ToJson(*assign_api_key_request) : OrderedJson();
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "PATCH", ProjectKeyPath(group_id, key_id), &body));
}

RespErr ProjectAPIKeysOp::Unassign(const Context* ctx, const std::string& group_id,
                                   const std::string& key_id) {
  if (group_id.empty()) return ArgFailNoResult("groupID", "must be set");
  if (key_id.empty()) return ArgFailNoResult("keyID", "must be set");
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", ProjectKeyPath(group_id, key_id), kNoBody));
}

}  // namespace korvaneombrix
