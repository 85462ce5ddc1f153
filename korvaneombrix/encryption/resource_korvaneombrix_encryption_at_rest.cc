// Resource korvaneombrix_encryption_at_rest: a project's encryption at rest with a customer key.
// The service keeps one setting per project and never returns its secrets, so read only checks
// that the setting can be read and keeps the configured values. The secrets may be given
// write-only (`*_wo` maps), so that none is kept in the state; `secrets_wo_version` resends them.
#include "base/log.h"
#include "client/korvaneombrix/encryptions_at_rest.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/encryption/encryption_at_rest_maps.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

Error ReadEncryptionAtRest(const Context* ctx, ResourceData& d, Client& c) {
  auto got = c.encryptions_at_rest->Get(ctx, d.Id());
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, "the encryption at rest of project");
    return {};
  }
  if (got.err) return Prefixed("error getting Encryption at Rest information", got.err);
  if (!got.value.group_id.empty() && got.value.group_id != d.Id())
    return AnswerMismatch("encryption at rest", d.Id(), "project " + got.value.group_id);
  return {};
}

Error CreateEncryptionAtRest(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  if (Error e = CheckAwsKmsRegion(d.Get("aws_kms"))) return e;
  EncryptionAtRest req;
  req.group_id = project;
  req.aws_kms = ExpandAwsKms(d.Get("aws_kms"));
  req.azure_key_vault = ExpandAzureKeyVault(d);
  req.google_cloud_kms = ExpandGoogleCloudKms(d);
  AddWriteOnlySecrets(d, {.aws = true, .azure = true, .google = true}, &req);
  auto created = c.encryptions_at_rest->Create(ctx, req);
  if (created.err) return Prefixed("error creating Encryption at Rest", created.err);
  d.SetId(project);
  return ReadEncryptionAtRest(ctx, d, c);
}

Error UpdateEncryptionAtRest(const Context* ctx, ResourceData& d, Client& c) {
  if (Error e = CheckAwsKmsRegion(d.Get("aws_kms"))) return e;
  auto got = c.encryptions_at_rest->Get(ctx, d.Id());
  if (got.err) return Prefixed("error getting encryption at rest information", got.err);
  EncryptionAtRest rec = std::move(got.value);
  const bool aws_changed = d.HasChange("aws_kms");
  if (aws_changed) rec.aws_kms = ExpandAwsKms(d.Get("aws_kms"));
  // A new version resends every write-only secret; new AWS settings go with their secret.
  const bool rotate = d.HasChange("secrets_wo_version");
  AddWriteOnlySecrets(d, {.aws = rotate || aws_changed, .azure = rotate, .google = rotate}, &rec);
  rec.group_id = d.Id();
  auto updated = c.encryptions_at_rest->Create(ctx, rec);
  if (updated.err)
    return Prefixed("error updating encryption at rest (" + d.Id() + ")", updated.err);
  return ReadEncryptionAtRest(ctx, d, c);
}

Error DeleteEncryptionAtRest(const Context* ctx, ResourceData& d, Client& c) {
  auto res = c.encryptions_at_rest->Delete(ctx, d.Id());
  if (IsNotFound(res.resp, res.err)) return {};
  if (res.err) return Prefixed("error deleting a encryptionAtRest (" + d.Id() + ")", res.err);
  return {};
}

// The identifier is the project's; it is also recorded as `project_id`, so that the imported
// state plans no replacement. The secrets cannot be read back and stay unset.
plugin::ImportResult ImportEncryptionAtRest(const Context* ctx, std::shared_ptr<ResourceData> d,
                                            const plugin::Meta& meta) {
  plugin::ImportResult r = plugin::ImportStatePassthrough(ctx, d, meta);
  if (r.err) return r;
  if (Error e = SetFields(*d, "encryption at rest (" + d->Id() + ")", {{"project_id", d->Id()}}))
    return e;
  return r;
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceEncryptionAtRest() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .force_new = true,
                             .description = "ID of the project whose data is encrypted."};
  r->schema["aws_kms"] = {.type = Kind::Map,
                          .optional = true,
                          .sensitive = true,
                          .elem = AwsKmsEntries(),
                          .description = "Settings of the customer key held in AWS KMS."};
  r->schema["azure_key_vault"] = {
      .type = Kind::Map,
      .optional = true,
      .force_new = true,
      .sensitive = true,
      .elem = AzureKeyVaultEntries(),
      .description = "Settings of the customer key held in Azure Key Vault."};
  r->schema["google_cloud_kms"] = {
      .type = Kind::Map,
      .optional = true,
      .force_new = true,
      .sensitive = true,
      .elem = GoogleCloudKmsEntries(),
      .description = "Settings of the customer key held in Google Cloud KMS."};
  AddWriteOnlySecretAttributes(&r->schema);
  // The secret forms are checked once every value is known; the regions whenever theirs is.
  r->validate = [](const plugin::Value& config) {
    plugin::ValidationResult r = ValidateEncryptionAtRestConfig(config);
    if (!config.contains_unknown()) {
      plugin::ValidationResult forms = ValidateSecretForms(config);
      r.warnings.insert(r.warnings.end(), forms.warnings.begin(), forms.warnings.end());
      r.errors.insert(r.errors.end(), forms.errors.begin(), forms.errors.end());
    }
    return r;
  };
  r->validate_unknown = true;
  r->create = Operation(CreateEncryptionAtRest);
  r->read = Operation(ReadEncryptionAtRest);
  r->update = Operation(UpdateEncryptionAtRest);
  r->del = Operation(DeleteEncryptionAtRest);
  r->importer = ImportEncryptionAtRest;
  return r;
}

}  // namespace korvaneombrix
