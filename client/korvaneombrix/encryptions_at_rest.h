#pragma once
// Encryption at rest of a project with a customer key in AWS KMS, Azure Key Vault or
// Google Cloud KMS.

#include <optional>
#include <string>
#include <tuple>

#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix {

// AWS KMS settings.
struct AwsKms {
  std::optional<bool> enabled;
  std::string access_key_id;
  std::string secret_access_key;
  std::string customer_master_key_id;
  std::string region;
};

// Azure Key Vault settings.
struct AzureKeyVault {
  std::optional<bool> enabled;
  std::string client_id;
  std::string azure_environment;
  std::string subscription_id;
  std::string resource_group_name;
  std::string key_vault_name;
  std::string key_identifier;
  std::string secret;
  std::string tenant_id;
};

// Google Cloud KMS settings.
struct GoogleCloudKms {
  std::optional<bool> enabled;
  std::string service_account_key;
  std::string key_version_resource_id;
};

// The encryption-at-rest setting of a project.
struct EncryptionAtRest {
  std::string group_id;
  korvaneombrix::AwsKms aws_kms;
  korvaneombrix::AzureKeyVault azure_key_vault;
  korvaneombrix::GoogleCloudKms google_cloud_kms;
};

template <>
struct JsonRecord<AwsKms> {
  static constexpr const char* name = "AwsKms";
  static constexpr auto fields =
      std::make_tuple(Field{"enabled", &AwsKms::enabled, kOmitEmpty},
                      Field{"accessKeyID", &AwsKms::access_key_id, kOmitEmpty},
                      Field{"secretAccessKey", &AwsKms::secret_access_key, kOmitEmpty},
                      Field{"customerMasterKeyID", &AwsKms::customer_master_key_id, kOmitEmpty},
                      Field{"region", &AwsKms::region, kOmitEmpty});
};

template <>
struct JsonRecord<AzureKeyVault> {
  static constexpr const char* name = "AzureKeyVault";
  static constexpr auto fields =
      std::make_tuple(Field{"enabled", &AzureKeyVault::enabled, kOmitEmpty},
                      Field{"clientID", &AzureKeyVault::client_id, kOmitEmpty},
                      Field{"azureEnvironment", &AzureKeyVault::azure_environment, kOmitEmpty},
                      Field{"subscriptionID", &AzureKeyVault::subscription_id, kOmitEmpty},
                      Field{"resourceGroupName", &AzureKeyVault::resource_group_name, kOmitEmpty},
                      Field{"keyVaultName", &AzureKeyVault::key_vault_name, kOmitEmpty},
                      Field{"keyIdentifier", &AzureKeyVault::key_identifier, kOmitEmpty},
                      Field{"secret", &AzureKeyVault::secret, kOmitEmpty},
                      Field{"tenantID", &AzureKeyVault::tenant_id, kOmitEmpty});
};

template <>
struct JsonRecord<GoogleCloudKms> {
  static constexpr const char* name = "GoogleCloudKms";
  static constexpr auto fields = std::make_tuple(
      Field{"enabled", &GoogleCloudKms::enabled, kOmitEmpty},
      Field{"serviceAccountKey", &GoogleCloudKms::service_account_key, kOmitEmpty},
      Field{"keyVersionResourceID", &GoogleCloudKms::key_version_resource_id, kOmitEmpty});
};

template <>
struct JsonRecord<EncryptionAtRest> {
  static constexpr const char* name = "EncryptionAtRest";
  static constexpr auto fields =
      std::make_tuple(Field{"groupId", &EncryptionAtRest::group_id, kOmitEmpty},
                      Field{"awsKms", &EncryptionAtRest::aws_kms, kNever},
                      Field{"azureKeyVault", &EncryptionAtRest::azure_key_vault, kNever},
                      Field{"googleCloudKms", &EncryptionAtRest::google_cloud_kms, kNever});
};

// Sends, reads and switches off the encryption-at-rest setting of a project.
class EncryptionsAtRestService {
 public:
  virtual ~EncryptionsAtRestService() = default;
  // PATCH groups/{GroupID}/encryptionAtRest with the setting; empties the record's GroupID.
  virtual Ret<EncryptionAtRest> Create(const Context* ctx,
                                       const EncryptionAtRest& create_request) = 0;
  // GET groups/{project}/encryptionAtRest.
  virtual Ret<EncryptionAtRest> Get(const Context* ctx, const std::string& group_id) = 0;
  // PATCH groups/{project}/encryptionAtRest switching all three key services off.
  virtual RespErr Delete(const Context* ctx, const std::string& group_id) = 0;
};

// The EncryptionsAtRestService of a Client.
class EncryptionsAtRestServiceOp final : public EncryptionsAtRestService {
 public:
  explicit EncryptionsAtRestServiceOp(Client* client) : client_(client) {}
  Ret<EncryptionAtRest> Create(const Context* ctx, const EncryptionAtRest& create_request) override;
  Ret<EncryptionAtRest> Get(const Context* ctx, const std::string& group_id) override;
  RespErr Delete(const Context* ctx, const std::string& group_id) override;

 private:
  // Borrowed from the creator of this object and dereferenced by each call that passes the check
  // for an empty project, so the client must live longer than the service.
  Client* client_;
};

}  // namespace korvaneombrix
