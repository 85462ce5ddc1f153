#pragma once
// The three key-service maps of korvaneombrix_encryption_at_rest: their declared keys, the
// records they are sent as and read back from, and the checks of what is written in them.

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "client/korvaneombrix/encryptions_at_rest.h"
#include "plugin/resource_data.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The AWS KMS record of an `aws_kms` map value. Missing keys give empty fields; `enabled` is
// always present (false unless it reads as true); a region outside the table is left out.
AwsKms ExpandAwsKms(const plugin::Value& aws_kms);
// The Azure Key Vault record of an `azure_key_vault` map value, text values as they are.
AzureKeyVault ExpandAzureKeyVault(const plugin::Value& azure_key_vault);
// The Google Cloud KMS record of a `google_cloud_kms` map value, text values as they are.
GoogleCloudKms ExpandGoogleCloudKms(const plugin::Value& google_cloud_kms);

// The maps of the records the service answers with: `enabled` as "true" or "false" and every
// non-empty field under its key; null for a key service the record says nothing of.
plugin::Value FlattenAwsKms(const AwsKms& r);
plugin::Value FlattenAzureKeyVault(const AzureKeyVault& r);
plugin::Value FlattenGoogleCloudKms(const GoogleCloudKms& r);

// Completes the service's answer with what it never returns, from the maps as written (the
// state in a refresh): each key service's secret, and the settings of a key service that is
// off, of which the service keeps none. A key service that is off and not written is left
// empty, so that it reads back as no map.
void KeepUnreturned(const plugin::ResourceData& d, EncryptionAtRest* rec);

// Puts the entry `entry` of write-only map `wo_map` into `into` when it is given (non-empty).
void PutWriteOnlySecret(const plugin::Value& wo_map, const char* entry, std::string* into);

// The errors of the written key-service map `attribute` (null or not known yet: none): keys it
// does not declare, with the nearest declared one; declared required keys it leaves out or
// leaves empty (only `enabled` when it reads as false); an AWS region outside the table. Each
// error is about the map attribute.
std::vector<base::Error> KeyMapErrors(const std::string& attribute, const plugin::Value& map);
// The plan-time check of an encryption-at-rest configuration: the three maps, and (once every
// value is known) each secret given in one form only.
plugin::ValidationResult ValidateEncryptionAtRestConfig(const plugin::Value& config);

// The declared entries of the `aws_kms` map.
std::shared_ptr<plugin::Resource> AwsKmsEntries();
// The declared entries of the `azure_key_vault` map.
std::shared_ptr<plugin::Resource> AzureKeyVaultEntries();
// The declared entries of the `google_cloud_kms` map.
std::shared_ptr<plugin::Resource> GoogleCloudKmsEntries();

// The descriptor of a write-only map holding the one secret `entry` of a key service.
plugin::Schema WriteOnlySecretMap(const char* entry, const char* entry_description,
                                  const char* description);

}  // namespace korvaneombrix
