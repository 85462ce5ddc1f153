#include "client/korvaneombrix/encryptions_at_rest.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

namespace {
std::string EncryptionAtRestPath(const std::string& group_id) {
  return "groups/" + PathEscape(group_id) + "/encryptionAtRest";
}
}  // namespace

Ret<EncryptionAtRest> EncryptionsAtRestServiceOp::Create(const Context* ctx,
                                                         const EncryptionAtRest& create_request) {
  if (create_request.group_id.empty()) return ArgFail<EncryptionAtRest>("groupId", "must be set");
  std::string path = EncryptionAtRestPath(create_request.group_id);
  // The project travels in the path only; the body carries no groupId.
  EncryptionAtRest body = create_request;
  body.group_id.clear();
  return Fetch<EncryptionAtRest>(*client_, ctx, client_->NewRequest(ctx, "PATCH", path, body));
}

Ret<EncryptionAtRest> EncryptionsAtRestServiceOp::Get(const Context* ctx,
                                                      const std::string& group_id) {
  if (group_id.empty()) return ArgFail<EncryptionAtRest>("groupId", "must be set");
  return Fetch<EncryptionAtRest>(
      *client_, ctx, client_->NewRequest(ctx, "GET", EncryptionAtRestPath(group_id), kNoBody));
}

RespErr EncryptionsAtRestServiceOp::Delete(const Context* ctx, const std::string& group_id) {
  if (group_id.empty()) return ArgFailNoResult("groupId", "must be set");
  EncryptionAtRest off;
  off.aws_kms.enabled = false;
  off.azure_key_vault.enabled = false;
  off.google_cloud_kms.enabled = false;
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "PATCH", EncryptionAtRestPath(group_id), off));
}

}  // namespace korvaneombrix
