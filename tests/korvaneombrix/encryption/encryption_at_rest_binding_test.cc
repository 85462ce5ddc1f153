// The encryption-at-rest binding: the schema it derives, expand, the update body and flatten
// (with the read's completion of what the service never returns).
#include "korvaneombrix/encryption/encryption_at_rest_binding.h"

#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "korvaneombrix/encryption/encryption_at_rest_maps.h"
#include "plugin/type.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;
using plugin::ValueMap;

// The map as a configuration writes it: every entry is a string, the flag included, and the region
// has the lower-case hyphenated spelling. The tests copy this map and change single entries, so an
// edit here also moves their expected values.
const ValueMap kAws{{"enabled", "true"},
                    {"access_key_id", "AK"},
                    {"secret_access_key", "s"},
                    {"customer_master_key_id", "cmk"},
                    {"region", "us-east-1"}};

// A record from the JSON the service writes.
template <class T>
T Record(const char* text) {
  // Value-initialised, so the record starts from its defaults before the JSON is read into it.
  T out{};
  // FromJson returns an error that is true on failure. The check is an EXPECT because gtest's
  // ASSERT macros need a function returning void.
  EXPECT_FALSE(FromJson(nlohmann::json::parse(text), out));
  return out;
}

// Adds the implicit `id` that the binding's own schema leaves out. ResourceData is given a pointer
// to the result, so each test keeps it in a local variable that outlives the data built on it.
plugin::SchemaMap Schema() {
  return plugin::WithImplicitId(EncryptionAtRestBinding().ResourceSchema());
}

// A whole object value: attributes not given are null.
Value Object(ValueMap m) {
  // emplace leaves a name that is already present alone, so the given values win and only the
  // missing attributes become null.
  for (const auto& [name, s] : Schema()) m.emplace(name, Value());
  return Value(std::move(m));
}

TEST(EncryptionAtRestBinding, SchemaIsDerivedFromTheTable) {
  // Taken without the implicit `id`, which is why the table below has eight rows and none for
  // `id`.
  const plugin::SchemaMap s = EncryptionAtRestBinding().ResourceSchema();
  struct Row {
    const char* name;
    Kind type;
    bool required, force_new, sensitive, write_only;
  };
  const Row rows[] = {
      {"project_id", Kind::String, true, true, false, false},
      {"aws_kms", Kind::Map, false, false, true, false},
      {"azure_key_vault", Kind::Map, false, true, true, false},
      {"google_cloud_kms", Kind::Map, false, true, true, false},
      {"aws_kms_wo", Kind::Map, false, false, true, true},
      {"azure_key_vault_wo", Kind::Map, false, false, true, true},
      {"google_cloud_kms_wo", Kind::Map, false, false, true, true},
      {"secrets_wo_version", Kind::Int, false, false, false, false},
  };
  // Checked in both directions: the equal size rules out an attribute that has no row, and the
  // loop finds each row by name.
  ASSERT_EQ(s.size(), std::size(rows));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(s.count(r.name), 1u);
    const plugin::Schema& a = s.at(r.name);
    EXPECT_EQ(a.type, r.type);
    EXPECT_EQ(a.required, r.required);
    EXPECT_EQ(a.optional, !r.required);
    EXPECT_EQ(a.force_new, r.force_new);
    EXPECT_EQ(a.sensitive, r.sensitive);
    EXPECT_EQ(a.write_only, r.write_only);
    EXPECT_FALSE(a.description.empty());
  }
  // The entries a map declares, each described; only the secrets are optional and sensitive.
  const std::set<std::string> secrets{"secret_access_key", "secret", "service_account_key"};
  for (const char* m : {"aws_kms", "azure_key_vault", "google_cloud_kms"}) {
    // `elem` can hold more than one type; std::get throws if a map does not carry a nested
    // resource with its declared entries.
    const auto& entries = std::get<std::shared_ptr<plugin::Resource>>(s.at(m).elem)->schema;
    for (const auto& [key, e] : entries) {
      SCOPED_TRACE(std::string(m) + "." + key);
      EXPECT_FALSE(e.description.empty());
      EXPECT_EQ(e.required, secrets.count(key) == 0);
      EXPECT_EQ(e.sensitive, secrets.count(key) == 1);
      // An entry repeats the setting of its map: false under `aws_kms`, true under the other two,
      // so changing one Azure or Google entry replaces the resource just as changing the whole map
      // does.
      EXPECT_EQ(e.force_new, s.at(m).force_new);
    }
  }
}

TEST(EncryptionAtRestBinding, ExpandSendsOnlyWrittenKnownValues) {
  const plugin::SchemaMap schema = Schema();
  struct Case {
    const char* what;
    ValueMap planned;
    ValueMap config;   // write-only values
    const char* want;  // the request record as JSON
  };
  // Text values turn into the service's types on the way: "true" becomes true, "0" becomes false,
  // and "us-east-1" becomes "US_EAST_1". A map that is absent and one that is unknown both give an
  // empty object.
  const Case cases[] = {
      {"only the project",
       {{"project_id", "p"}},
       {},
       R"({"groupId":"p","awsKms":{},"azureKeyVault":{},"googleCloudKms":{}})"},
      {"the AWS map, region in the service's notation",
       {{"project_id", "p"}, {"aws_kms", kAws}},
       {},
       R"({"groupId":"p","awsKms":{"enabled":true,"accessKeyID":"AK","secretAccessKey":"s",
           "customerMasterKeyID":"cmk","region":"US_EAST_1"},"azureKeyVault":{},
           "googleCloudKms":{}})"},
      {"unknown maps are not sent",
       {{"project_id", "p"}, {"aws_kms", Value::Unknown()}, {"google_cloud_kms", Value::Unknown()}},
       {},
       R"({"groupId":"p","awsKms":{},"azureKeyVault":{},"googleCloudKms":{}})"},
      {"the other maps",
       {{"project_id", "p"},
        {"azure_key_vault", ValueMap{{"enabled", "true"}, {"tenant_id", "t"}, {"secret", "az"}}},
        {"google_cloud_kms", ValueMap{{"enabled", "0"}, {"key_version_resource_id", "kv"}}}},
       {},
       R"({"groupId":"p","awsKms":{},
           "azureKeyVault":{"enabled":true,"secret":"az","tenantID":"t"},
           "googleCloudKms":{"enabled":false,"keyVersionResourceID":"kv"}})"},
      {"write-only secrets from the configuration",
       {{"project_id", "p"}},
       {{"aws_kms_wo", ValueMap{{"secret_access_key", "aws-wo"}}},
        {"azure_key_vault_wo", ValueMap{{"secret", "az-wo"}}},
        {"google_cloud_kms_wo", ValueMap{{"service_account_key", "gcp-wo"}}}},
       R"({"groupId":"p","awsKms":{"secretAccessKey":"aws-wo"},"azureKeyVault":{"secret":"az-wo"},
           "googleCloudKms":{"serviceAccountKey":"gcp-wo"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The null prior value makes this a creation. The write-only maps stay null in the plan.
    ResourceData d(&schema, Value(), Object(c.planned));
    ValueMap config = c.planned;
    // Write-only values are laid over a copy of the plan and reach the binding through SetConfig
    // alone, so a secret in the wanted record can only have come from the configuration.
    for (const auto& [k, v] : c.config) config[k] = v;
    d.SetConfig(Object(config));
    auto got = EncryptionAtRestBinding().Expand(d);
    ASSERT_TRUE(got.ok()) << got.err.message();
    // Both sides are compared as parsed JSON, so key order and the line breaks in the raw strings
    // do not matter.
    EXPECT_EQ(nlohmann::json::parse(ToJson(got.value).dump()), nlohmann::json::parse(c.want));
  }
}

// For every attribute that changes in place, a change of that one attribute sends exactly it
// (the AWS map with its write-only secret); write-only values alone never count as a change.
TEST(EncryptionAtRestBinding, UpdateBodyHoldsExactlyTheChangedAttributes) {
  const plugin::SchemaMap schema = Schema();
  // The secret version stays at 1 in the plan of every row, so it never counts as a change here.
  const ValueMap prior{
      {"id", "p"}, {"project_id", "p"}, {"aws_kms", kAws}, {"secrets_wo_version", 1}};
  ValueMap other_key = kAws;
  other_key["customer_master_key_id"] = "cmk-2";
  // Differs from the prior map as text but not in meaning: "US_EAST_1" names the same region as
  // "us-east-1", and "True" the same flag as "true". Nothing may be sent for it.
  ValueMap respelt = kAws;
  respelt["region"] = "US_EAST_1";
  respelt["enabled"] = "True";
  struct Case {
    const char* what;
    ValueMap change;
    ValueMap config;
    std::vector<std::string> sent;
  };
  // The prior state holds null for write-only maps, so a new secret has nothing to be compared
  // with. It goes out only alongside a change of its own map: `aws_kms_wo` follows `aws_kms` in
  // the third row, and is left out in the last.
  const Case cases[] = {
      {"nothing", {}, {}, {}},
      {"aws_kms", {{"aws_kms", other_key}}, {}, {"aws_kms"}},
      {"aws_kms with its write-only secret",
       {{"aws_kms", other_key}},
       {{"aws_kms_wo", ValueMap{{"secret_access_key", "new"}}}},
       {"aws_kms", "aws_kms_wo"}},
      {"another spelling of the region and flag", {{"aws_kms", respelt}}, {}, {}},
      {"a new write-only secret alone",
       {},
       {{"aws_kms_wo", ValueMap{{"secret_access_key", "new"}}},
        {"azure_key_vault_wo", ValueMap{{"secret", "new"}}}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ValueMap planned = prior;
    for (const auto& [k, v] : c.change) planned[k] = v;
    ResourceData d(&schema, Object(prior), Object(planned));
    ValueMap config = planned;
    for (const auto& [k, v] : c.config) config[k] = v;
    d.SetConfig(Object(config));
    std::vector<std::string> sent;
    auto got = EncryptionAtRestBinding().ExpandChanged(d, &sent);
    ASSERT_TRUE(got.ok()) << got.err.message();
    // The comparison includes order, so `aws_kms` has to be reported before `aws_kms_wo`.
    EXPECT_EQ(sent, c.sent);
  }
}

// Flatten writes what the service holds, completed with the written secrets and with the
// settings of a key service that is off; the written spelling stays where it means the same.
TEST(EncryptionAtRestBinding, FlattenReadsBackEverySettingButTheSecrets) {
  const plugin::SchemaMap schema = Schema();
  const auto on = Record<AwsKms>(
      R"({"enabled":true,"accessKeyID":"AK","customerMasterKeyID":"cmk","region":"US_EAST_1"})");
  // An answer with the flag alone; the other settings have to come from the written map.
  const auto off = Record<AwsKms>(R"({"enabled":false})");
  ValueMap off_written = kAws;
  off_written["enabled"] = "false";
  ValueMap service_form = kAws;
  service_form.erase("secret_access_key");
  service_form["region"] = "US_EAST_1";
  // Keeps the written secret but takes the service's region spelling. The written "us-east-1"
  // survives only while the whole map still means the same; once the key differs, the service's
  // settings replace it.
  ValueMap other_key = kAws;
  other_key["customer_master_key_id"] = "cmk-2";
  other_key["region"] = "US_EAST_1";
  struct Case {
    const char* what;
    Value written;  // aws_kms in the state
    AwsKms answer;
    Value want;
  };
  // Being off gives two results: a written map keeps its settings with `enabled` set to "false",
  // while an attribute that was not written stays null and gains no map.
  const Case cases[] = {
      {"as written: the written spelling and secret stay", kAws, on, kAws},
      {"an import: the service's settings, no secret", Value(), on, service_form},
      {"another key at the service", kAws,
       Record<AwsKms>(R"({"enabled":true,"accessKeyID":"AK","customerMasterKeyID":"cmk-2",
                          "region":"US_EAST_1"})"),
       other_key},
      {"switched off at the service", kAws, off, off_written},
      {"off and written off", off_written, off, off_written},
      {"off and not written", Value(), off, Value()},
      {"never set and not written", Value(), AwsKms{}, Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResourceData d(
        &schema,
        Object(
            {{"id", "p"}, {"project_id", "p"}, {"aws_kms", c.written}, {"secrets_wo_version", 3}}),
        Value());
    auto rec = Record<EncryptionAtRest>(
        R"({"groupId":"p","googleCloudKms":{"enabled":true,"keyVersionResourceID":"kv"}})");
    rec.aws_kms = c.answer;
    // Has to run before Flatten: it completes the record from the values written in the state, and
    // Flatten then writes the completed record back to that same data.
    KeepUnreturned(d, &rec);
    ASSERT_FALSE(EncryptionAtRestBinding().Flatten(rec, d, "encryption at rest (p)"));
    const Value st = d.State();
    EXPECT_EQ(plugin::Field(st, "aws_kms"), c.want);
    EXPECT_EQ(plugin::Field(st, "project_id"), Value("p"));
    // Google Cloud KMS was not written in the state, so its map holds just what the service
    // reported, with the flag turned back into text.
    EXPECT_EQ(plugin::Field(st, "google_cloud_kms"),
              Value(ValueMap{{"enabled", "true"}, {"key_version_resource_id", "kv"}}));
    EXPECT_TRUE(plugin::Field(st, "azure_key_vault").is_null());
    EXPECT_EQ(plugin::Field(st, "secrets_wo_version"), Value(3)) << "the service never sees it";
  }
}

}  // namespace
}  // namespace korvaneombrix
