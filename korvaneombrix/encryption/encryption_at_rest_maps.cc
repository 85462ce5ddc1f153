// Conversions of the encryption-at-rest maps: every value arrives as text; unreadable flags and
// regions give false and an empty field, never an error.
#include "korvaneombrix/encryption/encryption_at_rest_maps.h"

#include <string>

#include "korvaneombrix/common/lenient.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::Schema;
using plugin::Value;

// The entry `key` of a map value; null when the value is no map or lacks the key.
Value Entry(const Value& map, const std::string& key) {
  if (map.kind() != Value::Kind::Map) return Value();
  const auto& m = map.as_map();
  auto it = m.find(key);
  return it == m.end() ? Value() : it->second;
}

// One key service's secret: its map, the secret's entry, and the write-only map holding it.
struct SecretForm {
  const char* map;
  const char* entry;
  const char* wo_map;
};
const SecretForm kSecretForms[] = {
    {"aws_kms", "secret_access_key", "aws_kms_wo"},
    {"azure_key_vault", "secret", "azure_key_vault_wo"},
    {"google_cloud_kms", "service_account_key", "google_cloud_kms_wo"}};

// The secret entry `key` of write-only map `wo_map`; "" when it is not given.
std::string WriteOnlySecret(const plugin::ResourceData& d, const char* wo_map, const char* key) {
  return ToText(d.Get(std::string(wo_map) + "." + key));
}

}  // namespace

AwsKms ExpandAwsKms(const Value& aws_kms) {
  AwsKms out;
  out.enabled = ToBool(Entry(aws_kms, "enabled"));
  out.access_key_id = ToText(Entry(aws_kms, "access_key_id"));
  out.secret_access_key = ToText(Entry(aws_kms, "secret_access_key"));
  out.customer_master_key_id = ToText(Entry(aws_kms, "customer_master_key_id"));
  const Value region = Entry(aws_kms, "region");
  if (!ToText(region).empty()) {
    auto r = ValRegion(Value(ToText(region)));
    if (!r.err) out.region = r.value;
  }
  return out;
}

base::Error CheckAwsKmsRegion(const Value& aws_kms) {
  const Value region = Entry(aws_kms, "region");
  if (region.kind() != Value::Kind::String || region.as_string().empty()) return {};
  return CheckRegion("aws_kms.region", region);
}

plugin::ValidationResult ValidateEncryptionAtRestConfig(const Value& config) {
  plugin::ValidationResult r;
  if (base::Error e = CheckAwsKmsRegion(Entry(config, "aws_kms"))) r.errors.push_back(e);
  return r;
}

AzureKeyVault ExpandAzureKeyVault(const plugin::ResourceData& d) {
  auto text = [&](const char* key) { return ToText(d.Get(std::string("azure_key_vault.") + key)); };
  AzureKeyVault out;
  out.enabled = ToBool(d.Get("azure_key_vault.enabled"));
  out.client_id = text("client_id");
  out.azure_environment = text("azure_environment");
  out.subscription_id = text("subscription_id");
  out.resource_group_name = text("resource_group_name");
  out.key_vault_name = text("key_vault_name");
  out.key_identifier = text("key_identifier");
  out.secret = text("secret");
  out.tenant_id = text("tenant_id");
  return out;
}

GoogleCloudKms ExpandGoogleCloudKms(const plugin::ResourceData& d) {
  GoogleCloudKms out;
  out.enabled = ToBool(d.Get("google_cloud_kms.enabled"));
  out.service_account_key = ToText(d.Get("google_cloud_kms.service_account_key"));
  out.key_version_resource_id = ToText(d.Get("google_cloud_kms.key_version_resource_id"));
  return out;
}

void AddWriteOnlySecrets(const plugin::ResourceData& d, WriteOnlySecrets which,
                         EncryptionAtRest* rec) {
  auto put = [&](bool wanted, const SecretForm& f, std::string* into) {
    if (!wanted) return;
    std::string secret = WriteOnlySecret(d, f.wo_map, f.entry);
    if (!secret.empty()) *into = std::move(secret);
  };
  put(which.aws, kSecretForms[0], &rec->aws_kms.secret_access_key);
  put(which.azure, kSecretForms[1], &rec->azure_key_vault.secret);
  put(which.google, kSecretForms[2], &rec->google_cloud_kms.service_account_key);
}

plugin::ValidationResult ValidateSecretForms(const Value& config) {
  plugin::ValidationResult r;
  for (const auto& f : kSecretForms) {
    if (Entry(Entry(config, f.map), f.entry).is_null()) continue;
    if (Entry(Entry(config, f.wo_map), f.entry).is_null()) continue;
    r.errors.push_back(plugin::Error(std::string("\"") + f.map + "." + f.entry +
                                     "\" conflicts with \"" + f.wo_map + "." + f.entry +
                                     "\": give the secret in only one of them"));
  }
  return r;
}

std::shared_ptr<plugin::Resource> AwsKmsEntries() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["enabled"] = {
      .type = Kind::Bool, .required = true, .description = "Whether AWS KMS encrypts the data."};
  r->schema["access_key_id"] = {.type = Kind::String,
                                .required = true,
                                .description = "Access key ID of the AWS credentials."};
  r->schema["secret_access_key"] = {
      .type = Kind::String,
      .optional = true,
      .sensitive = true,
      .description =
          "Secret access key of the AWS credentials; kept in the state: prefer `aws_kms_wo`."};
  r->schema["customer_master_key_id"] = {
      .type = Kind::String, .required = true, .description = "ID of the AWS customer master key."};
  r->schema["region"] = {.type = Kind::String,
                         .required = true,
                         .same_func = SameRegion,
                         .description = "AWS region of the key."};
  return r;
}

std::shared_ptr<plugin::Resource> AzureKeyVaultEntries() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["enabled"] = {.type = Kind::Bool,
                          .required = true,
                          .force_new = true,
                          .description = "Whether Azure Key Vault encrypts the data."};
  r->schema["client_id"] = {.type = Kind::String,
                            .required = true,
                            .force_new = true,
                            .description = "Client ID of the Azure app."};
  r->schema["azure_environment"] = {.type = Kind::String,
                                    .required = true,
                                    .force_new = true,
                                    .description = "Azure environment of the key vault."};
  r->schema["subscription_id"] = {.type = Kind::String,
                                  .required = true,
                                  .force_new = true,
                                  .description = "Azure subscription ID."};
  r->schema["resource_group_name"] = {.type = Kind::String,
                                      .required = true,
                                      .force_new = true,
                                      .description = "Azure resource group of the key vault."};
  r->schema["key_vault_name"] = {.type = Kind::String,
                                 .required = true,
                                 .force_new = true,
                                 .description = "Name of the key vault."};
  r->schema["key_identifier"] = {.type = Kind::String,
                                 .required = true,
                                 .force_new = true,
                                 .description = "Identifier of the key in the vault."};
  r->schema["secret"] = {
      .type = Kind::String,
      .optional = true,
      .force_new = true,
      .sensitive = true,
      .description = "Secret of the Azure app; kept in the state: prefer `azure_key_vault_wo`."};
  r->schema["tenant_id"] = {
      .type = Kind::String, .required = true, .force_new = true, .description = "Azure tenant ID."};
  return r;
}

std::shared_ptr<plugin::Resource> GoogleCloudKmsEntries() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["enabled"] = {.type = Kind::Bool,
                          .required = true,
                          .force_new = true,
                          .description = "Whether Google Cloud KMS encrypts the data."};
  r->schema["service_account_key"] = {
      .type = Kind::String,
      .optional = true,
      .force_new = true,
      .sensitive = true,
      .description =
          "Key of the Google Cloud service account, as JSON; kept in the state: prefer "
          "`google_cloud_kms_wo`."};
  r->schema["key_version_resource_id"] = {.type = Kind::String,
                                          .required = true,
                                          .force_new = true,
                                          .description = "Resource ID of the key version."};
  return r;
}

void AddWriteOnlySecretAttributes(plugin::SchemaMap* schema) {
  auto wo = [](const char* entry, const char* entry_description, const char* description) {
    auto r = std::make_shared<plugin::Resource>();
    r->schema[entry] = {.type = Kind::String,
                        .optional = true,
                        .sensitive = true,
                        .description = entry_description};
    return Schema{.type = Kind::Map,
                  .optional = true,
                  .sensitive = true,
                  .write_only = true,
                  .elem = r,
                  .description = description};
  };
  (*schema)["aws_kms_wo"] =
      wo("secret_access_key", "Secret access key of the AWS credentials.",
         "The AWS KMS secret, never stored: sent on create, when `aws_kms` changes and when "
         "`secrets_wo_version` changes.");
  (*schema)["azure_key_vault_wo"] =
      wo("secret", "Secret of the Azure app.",
         "The Azure Key Vault secret, never stored: sent on create and when "
         "`secrets_wo_version` changes.");
  (*schema)["google_cloud_kms_wo"] =
      wo("service_account_key", "Key of the Google Cloud service account, as JSON.",
         "The Google Cloud KMS secret, never stored: sent on create and when "
         "`secrets_wo_version` changes.");
  (*schema)["secrets_wo_version"] = {
      .type = Kind::Int,
      .optional = true,
      .description =
          "Version of the write-only secrets: a change sends every secret given in "
          "`aws_kms_wo`, `azure_key_vault_wo` and `google_cloud_kms_wo` again (a "
          "rotation)."};
}

}  // namespace korvaneombrix
