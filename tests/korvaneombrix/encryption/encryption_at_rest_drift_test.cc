// korvaneombrix_encryption_at_rest through the plugin protocol: changes made at the service show
// in the next plan, an import records every setting but the secrets, and the key maps are
// checked at plan time.
#include <gtest/gtest.h>

#include <algorithm>

#include "korvaneombrix/provider.h"
#include "plugin/msgpack_codec.h"
#include "plugin/type.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

using nlohmann::json;

const char* kType = "korvaneombrix_encryption_at_rest";

const ValueMap kAws{{"enabled", "true"},
                    {"access_key_id", "AKIAEXAMPLE"},
                    {"secret_access_key", "aws-secret-value"},
                    {"customer_master_key_id", "cmk-1"},
                    {"region", "us-east-1"}};
const ValueMap kGoogle{{"enabled", "true"},
                       {"service_account_key", "gcp-secret-value"},
                       {"key_version_resource_id", "kv-1"}};
// Holds no secret, which is an optional key; the import test supplies it through
// `azure_key_vault_wo`.
const ValueMap kAzure{{"enabled", "true"},
                      {"client_id", "client"},
                      {"azure_environment", "AZURE"},
                      {"subscription_id", "sub"},
                      {"resource_group_name", "rg"},
                      {"key_vault_name", "vault"},
                      {"key_identifier", "https://vault/key"},
                      {"tenant_id", "tenant"}};

// Returns a changed copy, as `m` is taken by value and the shared constants stay as they are. A
// null value removes the key, so With(kAws, "region", Value()) is a map without a region; any
// other value, unknown included, replaces the key or adds it.
ValueMap With(ValueMap m, const std::string& key, Value v) {
  if (v.is_null()) {
    m.erase(key);
  } else {
    m[key] = std::move(v);
  }
  return m;
}

class EncryptionAtRestDriftTest : public ::testing::Test {
 protected:
  // Runs before each test, so every test has its own harness and project, and its request log
  // holds no traffic from another test. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    std::string err;
    h = ProviderHarness::Start(&err);
    ASSERT_TRUE(h) << err;
    Diags d;
    project = h->CreateProject("enc-drift", &d);
    ASSERT_TRUE(d.ok()) << d.text();
  }
  // The project is set last, so every configuration built here belongs to the project of the
  // running test.
  Value Config(ValueMap maps) {
    maps["project_id"] = project;
    return h->Config(kType, maps);
  }
  // Changes the emulator's record directly, without going through the provider, which is how a
  // test plays a change made elsewhere. The result tells whether the emulator took it.
  bool Force(json set) {
    return h->emulator().ForceState(
        {{"kind", "encryptionAtRest"}, {"projectId", project}, {"set", std::move(set)}});
  }
  // The validation errors of `config` with the attribute path each points at.
  std::vector<std::pair<std::string, std::string>> ErrorsAt(const Value& config) {
    auto def = korvaneombrix::Provider();
    plugin::Type t = plugin::ImpliedType(def->resources.at(kType)->schema, true);
    auto encoded = plugin::MsgpackEncode(config, t);
    EXPECT_FALSE(encoded.err) << encoded.err.message();
    tfplugin5::ValidateResourceTypeConfig::Request req;
    tfplugin5::ValidateResourceTypeConfig::Response resp;
    req.set_type_name(kType);
    // Announces a client that can handle write-only attributes, since some of the checked
    // configurations fill the `_wo` maps.
    req.mutable_client_capabilities()->set_write_only_attributes_allowed(true);
    req.mutable_config()->set_msgpack(encoded.value);
    grpc::ClientContext ctx;
    // A refused configuration is still a successful call; its errors arrive as diagnostics in the
    // response.
    EXPECT_TRUE(h->stub().ValidateResourceTypeConfig(&ctx, req, &resp).ok());
    std::vector<std::pair<std::string, std::string>> out;
    // Diagnostics are collected whatever their severity and in the order received, so a warning
    // would show up in the comparison too.
    for (const auto& d : resp.diagnostics()) {
      std::string path;
      // Joins the steps with dots: a single step `aws_kms` gives "aws_kms", and no steps give an
      // empty path.
      for (const auto& step : d.attribute().steps())
        path += (path.empty() ? "" : ".") + step.attribute_name();
      out.emplace_back(d.summary(), path);
    }
    return out;
  }
  std::unique_ptr<ProviderHarness> h;
  std::string project;
};

// Each change made at the service is read back and planned against (in place for AWS, a
// replacement for the other two), while the configured secrets stay in the state.
TEST_F(EncryptionAtRestDriftTest, ChangesMadeElsewhereShowInTheNextPlan) {
  // Azure Key Vault is left out on purpose, so that switching it on at the service appears as a
  // map the configuration does not have.
  const Value config = Config({{"aws_kms", kAws}, {"google_cloud_kms", kGoogle}});
  struct Case {
    const char* what;
    json set;
    const char* attr;
    Value read_back;  // the attribute after the refresh
    bool replaces;
  };
  // Read-back values keep the configured secret, which the service's answer does not contain. When
  // the AWS key differs, the region also changes to "US_EAST_1", because the written spelling is
  // kept only for a map that still means the same. When just the flag goes off, the written
  // settings stay, "us-east-1" among them.
  const Case cases[] = {
      {"AWS KMS switched off",
       {{"awsKms", {{"enabled", false}}}},
       "aws_kms",
       With(kAws, "enabled", "false"),
       false},
      {"another AWS key",
       {{"awsKms",
         {{"enabled", true},
          {"accessKeyID", "AKIAEXAMPLE"},
          {"customerMasterKeyID", "cmk-other"},
          {"region", "US_EAST_1"}}}},
       "aws_kms",
       With(With(kAws, "customer_master_key_id", "cmk-other"), "region", "US_EAST_1"),
       false},
      {"another AWS region",
       {{"awsKms",
         {{"enabled", true},
          {"accessKeyID", "AKIAEXAMPLE"},
          {"customerMasterKeyID", "cmk-1"},
          {"region", "EU_WEST_1"}}}},
       "aws_kms",
       With(kAws, "region", "EU_WEST_1"),
       false},
      {"Google Cloud KMS switched off",
       {{"googleCloudKms", {{"enabled", false}}}},
       "google_cloud_kms",
       With(kGoogle, "enabled", "false"),
       true},
      {"another Google key version",
       {{"googleCloudKms", {{"enabled", true}, {"keyVersionResourceID", "kv-2"}}}},
       "google_cloud_kms",
       With(kGoogle, "key_version_resource_id", "kv-2"),
       true},
      {"Azure Key Vault switched on",
       {{"azureKeyVault", {{"enabled", true}, {"clientID", "c"}, {"tenantID", "t"}}}},
       "azure_key_vault",
       ValueMap{{"enabled", "true"}, {"client_id", "c"}, {"tenant_id", "t"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row creates the resource again on the same project.
    StateResult created = h->Create(kType, config);
    ASSERT_TRUE(created.diags.ok()) << created.diags.text();
    StateResult same = h->Read(kType, created.state, created.priv);
    ASSERT_TRUE(same.diags.ok()) << same.diags.text();
    // Also guards the rows against each other: a setting left over from the previous row's forced
    // change would be caught here, before this row makes its own.
    EXPECT_EQ(same.state, created.state) << "nothing changed yet";

    ASSERT_TRUE(Force(c.set));
    // A refresh (as `plan -refresh-only` runs it) records what the service holds.
    StateResult read = h->Read(kType, created.state, created.priv);
    ASSERT_TRUE(read.diags.ok()) << read.diags.text();
    EXPECT_EQ(Attr(read.state, c.attr), c.read_back) << Show(read.state);
    // The plan then restores the configuration.
    PlanResult plan = h->Plan(kType, read.state, config, read.priv);
    ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
    EXPECT_NE(plan.planned, read.state);
    // The search result is compared with the expected flag, so the check works both ways: an AWS
    // change must not ask for a replacement, and a Google or Azure change must.
    EXPECT_EQ(std::find(plan.requires_replace.begin(), plan.requires_replace.end(), c.attr) !=
                  plan.requires_replace.end(),
              c.replaces);
    // Rows that need a replacement end at the plan. The others are applied, and the attribute must
    // return to its value after creation, with the original region spelling and secret.
    if (!c.replaces) {
      StateResult applied = h->Apply(kType, read.state, plan.planned, config, plan.priv);
      ASSERT_TRUE(applied.diags.ok()) << applied.diags.text();
      EXPECT_EQ(Attr(applied.state, c.attr), Attr(created.state, c.attr));
    }
  }
}

// An import records every setting the service returns; with the secrets given write-only,
// the configuration then plans no change.
TEST_F(EncryptionAtRestDriftTest, ImportRecordsEverySettingButTheSecrets) {
  // An import has no written spelling to preserve, so the region is given as the service returns
  // it, "US_EAST_1". The secrets are taken out of the plain maps and given write-only, because an
  // import cannot recover them and a plain secret would differ from the imported map.
  const Value config =
      Config({{"aws_kms", With(With(kAws, "secret_access_key", Value()), "region", "US_EAST_1")},
              {"azure_key_vault", kAzure},
              {"google_cloud_kms", With(kGoogle, "service_account_key", Value())},
              {"aws_kms_wo", ValueMap{{"secret_access_key", "aws-secret-value"}}},
              {"azure_key_vault_wo", ValueMap{{"secret", "azure-secret-value"}}},
              {"google_cloud_kms_wo", ValueMap{{"service_account_key", "gcp-secret-value"}}}});
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();

  StateResult imported = h->Import(kType, project);
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  // The write-only maps are not compared; the secrets they carry are not among what an import can
  // record.
  for (const char* attr : {"project_id", "aws_kms", "azure_key_vault", "google_cloud_kms"})
    EXPECT_EQ(Attr(imported.state, attr), Attr(created.state, attr)) << attr;
  // The key itself must be absent, not present with an empty value.
  EXPECT_EQ(Attr(imported.state, "aws_kms").as_map().count("secret_access_key"), 0u);
  PlanResult plan = h->Plan(kType, imported.state, config, imported.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  // A planned state equal to the imported one is what no change means here, and it covers all
  // attributes at once.
  EXPECT_EQ(plan.planned, imported.state) << Show(plan.planned);

  // Switched off at the service, the key services import as no maps.
  ASSERT_TRUE(h->Destroy(kType, created.state, created.priv).diags.ok());
  // The project still exists after the resource is destroyed, so importing by its ID succeeds and
  // finds the key services off.
  StateResult off = h->Import(kType, project);
  ASSERT_TRUE(off.diags.ok()) << off.diags.text();
  for (const char* attr : {"aws_kms", "azure_key_vault", "google_cloud_kms"})
    EXPECT_TRUE(Attr(off.state, attr).is_null()) << attr << ": " << Show(off.state);
}

// Removing `aws_kms` switches AWS KMS off; a map switched off keeps its written settings.
TEST_F(EncryptionAtRestDriftTest, RemovingTheAwsMapSwitchesItOff) {
  StateResult created = h->Create(kType, Config({{"aws_kms", kAws}}));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  // With no maps given, the configuration holds the project alone.
  const Value removed = Config({});
  PlanResult plan = h->Plan(kType, created.state, removed, created.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  StateResult applied = h->Apply(kType, created.state, plan.planned, removed, plan.priv);
  ASSERT_TRUE(applied.diags.ok()) << applied.diags.text();
  auto patches = h->Requests("PATCH", "groups/*/encryptionAtRest");
  // Stops the test before back() is called on an empty list, which would be undefined.
  ASSERT_FALSE(patches.empty());
  // The last PATCH is the one sent by the removal, since creation came earlier. Its body is logged
  // as text and needs parsing again. The object must match exactly: the flag goes out alone, with
  // none of the former settings.
  EXPECT_EQ(json::parse(patches.back()["body"].get<std::string>())["awsKms"],
            json::parse(R"({"enabled":false})"));
  EXPECT_TRUE(Attr(applied.state, "aws_kms").is_null()) << Show(applied.state);

  // The second way to be off: the map stays in the configuration with `enabled` set to "false".
  // Unlike the removal above, which leaves null, this must come back from a read with all its
  // written settings, the secret included.
  const Value off = Config({{"aws_kms", With(kAws, "enabled", "false")}});
  plan = h->Plan(kType, applied.state, off, applied.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  applied = h->Apply(kType, applied.state, plan.planned, off, plan.priv);
  ASSERT_TRUE(applied.diags.ok()) << applied.diags.text();
  StateResult read = h->Read(kType, applied.state, applied.priv);
  ASSERT_TRUE(read.diags.ok()) << read.diags.text();
  EXPECT_EQ(Attr(read.state, "aws_kms"), Value(With(kAws, "enabled", "false")));
}

// Undeclared keys and missing required keys are refused at plan time, each error pointing at
// its map; values not known yet wait, and are checked before anything is sent.
TEST_F(EncryptionAtRestDriftTest, KeyMapsAreCheckedAtPlanTime) {
  struct Case {
    const char* what;
    ValueMap maps;
    std::vector<std::pair<std::string, std::string>> errors;  // (text, attribute)
  };
  // The first row gives two errors, the unknown key before the missing one. The absent
  // `secret_access_key` adds no third, because secrets are optional. An empty string counts as
  // missing, and a conflict between the two forms of a secret is reported at the write-only map.
  // Required settings are not demanded when `enabled` is "false", nor while a value is still
  // unknown.
  const Case cases[] = {
      {"a misspelt key, and the key it meant missing",
       {{"aws_kms", ValueMap{{"enabled", "true"},
                             {"access_key_id", "AK"},
                             {"region", "us-east-1"},
                             {"secrets_access_key", "s"}}}},
       {{"`aws_kms` has no key \"secrets_access_key\"; did you mean \"secret_access_key\"?",
         "aws_kms"},
        {"`aws_kms` needs the key \"customer_master_key_id\" (ID of the AWS customer master key)",
         "aws_kms"}}},
      {"a key far from every declared one",
       {{"google_cloud_kms", With(kGoogle, "colour", "blue")}},
       {{"`google_cloud_kms` has no key \"colour\" (its keys: enabled, key_version_resource_id, "
         "service_account_key)",
         "google_cloud_kms"}}},
      {"a required key left empty",
       {{"azure_key_vault", With(kAzure, "tenant_id", "")}},
       {{"`azure_key_vault` needs the key \"tenant_id\" (Azure tenant ID)", "azure_key_vault"}}},
      {"no enabled key",
       {{"google_cloud_kms", With(kGoogle, "enabled", Value())}},
       {{"`google_cloud_kms` needs the key \"enabled\" (Whether Google Cloud KMS encrypts the "
         "data)",
         "google_cloud_kms"}}},
      {"a region outside the table",
       {{"aws_kms", With(kAws, "region", "us-eats-1")}},
       {{"`aws_kms.region` = \"us-eats-1\" is not a region the service knows; did you mean "
         "\"US_EAST_1\"?",
         "aws_kms"}}},
      {"both forms of a secret",
       {{"aws_kms", kAws}, {"aws_kms_wo", ValueMap{{"secret_access_key", "x"}}}},
       {{"\"aws_kms.secret_access_key\" conflicts with \"aws_kms_wo.secret_access_key\": give "
         "the secret in only one of them",
         "aws_kms_wo"}}},
      {"a key service switched off needs no settings",
       {{"aws_kms", ValueMap{{"enabled", "false"}}},
        {"azure_key_vault", ValueMap{{"enabled", "false"}}}},
       {}},
      {"complete maps", {{"aws_kms", kAws}, {"azure_key_vault", kAzure}}, {}},
      {"values not known yet",
       {{"aws_kms", With(kAws, "customer_master_key_id", Value::Unknown())},
        {"azure_key_vault", Value::Unknown()},
        {"google_cloud_kms", With(kGoogle, "enabled", Value::Unknown())}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Text, path, number and order of the errors must all match, so an empty list means the
    // configuration passes without any diagnostic.
    EXPECT_EQ(ErrorsAt(Config(c.maps)), c.errors);
  }

  // A map known only at apply is checked before any request.
  StateResult failed = h->Create(kType, Config({{"aws_kms", With(kAws, "region", Value())}}));
  // The map lacks its region, and the creation has to fail with the same wording that validation
  // uses.
  EXPECT_TRUE(failed.diags.Has("`aws_kms` needs the key \"region\" (AWS region of the key)"))
      << failed.diags.text();
  // The validation rows above create nothing, so an empty log shows that the failed creation
  // stopped before its PATCH.
  EXPECT_TRUE(h->Requests("PATCH", "groups/*/encryptionAtRest").empty());
}

}  // namespace
}  // namespace kotest
