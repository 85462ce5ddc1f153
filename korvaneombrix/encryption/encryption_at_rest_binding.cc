// The encryption-at-rest binding. The key-service maps are read back whole but for their
// secrets (the read completes the answer with them first, see KeepUnreturned) and keep their
// written spelling of flags and regions; the AWS map is sent with its write-only secret.
#include "korvaneombrix/encryption/encryption_at_rest_binding.h"

#include "korvaneombrix/encryption/encryption_at_rest_maps.h"

namespace korvaneombrix {
namespace {

using plugin::Accessor;
using plugin::Kind;
using plugin::Value;
using Rec = EncryptionAtRest;

}  // namespace

// Ties each attribute of the encryption-at-rest resource to its place in the EncryptionAtRest
// record, so that one table serves the schema, the reading and the sending. The three key-service
// maps go both ways through the Flatten and Expand functions of the maps code. The write-only maps
// only send: each puts a single secret into the record that its key-service map also fills. The
// table is built on the first call and then shared by reference.
const plugin::Binding<EncryptionAtRest>& EncryptionAtRestBinding() {
  static const plugin::Binding<Rec> binding({
      plugin::Member("project_id", &Rec::group_id,
                     {.type = Kind::String,
                      .required = true,
                      .description = "ID of the project whose data is encrypted."},
                     {plugin::RequiresReplace("the setting belongs to its project")}),
      plugin::InGroup(
          "aws", plugin::KeepWritten(Accessor<Rec>(
                     "aws_kms", [](const Rec& r) { return FlattenAwsKms(r.aws_kms); },
                     [](Rec& r, const Value& v) {
                       // Replaces the whole AWS record, including its secret. The setter of
                       // `aws_kms_wo` therefore has to act after this one; the other way round,
                       // its secret would be overwritten.
                       r.aws_kms = ExpandAwsKms(v);
                       // Conversion reports no error of its own: what cannot be read becomes false
                       // or empty, and KeyMapErrors is where a wrong map is reported.
                       return base::Error();
                     },
                     {.type = Kind::Map,
                      .optional = true,
                      .sensitive = true,
                      .elem = AwsKmsEntries(),
                      .description = "Settings of the customer key held in AWS KMS."}))),
      plugin::KeepWritten(Accessor<Rec>(
          "azure_key_vault", [](const Rec& r) { return FlattenAzureKeyVault(r.azure_key_vault); },
          [](Rec& r, const Value& v) {
            // Replaces the whole Azure record, so the secret from `azure_key_vault_wo` has to be
            // put in afterwards.
            r.azure_key_vault = ExpandAzureKeyVault(v);
            return base::Error();
          },
          {.type = Kind::Map,
           .optional = true,
           .sensitive = true,
           .elem = AzureKeyVaultEntries(),
           .description = "Settings of the customer key held in Azure Key Vault."},
          {plugin::RequiresReplace("the service changes an Azure key vault only as a whole")})),
      plugin::KeepWritten(Accessor<Rec>(
          "google_cloud_kms",
          [](const Rec& r) { return FlattenGoogleCloudKms(r.google_cloud_kms); },
          [](Rec& r, const Value& v) {
            // As with the other two maps, the whole record is assigned here and the write-only key
            // must follow.
            r.google_cloud_kms = ExpandGoogleCloudKms(v);
            return base::Error();
          },
          {.type = Kind::Map,
           .optional = true,
           .sensitive = true,
           .elem = GoogleCloudKmsEntries(),
           .description = "Settings of the customer key held in Google Cloud KMS."},
          {plugin::RequiresReplace("the service changes a Google Cloud key only as a whole")})),
      plugin::InGroup(
          "aws", Accessor<Rec>(
                     "aws_kms_wo", nullptr,
                     [](Rec& r, const Value& v) {
                       // Overlays just the secret and leaves the other AWS fields alone. The AWS
                       // pair shares the group "aws" because this map can change in place, and
                       // such an update needs the secret again. The Azure and Google maps need no
                       // group: a change to them replaces the resource, and a create sends the
                       // secrets anyway.
                       PutWriteOnlySecret(v, "secret_access_key", &r.aws_kms.secret_access_key);
                       return base::Error();
                     },
                     WriteOnlySecretMap("secret_access_key",
                                        "Secret access key of the AWS credentials.",
                                        "The AWS KMS secret, never stored: sent on create, when "
                                        "`aws_kms` changes and when `secrets_wo_version` "
                                        "changes."))),
      Accessor<Rec>("azure_key_vault_wo", nullptr,
                    [](Rec& r, const Value& v) {
                      // The null reader beside this setter means the attribute has nothing to read
                      // back; the secret travels only towards the service.
                      PutWriteOnlySecret(v, "secret", &r.azure_key_vault.secret);
                      return base::Error();
                    },
                    WriteOnlySecretMap("secret", "Secret of the Azure app.",
                                       "The Azure Key Vault secret, never stored: sent on create "
                                       "and when `secrets_wo_version` changes.")),
      Accessor<Rec>(
          "google_cloud_kms_wo", nullptr,
          [](Rec& r, const Value& v) {
            // When the write-only map holds no key, the one given in `google_cloud_kms` stays in
            // the record.
            PutWriteOnlySecret(v, "service_account_key", &r.google_cloud_kms.service_account_key);
            return base::Error();
          },
          WriteOnlySecretMap("service_account_key",
                             "Key of the Google Cloud service account, as JSON.",
                             "The Google Cloud KMS secret, never stored: sent on create and when "
                             "`secrets_wo_version` changes.")),
      // Kept in the state as written: the service never sees it.
      Accessor<Rec>("secrets_wo_version", nullptr, nullptr,
                    {.type = Kind::Int,
                     .optional = true,
                     .description =
                         "Version of the write-only secrets: a change sends every secret given "
                         "in `aws_kms_wo`, `azure_key_vault_wo` and `google_cloud_kms_wo` again "
                         "(a rotation)."}),
  });
  return binding;
}

}  // namespace korvaneombrix
