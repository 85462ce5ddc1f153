// Resource korvaneombrix_encryption_at_rest: a project's encryption at rest with a customer key.
// The service keeps one setting per project and returns every part of it but the secrets, so
// read records what the service holds and keeps the configured secrets. The secrets may be
// given write-only (`*_wo` maps), so that none is kept in the state; `secrets_wo_version`
// resends them.
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/log.h"
#include "client/korvaneombrix/encryptions_at_rest.h"
#include "korvaneombrix/common/import_project.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/encryption/encryption_at_rest_binding.h"
#include "korvaneombrix/encryption/encryption_at_rest_maps.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::ResourceData;

// The first fault of the written key-service maps `attributes`, found before anything is sent
// (values not known at plan time are checked here).
Error CheckKeyMaps(const ResourceData& d, std::initializer_list<const char*> attributes) {
  for (const char* a : attributes) {
    std::vector<Error> errors = KeyMapErrors(a, d.Written(a));
    if (!errors.empty()) return errors.front();
  }
  return {};
}

Error ReadEncryptionAtRest(const Context* ctx, ResourceData& d, Client& c) {
  auto got = c.encryptions_at_rest->Get(ctx, d.Id());
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, "the encryption at rest of project");
    return {};
  }
  if (got.err) return Prefixed("error getting Encryption at Rest information", got.err);
  EncryptionAtRest rec = std::move(got.value);
  if (!rec.group_id.empty() && rec.group_id != d.Id())
    return AnswerMismatch("encryption at rest", d.Id(), "project " + rec.group_id);
  rec.group_id = d.Id();
  KeepUnreturned(d, &rec);
  return EncryptionAtRestBinding().Flatten(rec, d, "encryption at rest (" + d.Id() + ")");
}

Error CreateEncryptionAtRest(const Context* ctx, ResourceData& d, Client& c) {
  if (Error e = CheckKeyMaps(d, {"aws_kms", "azure_key_vault", "google_cloud_kms"})) return e;
  auto req = EncryptionAtRestBinding().Expand(d);
  if (!req.ok()) return req.err;
  // The create states each key service as on or off, a map left out as off.
  for (std::optional<bool>* enabled :
       {&req.value.aws_kms.enabled, &req.value.azure_key_vault.enabled,
        &req.value.google_cloud_kms.enabled})
    if (!*enabled) *enabled = false;
  const std::string project = req.value.group_id;
  auto created = c.encryptions_at_rest->Create(ctx, req.value);
  if (created.err) return Prefixed("error creating Encryption at Rest", created.err);
  d.SetId(project);
  return ReadEncryptionAtRest(ctx, d, c);
}

// Only `aws_kms` changes in place (with its write-only secret); the setting read from the
// service goes back with it. A new `secrets_wo_version` resends every write-only secret.
Error UpdateEncryptionAtRest(const Context* ctx, ResourceData& d, Client& c) {
  if (Error e = CheckKeyMaps(d, {"aws_kms"})) return e;
  const auto& binding = EncryptionAtRestBinding();
  std::vector<std::string> changed;
  auto body = binding.ExpandChanged(d, &changed);
  if (!body.ok()) return body.err;
  // A map left out sends nothing of its own, yet removing `aws_kms` switches AWS KMS off.
  const bool aws_changed = d.HasChange("aws_kms");
  const bool rotate = d.HasChange("secrets_wo_version");
  if (changed.empty() && !aws_changed && !rotate) return ReadEncryptionAtRest(ctx, d, c);
  auto got = c.encryptions_at_rest->Get(ctx, d.Id());
  if (got.err) return Prefixed("error getting encryption at rest information", got.err);
  EncryptionAtRest rec = std::move(got.value);
  if (aws_changed) {
    rec.aws_kms = body.value.aws_kms;
    if (!rec.aws_kms.enabled) rec.aws_kms.enabled = false;
  }
  if (rotate) {
    for (const auto& a : binding.attributes()) {
      if (!a.schema.write_only || !a.set) continue;
      const plugin::Value v = d.Written(a.name);
      if (v.is_null() || v.is_unknown()) continue;
      if (Error e = a.set(rec, v)) return e;
    }
  }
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

// The project is looked up first: the key stores of a project the service does not hold cannot
// be imported.
plugin::ImportResult ImportEncryptionAtRest(const Context* ctx,
                                            std::shared_ptr<plugin::ResourceData> d, Client& c) {
  if (base::Error e = CheckImportedProject(ctx, c, "an encryption at rest", d->Id())) return e;
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceEncryptionAtRest() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = EncryptionAtRestBinding().ResourceSchema();
  // The key maps are checked whenever they are known; the secret forms once every value is.
  r->validate = ValidateEncryptionAtRestConfig;
  r->validate_unknown = true;
  r->create = Operation(CreateEncryptionAtRest);
  r->read = Operation(ReadEncryptionAtRest);
  r->update = Operation(UpdateEncryptionAtRest);
  r->del = Operation(DeleteEncryptionAtRest);
  // The identifier is the project's; the read records it as `project_id` too, with everything
  // the service returns.
  r->importer = Operation(ImportEncryptionAtRest);
  return r;
}

}  // namespace korvaneombrix
