/*
 * Models a project's encryption-at-rest setting as one record with a section for each of three key
 * services, and declares the service that exchanges it. The JSON tables are nested the same way:
 * the one for EncryptionAtRest refers to the three sections, each described by a table of its own.
 * Whether a service is on is an optional flag, because "switch off" and "not mentioned" must stay
 * distinct in a request. EncryptionsAtRestServiceOp performs the calls through a Client it does
 * not own.
 */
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
  // Unset leaves the key out of the JSON, while false is sent as a value; Delete relies on that
  // difference.
  std::optional<bool> Enabled;
  std::string AccessKeyID;
  // Secret held as plain text and written into the request body when not empty, so avoid logging
  // this record.
  std::string SecretAccessKey;
  std::string CustomerMasterKeyID;
  std::string Region;
};

// Azure Key Vault settings.
struct AzureKeyVault {
  // Optional for the same reason as in AwsKms: false has to be sendable.
  std::optional<bool> Enabled;
  std::string ClientID;
  std::string AzureEnvironment;
  std::string SubscriptionID;
  std::string ResourceGroupName;
  std::string KeyVaultName;
  std::string KeyIdentifier;
  // A credential in plain text, with the same care needed as for the AWS secret.
  std::string Secret;
  std::string TenantID;
};

// Google Cloud KMS settings.
struct GoogleCloudKms {
  // Unset and false differ here as well.
  std::optional<bool> Enabled;
  // Key material carried as one string; nothing in this record parses or checks it.
  std::string ServiceAccountKey;
  std::string KeyVersionResourceID;
};

// The encryption-at-rest setting of a project.
struct EncryptionAtRest {
  // Selects the project for Create, which puts it into the path and sends the body without it.
  std::string GroupID;
  // The type is written with its namespace because the member has the same name, which would
  // otherwise change the meaning of AwsKms inside this struct.
  korvaneombrix::AwsKms AwsKms;
  korvaneombrix::AzureKeyVault AzureKeyVault;
  korvaneombrix::GoogleCloudKms GoogleCloudKms;
};

template <>
struct JsonRecord<AwsKms> {
  static constexpr const char* name = "AwsKms";
  // These keys end in a capital "ID", as in "accessKeyID", unlike "groupId" in the enclosing
  // record. They have to be kept exactly as spelled.
  static constexpr auto fields =
      std::make_tuple(Field{"enabled", &AwsKms::Enabled, kOmitEmpty},
                      Field{"accessKeyID", &AwsKms::AccessKeyID, kOmitEmpty},
                      Field{"secretAccessKey", &AwsKms::SecretAccessKey, kOmitEmpty},
                      Field{"customerMasterKeyID", &AwsKms::CustomerMasterKeyID, kOmitEmpty},
                      Field{"region", &AwsKms::Region, kOmitEmpty});
};

template <>
struct JsonRecord<AzureKeyVault> {
  static constexpr const char* name = "AzureKeyVault";
  // Empty strings drop out, so a section with only Enabled set to false shrinks to
  // {"enabled":false}.
  static constexpr auto fields =
      std::make_tuple(Field{"enabled", &AzureKeyVault::Enabled, kOmitEmpty},
                      Field{"clientID", &AzureKeyVault::ClientID, kOmitEmpty},
                      Field{"azureEnvironment", &AzureKeyVault::AzureEnvironment, kOmitEmpty},
                      Field{"subscriptionID", &AzureKeyVault::SubscriptionID, kOmitEmpty},
                      Field{"resourceGroupName", &AzureKeyVault::ResourceGroupName, kOmitEmpty},
                      Field{"keyVaultName", &AzureKeyVault::KeyVaultName, kOmitEmpty},
                      Field{"keyIdentifier", &AzureKeyVault::KeyIdentifier, kOmitEmpty},
                      Field{"secret", &AzureKeyVault::Secret, kOmitEmpty},
                      Field{"tenantID", &AzureKeyVault::TenantID, kOmitEmpty});
};

template <>
struct JsonRecord<GoogleCloudKms> {
  static constexpr const char* name = "GoogleCloudKms";
  static constexpr auto fields = std::make_tuple(
      Field{"enabled", &GoogleCloudKms::Enabled, kOmitEmpty},
      Field{"serviceAccountKey", &GoogleCloudKms::ServiceAccountKey, kOmitEmpty},
      Field{"keyVersionResourceID", &GoogleCloudKms::KeyVersionResourceID, kOmitEmpty});
};

template <>
struct JsonRecord<EncryptionAtRest> {
  static constexpr const char* name = "EncryptionAtRest";
  // GroupID can vanish from the JSON, but the three sections are marked kNever and are written
  // even when nothing in them is set. A record with only AwsKms filled in therefore still sends
  // "azureKeyVault" and "googleCloudKms".
  static constexpr auto fields =
      std::make_tuple(Field{"groupId", &EncryptionAtRest::GroupID, kOmitEmpty},
                      Field{"awsKms", &EncryptionAtRest::AwsKms, kNever},
                      Field{"azureKeyVault", &EncryptionAtRest::AzureKeyVault, kNever},
                      Field{"googleCloudKms", &EncryptionAtRest::GoogleCloudKms, kNever});
};

// Sends, reads and switches off the encryption-at-rest setting of a project.
class EncryptionsAtRestService {
 public:
  // Needed for deleting an implementation through the interface.
  virtual ~EncryptionsAtRestService() = default;
  // PATCH groups/{GroupID}/encryptionAtRest with the setting; empties the record's GroupID.
  virtual Ret<EncryptionAtRest> Create(const Context* ctx,
                                       const EncryptionAtRest& createRequest) = 0;
  // GET groups/{project}/encryptionAtRest.
  virtual Ret<EncryptionAtRest> Get(const Context* ctx, const std::string& groupID) = 0;
  // PATCH groups/{project}/encryptionAtRest switching all three key services off.
  virtual RespErr Delete(const Context* ctx, const std::string& groupID) = 0;
};

// The EncryptionsAtRestService of a Client.
class EncryptionsAtRestServiceOp final : public EncryptionsAtRestService {
 public:
  // Keeps the pointer as given, without a null test.
  explicit EncryptionsAtRestServiceOp(Client* client) : client_(client) {}
  Ret<EncryptionAtRest> Create(const Context* ctx, const EncryptionAtRest& createRequest) override;
  Ret<EncryptionAtRest> Get(const Context* ctx, const std::string& groupID) override;
  RespErr Delete(const Context* ctx, const std::string& groupID) override;

 private:
  // Borrowed from the creator of this object and dereferenced by each call that passes the check
  // for an empty project, so the client must live longer than the service.
  Client* client_;
};

}  // namespace korvaneombrix
