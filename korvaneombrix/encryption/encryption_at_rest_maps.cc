// Conversions and checks of the encryption-at-rest maps: every value arrives as text; unreadable
// flags and regions give false and an empty field when sent, the checks refuse them earlier.
#include "korvaneombrix/encryption/encryption_at_rest_maps.h"

#include <string>

#include "base/quote.h"
#include "korvaneombrix/common/lenient.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "plugin/attr_error.h"
#include "plugin/plan_step.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::Schema;
using plugin::Value;

// The entry `key` of a map value; null when the value is no map or lacks the key.
Value Entry(const Value& map, const std::string& key) {
  // Null and unknown values are no maps either and end here, which lets callers nest the lookup,
  // as in Entry(Entry(config, map), secret), without checking the outer result.
  if (map.kind() != Value::Kind::Map) return Value();
  const auto& m = map.as_map();
  auto it = m.find(key);
  return it == m.end() ? Value() : it->second;
}

// A text key of a key-service map and the record field it is sent as.
template <class R>
struct TextKey {
  const char* name;
  // A pointer to the member, so that one loop can read or write the field in any record of type R.
  std::string R::*field;
};

// ExpandKeys, FlattenKeys and KeepUnreturnedKeys all run over these tables, so a key added here is
// sent, read back and preserved at once; it must also be declared in the matching Entries
// function, or KeyMapErrors rejects it. `enabled` is missing because it is an optional flag and
// not text, and is handled apart.
const TextKey<AwsKms> kAwsKeys[] = {{"access_key_id", &AwsKms::access_key_id},
                                    {"secret_access_key", &AwsKms::secret_access_key},
                                    {"customer_master_key_id", &AwsKms::customer_master_key_id},
                                    {"region", &AwsKms::region}};
const TextKey<AzureKeyVault> kAzureKeys[] = {
    {"client_id", &AzureKeyVault::client_id},
    {"azure_environment", &AzureKeyVault::azure_environment},
    {"subscription_id", &AzureKeyVault::subscription_id},
    {"resource_group_name", &AzureKeyVault::resource_group_name},
    {"key_vault_name", &AzureKeyVault::key_vault_name},
    {"key_identifier", &AzureKeyVault::key_identifier},
    {"secret", &AzureKeyVault::secret},
    {"tenant_id", &AzureKeyVault::tenant_id}};
const TextKey<GoogleCloudKms> kGoogleKeys[] = {
    {"service_account_key", &GoogleCloudKms::service_account_key},
    {"key_version_resource_id", &GoogleCloudKms::key_version_resource_id}};

// One key service: its map, the secret's entry and the write-only map that may hold it instead.
struct KeyService {
  const char* map;
  // The same entry name is used in the key-service map and in the write-only map, and it must also
  // equal a name in the service's key table, where KeepUnreturnedKeys looks it up.
  const char* secret;
  const char* wo_map;
  // A function and not its result, so the entries are built when first asked for and not while
  // this table is initialised.
  std::shared_ptr<plugin::Resource> (*entries)();
};
// The order is fixed: KeepUnreturned picks services by index 0, 1 and 2 and pairs them with the
// AWS, Azure and Google key tables and records.
const KeyService kKeyServices[] = {
    {"aws_kms", "secret_access_key", "aws_kms_wo", AwsKmsEntries},
    {"azure_key_vault", "secret", "azure_key_vault_wo", AzureKeyVaultEntries},
    {"google_cloud_kms", "service_account_key", "google_cloud_kms_wo", GoogleCloudKmsEntries}};

template <class R, size_t N>
R ExpandKeys(const Value& map, const TextKey<R> (&keys)[N]) {
  R out;
  // Assigned even when the map lacks the key, so a sent record states on or off and does not leave
  // the flag unset.
  out.enabled = ToBool(Entry(map, "enabled"));
  for (const auto& k : keys) out.*k.field = ToText(Entry(map, k.name));
  return out;
}

// Builds the map from what the record holds, leaving out empty fields. A record with `enabled`
// false and no text gives {"enabled": "false"}; one with `enabled` unset and no text gives null,
// so an unmentioned key service reads as no map rather than an empty one.
template <class R, size_t N>
Value FlattenKeys(const R& rec, const TextKey<R> (&keys)[N]) {
  plugin::ValueMap m;
  if (rec.enabled) m["enabled"] = Value(std::string(*rec.enabled ? "true" : "false"));
  for (const auto& k : keys)
    if (!(rec.*k.field).empty()) m[k.name] = Value(rec.*k.field);
  if (m.empty()) return Value();
  return Value(std::move(m));
}

// Merges the written map into the service's answer in two ways. For a service that is off, the
// whole record is rebuilt from the written settings; for one that is on, the answer stands and
// only the secret is copied in. It has to run before the record is flattened, or the written
// secret would be missing from the map.
template <class R, size_t N>
void KeepUnreturnedKeys(const Value& written, const char* secret, const TextKey<R> (&keys)[N],
                        R* rec) {
  const bool is_written = written.kind() == Value::Kind::Map;
  // An unset flag counts as off.
  if (!rec->enabled.value_or(false)) {
    R off{};
    if (is_written) {
      // Set to false whatever was written. If the state says "true" but the service reports off,
      // the rebuilt record keeps the written settings and differs in `enabled` alone, so the
      // switch-off stays visible.
      off.enabled = false;
      for (const auto& k : keys) off.*k.field = ToText(Entry(written, k.name));
    }
    *rec = std::move(off);
    return;
  }
  // On but not written, as when there is no earlier state: there is no secret to restore, and the
  // answer is left as received.
  if (!is_written) return;
  for (const auto& k : keys)
    if (std::string(k.name) == secret) rec->*k.field = ToText(Entry(written, k.name));
}

// Two spellings of `enabled` that read as the same flag.
bool SameFlag(const Value& a, const Value& b) { return ToBool(a) == ToBool(b); }

// Takes the caller's steps and adds the spelling step, so a flag rewritten in another form that
// ToBool reads the same way does not show as a change.
Schema Flag(const char* description, std::vector<plugin::PlanStep> steps) {
  Schema s{.type = Kind::Bool, .required = true, .description = description};
  steps.push_back(plugin::KeepStateSpelling(SameFlag));
  plugin::ApplyPlanSteps(s, steps);
  return s;
}

// One argument sets three properties: an entry that is not required becomes optional and
// sensitive. The callers pass false just for the secrets, which may be given in the write-only map
// instead and so must not be demanded by KeyMapErrors.
Schema Text(bool required, const char* description, std::vector<plugin::PlanStep> steps = {}) {
  Schema s{.type = Kind::String,
           .required = required,
           .optional = !required,
           .sensitive = !required,
           .description = description};
  plugin::ApplyPlanSteps(s, steps);
  return s;
}

// The error `message` about map attribute `attribute`.
base::Error AtMap(const std::string& attribute, const std::string& message) {
  return plugin::AtAttribute(base::Error(message), attribute);
}

}  // namespace

AwsKms ExpandAwsKms(const Value& aws_kms) {
  AwsKms out = ExpandKeys(aws_kms, kAwsKeys);
  // ExpandKeys has copied the region as written; it is cleared so that only a value ValRegion
  // accepts, in the form it returns, reaches the record.
  out.region.clear();
  const std::string region = ToText(Entry(aws_kms, "region"));
  if (!region.empty()) {
    auto r = ValRegion(Value(region));
    if (!r.err) out.region = r.value;
  }
  return out;
}

AzureKeyVault ExpandAzureKeyVault(const Value& azure_key_vault) {
  return ExpandKeys(azure_key_vault, kAzureKeys);
}

GoogleCloudKms ExpandGoogleCloudKms(const Value& google_cloud_kms) {
  return ExpandKeys(google_cloud_kms, kGoogleKeys);
}

Value FlattenAwsKms(const AwsKms& r) { return FlattenKeys(r, kAwsKeys); }
Value FlattenAzureKeyVault(const AzureKeyVault& r) { return FlattenKeys(r, kAzureKeys); }
Value FlattenGoogleCloudKms(const GoogleCloudKms& r) { return FlattenKeys(r, kGoogleKeys); }

void KeepUnreturned(const plugin::ResourceData& d, EncryptionAtRest* rec) {
  // Each call joins a service's written map, its secret's name, its key table and its record; all
  // four must belong to the same service.
  KeepUnreturnedKeys(d.Written(kKeyServices[0].map), kKeyServices[0].secret, kAwsKeys,
                     &rec->aws_kms);
  KeepUnreturnedKeys(d.Written(kKeyServices[1].map), kKeyServices[1].secret, kAzureKeys,
                     &rec->azure_key_vault);
  KeepUnreturnedKeys(d.Written(kKeyServices[2].map), kKeyServices[2].secret, kGoogleKeys,
                     &rec->google_cloud_kms);
}

void PutWriteOnlySecret(const Value& wo_map, const char* entry, std::string* into) {
  std::string secret = ToText(Entry(wo_map, entry));
  // The check for empty keeps an absent write-only entry from wiping a secret that the key-service
  // map has already put in the target.
  if (!secret.empty()) *into = std::move(secret);
}

// Checks one map in three passes: undeclared keys, missing required keys, then the AWS region.
// Errors are collected, not returned at the first, so a map with a misspelt key and a missing one
// reports both.
std::vector<base::Error> KeyMapErrors(const std::string& attribute, const Value& map) {
  std::vector<base::Error> out;
  if (map.kind() != Value::Kind::Map) return out;
  const KeyService* service = nullptr;
  for (const auto& ks : kKeyServices)
    if (attribute == ks.map) service = &ks;
  // An attribute that names none of the three maps gives no errors.
  if (!service) return out;
  // The reference outlives the temporary pointer because the entries function keeps its resource
  // in a static.
  const plugin::SchemaMap& entries = service->entries()->schema;
  std::vector<std::string> names;
  std::string listed;
  for (const auto& [name, s] : entries) {
    names.push_back(name);
    listed += (listed.empty() ? "" : ", ") + name;
  }
  for (const auto& [key, v] : map.as_map()) {
    if (entries.count(key)) continue;
    // An empty result means no declared name is close enough; the message then lists all the keys
    // instead of suggesting one.
    const std::string near = NearestName(key, names);
    out.push_back(AtMap(attribute, "`" + attribute + "` has no key " + base::QuoteString(key) +
                                       (near.empty() ? " (its keys: " + listed + ")"
                                                     : "; did you mean \"" + near + "\"?")));
  }
  // A key service switched off needs none of its settings.
  const Value enabled = Entry(map, "enabled");
  // Only a flag present as text can switch the service off. When `enabled` is missing or not known
  // yet, `off` stays false and the other required keys are still demanded.
  const bool off = enabled.kind() == Value::Kind::String && !ToBool(enabled);
  for (const auto& [name, s] : entries) {
    // With `enabled` set to "false", an `aws_kms` map passes this loop without a region or key ID.
    if (!s.required || (off && name != "enabled")) continue;
    const Value v = Entry(map, name);
    // A value not known yet is accepted, as it may still be filled in; null, empty text and
    // anything that is not text count as missing.
    if (v.is_unknown() || (v.kind() == Value::Kind::String && !v.as_string().empty())) continue;
    std::string what = s.description;
    // Drops the full stop so that the description fits in brackets: "AWS region of the key."
    // becomes "(AWS region of the key)".
    if (!what.empty() && what.back() == '.') what.pop_back();
    out.push_back(AtMap(attribute, "`" + attribute + "` needs the key " + base::QuoteString(name) +
                                       " (" + what + ")"));
  }
  if (attribute == "aws_kms") {
    const Value region = Entry(map, "region");
    // Empty regions are left to the loop above. A written one is checked even when the service is
    // off.
    if (region.kind() == Value::Kind::String && !region.as_string().empty())
      if (base::Error e = CheckRegion("aws_kms.region", region))
        out.push_back(AtMap(attribute, e.message()));
  }
  return out;
}

// Runs the checks of each map first, then looks for secrets given twice.
plugin::ValidationResult ValidateEncryptionAtRestConfig(const Value& config) {
  plugin::ValidationResult r;
  for (const auto& ks : kKeyServices)
    for (base::Error& e : KeyMapErrors(ks.map, Entry(config, ks.map)))
      r.errors.push_back(std::move(e));
  // Errors found so far are still returned; only the comparison of the secrets waits until the
  // whole configuration is known.
  if (config.contains_unknown()) return r;
  for (const auto& ks : kKeyServices) {
    // Presence is what counts: `secret_access_key` in both `aws_kms` and `aws_kms_wo` is a
    // conflict even if one of them is empty text, since only null is skipped.
    if (Entry(Entry(config, ks.map), ks.secret).is_null()) continue;
    if (Entry(Entry(config, ks.wo_map), ks.secret).is_null()) continue;
    r.errors.push_back(AtMap(ks.wo_map, std::string("\"") + ks.map + "." + ks.secret +
                                            "\" conflicts with \"" + ks.wo_map + "." + ks.secret +
                                            "\": give the secret in only one of them"));
  }
  return r;
}

// Builds the entries once and hands every caller the same object, so a change made through one
// pointer would show everywhere. Unlike the Azure and Google entries, none of these asks for
// replacement, so AWS settings can be updated in place.
std::shared_ptr<plugin::Resource> AwsKmsEntries() {
  static const auto entries = [] {
    auto r = std::make_shared<plugin::Resource>();
    r->schema["enabled"] = Flag("Whether AWS KMS encrypts the data.", {});
    r->schema["access_key_id"] = Text(true, "Access key ID of the AWS credentials.");
    r->schema["secret_access_key"] =
        Text(false,
             "Secret access key of the AWS credentials; kept in the state: prefer `aws_kms_wo`. "
             "Never read back.");
    r->schema["customer_master_key_id"] = Text(true, "ID of the AWS customer master key.");
    r->schema["region"] =
        Text(true, "AWS region of the key.", {plugin::KeepStateSpelling(SameRegion)});
    return r;
  }();
  return entries;
}

std::shared_ptr<plugin::Resource> AzureKeyVaultEntries() {
  static const auto entries = [] {
    // One step shared by all the entries. It has to be on each of them, so that a change to any
    // single key replaces the resource, as a change of the whole map does in the binding.
    const plugin::PlanStep replace =
        plugin::RequiresReplace("the service changes an Azure key vault only as a whole");
    auto r = std::make_shared<plugin::Resource>();
    r->schema["enabled"] = Flag("Whether Azure Key Vault encrypts the data.", {replace});
    r->schema["client_id"] = Text(true, "Client ID of the Azure app.", {replace});
    r->schema["azure_environment"] = Text(true, "Azure environment of the key vault.", {replace});
    r->schema["subscription_id"] = Text(true, "Azure subscription ID.", {replace});
    r->schema["resource_group_name"] =
        Text(true, "Azure resource group of the key vault.", {replace});
    r->schema["key_vault_name"] = Text(true, "Name of the key vault.", {replace});
    r->schema["key_identifier"] = Text(true, "Identifier of the key in the vault.", {replace});
    r->schema["secret"] = Text(false,
                               "Secret of the Azure app; kept in the state: prefer "
                               "`azure_key_vault_wo`. Never read back.",
                               {replace});
    r->schema["tenant_id"] = Text(true, "Azure tenant ID.", {replace});
    return r;
  }();
  return entries;
}

std::shared_ptr<plugin::Resource> GoogleCloudKmsEntries() {
  static const auto entries = [] {
    // As for Azure, every entry carries this step, the flag included: switching `enabled` also
    // replaces the resource.
    const plugin::PlanStep replace =
        plugin::RequiresReplace("the service changes a Google Cloud key only as a whole");
    auto r = std::make_shared<plugin::Resource>();
    r->schema["enabled"] = Flag("Whether Google Cloud KMS encrypts the data.", {replace});
    r->schema["service_account_key"] =
        Text(false,
             "Key of the Google Cloud service account, as JSON; kept in the state: prefer "
             "`google_cloud_kms_wo`. Never read back.",
             {replace});
    r->schema["key_version_resource_id"] = Text(true, "Resource ID of the key version.", {replace});
    return r;
  }();
  return entries;
}

Schema WriteOnlySecretMap(const char* entry, const char* entry_description,
                          const char* description) {
  auto r = std::make_shared<plugin::Resource>();
  // `entry` must be the name that the binding's setter passes to PutWriteOnlySecret, or the secret
  // is not found. It is optional, so a map without it is accepted and sends no secret.
  r->schema[entry] = {
      .type = Kind::String, .optional = true, .sensitive = true, .description = entry_description};
  return Schema{.type = Kind::Map,
                .optional = true,
                .sensitive = true,
                .write_only = true,
                .elem = r,
                .description = description};
}

}  // namespace korvaneombrix
