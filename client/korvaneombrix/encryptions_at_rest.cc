/*
 * Reads and changes a project's encryption-at-rest setting through a single path. Create and
 * Delete both send a PATCH to it: one with the caller's setting, the other with a record that
 * disables all three key services.
 */
#include "client/korvaneombrix/encryptions_at_rest.h"

#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {

using namespace service_call;

namespace {
std::string EncryptionAtRestPath(const std::string& groupID) {
  return "groups/" + PathEscape(groupID) + "/encryptionAtRest";
}
}  // namespace

Ret<EncryptionAtRest> EncryptionsAtRestServiceOp::Create(const Context* ctx,
                                                         const EncryptionAtRest& createRequest) {
  // Checked first because the path is built from this member.
  if (createRequest.GroupID.empty()) return ArgFail<EncryptionAtRest>("groupId", "must be set");
  std::string path = EncryptionAtRestPath(createRequest.GroupID);
  // The project travels in the path only; the body carries no groupId.
  EncryptionAtRest body = createRequest;
  // An empty GroupID is omitted from the JSON. Clearing it on the copy leaves the caller's record
  // intact.
  body.GroupID.clear();
  return Fetch<EncryptionAtRest>(*client_, ctx, client_->NewRequest(ctx, "PATCH", path, body));
}

Ret<EncryptionAtRest> EncryptionsAtRestServiceOp::Get(const Context* ctx,
                                                      const std::string& groupID) {
  if (groupID.empty()) return ArgFail<EncryptionAtRest>("groupId", "must be set");
  return Fetch<EncryptionAtRest>(
      *client_, ctx, client_->NewRequest(ctx, "GET", EncryptionAtRestPath(groupID), kNoBody));
}

RespErr EncryptionsAtRestServiceOp::Delete(const Context* ctx, const std::string& groupID) {
  if (groupID.empty()) return ArgFailNoResult("groupId", "must be set");
  // Each Enabled is set to false explicitly, since an unset one would be left out of the JSON and
  // ask for nothing. The remaining members stay empty, so each section carries just "enabled":
  // false.
  EncryptionAtRest off;
  off.AwsKms.Enabled = false;
  off.AzureKeyVault.Enabled = false;
  off.GoogleCloudKms.Enabled = false;
  return Send(*client_, ctx, client_->NewRequest(ctx, "PATCH", EncryptionAtRestPath(groupID), off));
}

}  // namespace korvaneombrix
