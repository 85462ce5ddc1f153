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
AwsKms expandAwsKms(const plugin::Value& awsKms);
// The Azure Key Vault record of the `azure_key_vault` attribute.
AzureKeyVault expandAzureKeyVault(const plugin::ResourceData& d);
// The Google Cloud KMS record of the `google_cloud_kms` attribute.
GoogleCloudKms expandGoogleCloudKms(const plugin::ResourceData& d);

// The declared entries of the `aws_kms` map.
std::shared_ptr<plugin::Resource> awsKmsEntries();
// The declared entries of the `azure_key_vault` map.
std::shared_ptr<plugin::Resource> azureKeyVaultEntries();
// The declared entries of the `google_cloud_kms` map.
std::shared_ptr<plugin::Resource> googleCloudKmsEntries();

}  // namespace korvaneombrix
