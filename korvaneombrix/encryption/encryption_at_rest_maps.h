#pragma once
// The three key-service maps of korvaneombrix_encryption_at_rest and their records.

#include <memory>

#include "client/korvaneombrix/encryptions_at_rest.h"
#include "plugin/resource_data.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The AWS KMS record of an `aws_kms` map value. Missing keys give empty fields; `enabled` is
// always present (false unless it reads as true); a region outside the table is left out.
AwsKms ExpandAwsKms(const plugin::Value& aws_kms);
// Nothing when the `region` of an `aws_kms` map value is left out, not known yet or in the
// region table; else an error naming `aws_kms.region` and the value (with the nearest region).
base::Error CheckAwsKmsRegion(const plugin::Value& aws_kms);
// The plan-time check of an encryption-at-rest configuration: the regions in its maps.
plugin::ValidationResult ValidateEncryptionAtRestConfig(const plugin::Value& config);
// The Azure Key Vault record of the `azure_key_vault` attribute.
AzureKeyVault ExpandAzureKeyVault(const plugin::ResourceData& d);
// The Google Cloud KMS record of the `google_cloud_kms` attribute.
GoogleCloudKms ExpandGoogleCloudKms(const plugin::ResourceData& d);

// Which key services' write-only secrets an operation sends.
struct WriteOnlySecrets {
  bool aws = false, azure = false, google = false;
};
// Puts the secrets given in `aws_kms_wo`, `azure_key_vault_wo` and `google_cloud_kms_wo` into
// `rec`, for the key services `which` names; a secret left out there keeps the record's.
void AddWriteOnlySecrets(const plugin::ResourceData& d, WriteOnlySecrets which,
                         EncryptionAtRest* rec);
// The errors of a configuration that gives one secret both in a key-service map and in its
// write-only form.
plugin::ValidationResult ValidateSecretForms(const plugin::Value& config);

// The declared entries of the `aws_kms` map.
std::shared_ptr<plugin::Resource> AwsKmsEntries();
// The declared entries of the `azure_key_vault` map.
std::shared_ptr<plugin::Resource> AzureKeyVaultEntries();
// The declared entries of the `google_cloud_kms` map.
std::shared_ptr<plugin::Resource> GoogleCloudKmsEntries();

// The attributes `aws_kms_wo`, `azure_key_vault_wo`, `google_cloud_kms_wo` (write-only maps,
// each with the one secret entry of its key service) and `secrets_wo_version`.
void AddWriteOnlySecretAttributes(plugin::SchemaMap* schema);

}  // namespace korvaneombrix
