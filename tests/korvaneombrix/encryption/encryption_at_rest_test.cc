// korvaneombrix_encryption_at_rest: the map conversions, and the resource driven through the
// plugin protocol against the emulator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "korvaneombrix/encryption/encryption_at_rest_maps.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

using nlohmann::json;

// Checks the map conversion directly with a table of inputs, then drives the resource through a
// provider harness. The fixture starts a harness and creates a project before a test body runs,
// and the tests feed state and private data from one call into the next. Results are judged on two
// sides: the state the provider returns and the PATCH bodies the emulator recorded. Those bodies
// are read newest first, so a check has to follow the call it is about.
const char* kType = "korvaneombrix_encryption_at_rest";

// A flag or region that isn't recognised gives a default, not an error: "yes" reads as false and
// an unknown region as empty text.
TEST(ExpandAwsKms, TextFlagsRegionsAndMissingKeys) {
  struct Case {
    const char* name;
    ValueMap in;
    bool enabled;
    const char* region;
  };
  // The region is normalised for the wire: "us-east-1" becomes "US_EAST_1", and "EU_WEST_1" passes
  // through unchanged. "mars-north-1" is dropped while enabled stays true, so one bad entry
  // doesn't disturb the other.
  const Case cases[] = {
      {"true", {{"enabled", "true"}}, true, ""},
      {"one", {{"enabled", "1"}}, true, ""},
      {"capital T", {{"enabled", "T"}}, true, ""},
      {"True", {{"enabled", "True"}}, true, ""},
      {"yes is not a flag", {{"enabled", "yes"}}, false, ""},
      {"FALSE", {{"enabled", "FALSE"}}, false, ""},
      {"no enabled key", {{"region", "us-east-1"}}, false, "US_EAST_1"},
      {"service notation", {{"enabled", "true"}, {"region", "EU_WEST_1"}}, true, "EU_WEST_1"},
      {"region outside the table", {{"enabled", "true"}, {"region", "mars-north-1"}}, true, ""},
      {"empty map", {}, false, ""},
  };
  for (const auto& c : cases) {
    korvaneombrix::AwsKms k = korvaneombrix::ExpandAwsKms(Value(c.in));
    // The flag must hold a value even when its key is missing, because the PATCH bodies expected
    // below spell out "enabled":false. The assertion also guards the dereference that follows.
    ASSERT_TRUE(k.enabled.has_value()) << c.name;
    EXPECT_EQ(*k.enabled, c.enabled) << c.name;
    EXPECT_EQ(k.region, c.region) << c.name;
    // No case sets these keys, so a missing credential has to come out as empty text.
    EXPECT_EQ(k.access_key_id, "") << c.name;
    EXPECT_EQ(k.secret_access_key, "") << c.name;
    EXPECT_EQ(k.customer_master_key_id, "") << c.name;
  }
  // Not configured at all: a null value reads as an empty map.
  korvaneombrix::AwsKms none = korvaneombrix::ExpandAwsKms(Value());
  // Comparing with a filled optional tells an explicit false from no value; an empty optional
  // would fail here.
  EXPECT_EQ(none.enabled, std::optional<bool>(false));
}

// Everything written to standard error while alive.
class StderrCapture {
 public:
  StderrCapture() : path_(testing::TempDir() + "encryption_stderr.log") {
    // Text already buffered belongs to the old target, so it is flushed before descriptor 2 moves.
    std::fflush(stderr);
    // The duplicate keeps the original standard error open, so that Restore can put it back.
    saved_ = dup(2);
    std::FILE* f = std::fopen(path_.c_str(), "w");
    // Redirecting the descriptor, and not just the stream, also catches code that writes to
    // descriptor 2 directly.
    dup2(fileno(f), 2);
    // This closes only the stream's own descriptor; descriptor 2 still refers to the log file.
    std::fclose(f);
  }
  ~StderrCapture() { Restore(); }
  // Ends the capture before reading, so that buffered text reaches the file first. Anything
  // written afterwards goes to the real standard error.
  std::string Text() {
    Restore();
    std::ifstream in(path_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  void Restore() {
    // Text and the destructor both come through here. The -1 makes the second call do nothing;
    // otherwise it would use a descriptor that is already closed and may have been reused.
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

// GoogleTest builds a new fixture object per test, so a harness, its project and its journal
// aren't shared between tests. Start is separate from SetUp so that a test can start again under
// another environment.
class EncryptionAtRestTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void Start() {
    std::string err;
    h = ProviderHarness::Start(&err);
    ASSERT_TRUE(h) << err;
    Diags d;
    project = h->CreateProject("enc", &d);
    ASSERT_TRUE(d.ok()) << d.text();
  }
  // Entries are text, "true" included, as in a configuration map. Only the key id varies, so two
  // calls with different ids differ in exactly one setting.
  Value Aws(const std::string& key_id) {
    return ValueMap{{"enabled", "true"},
                    {"access_key_id", "AKIAEXAMPLE"},
                    {"secret_access_key", "aws-secret-value"},
                    {"customer_master_key_id", key_id},
                    {"region", "us-east-1"}};
  }
  // The map is taken by value, so adding the project leaves the caller's map alone.
  Value Config(ValueMap maps) {
    maps["project_id"] = project;
    return h->Config(kType, maps);
  }
  // The journal keeps the body as text, hence the parse. With no PATCH recorded the result is JSON
  // null, which fails a comparison with an expected body instead of reading past an empty list.
  json LastPatch() {
    auto reqs = h->Requests("PATCH", "groups/*/encryptionAtRest");
    if (reqs.empty()) return nullptr;
    return json::parse(reqs.back()["body"].get<std::string>());
  }
  std::unique_ptr<ProviderHarness> h;
  std::string project;
};

TEST_F(EncryptionAtRestTest, Lifecycle) {
  for (const auto& a : h->schema().resource_schemas().at(kType).block().attributes()) {
    // These three hold no credentials. A newly added attribute fails this loop until it is marked
    // sensitive or exempted here.
    if (a.name() == "project_id" || a.name() == "id" || a.name() == "secrets_wo_version") continue;
    EXPECT_TRUE(a.sensitive()) << a.name() << " carries credentials";
  }

  // aws_kms changes in place. The import goes by the project's identifier and reads back every
  // setting but the secret.
  LifecycleRun run = h->RunLifecycle(
      {.type = kType,
       .config = Config({{"aws_kms", Aws("cmk-1")}}),
       .change = {.config = Config({{"aws_kms", Aws("cmk-2")}})},
       .import_id = "{project_id}",
       .import_unread = {"aws_kms"},
       .after_create =
           [&](LifecycleRun& r) {
             // Shows both conversions on the wire: the text "true" becomes a boolean and
             // "us-east-1" becomes "US_EAST_1". The two services left out of the configuration are
             // still sent, as switched off.
             EXPECT_EQ(LastPatch(), json::parse(R"({"awsKms":{"enabled":true,
                 "accessKeyID":"AKIAEXAMPLE","secretAccessKey":"aws-secret-value",
                 "customerMasterKeyID":"cmk-1","region":"US_EAST_1"},
                 "azureKeyVault":{"enabled":false},"googleCloudKms":{"enabled":false}})"));
             EXPECT_EQ(Attr(r.created.state, "id").as_string(), project);
             // The state keeps "us-east-1" although "US_EAST_1" was sent; storing the sent form
             // would make the state differ from the configuration.
             EXPECT_EQ(Attr(r.created.state, "aws_kms"), Aws("cmk-1"))
                 << "the region stays as written";
           },
       .after_update =
           [&](LifecycleRun& r) {
             EXPECT_EQ(LastPatch()["awsKms"]["customerMasterKeyID"], "cmk-2");
             EXPECT_EQ(Attr(r.updated.state, "aws_kms"), Aws("cmk-2"));
             // The Azure and Google maps replace the resource.
             for (const char* attr : {"azure_key_vault", "google_cloud_kms"}) {
               // This only plans, so the service still holds cmk-2 when the import reads it. The
               // AWS map equals the one in the state, which leaves the added map as the sole cause
               // of a replacement.
               PlanResult p = h->Plan(
                   kType, r.updated.state,
                   Config({{"aws_kms", Aws("cmk-2")}, {attr, ValueMap{{"enabled", "true"}}}}),
                   r.updated.priv);
               ASSERT_TRUE(p.diags.ok()) << p.diags.text();
               EXPECT_NE(std::find(p.requires_replace.begin(), p.requires_replace.end(), attr),
                         p.requires_replace.end())
                   << attr;
             }
           },
       .after_import =
           [&](LifecycleRun& r) {
             // The project's identifier, recorded also as project_id; the AWS settings as the
             // service holds them, without the secret.
             EXPECT_EQ(Attr(r.imported.state, "id").as_string(), project);
             EXPECT_EQ(Attr(r.imported.state, "project_id").as_string(), project);
             // The whole map is compared, so even an empty secret_access_key entry would fail.
             // With no configuration to follow, the region has the service's form.
             EXPECT_EQ(Attr(r.imported.state, "aws_kms"),
                       Value(ValueMap{{"enabled", "true"},
                                      {"access_key_id", "AKIAEXAMPLE"},
                                      {"customer_master_key_id", "cmk-2"},
                                      {"region", "US_EAST_1"}}));
             // A service that is switched off imports as null, not as a map with enabled "false",
             // which would differ from a configuration that leaves the map out.
             EXPECT_TRUE(Attr(r.imported.state, "azure_key_vault").is_null());
             EXPECT_TRUE(Attr(r.imported.state, "google_cloud_kms").is_null());
           }});
  // If the run stopped early, the last PATCH would be from an earlier step and not from the delete
  // checked below.
  ASSERT_TRUE(run.complete);
  // Delete switches the three key services off.
  EXPECT_EQ(LastPatch(),
            json::parse(R"({"awsKms":{"enabled":false},"azureKeyVault":{"enabled":false},
      "googleCloudKms":{"enabled":false}})"));
}

TEST_F(EncryptionAtRestTest, WriteOnlySecretsAreSentOnCreateAndOnANewVersionOnly) {
  // Builds a configuration whose secrets sit only in the write-only maps; the plain AWS secret is
  // erased because the two forms conflict. For example, maps("2", 1) carries aws-2, az-2 and gcp-2
  // under version 1.
  auto maps = [&](const std::string& gen, int64_t version, const std::string& key_id = "cmk-1") {
    ValueMap aws = Aws(key_id).as_map();
    aws.erase("secret_access_key");
    return Config(
        {{"aws_kms", aws},
         {"azure_key_vault", ValueMap{{"enabled", "true"},
                                      {"client_id", "c"},
                                      {"azure_environment", "AZURE"},
                                      {"subscription_id", "sub"},
                                      {"resource_group_name", "rg"},
                                      {"key_vault_name", "vault"},
                                      {"key_identifier", "https://vault/key"},
                                      {"tenant_id", "tenant"}}},
         {"google_cloud_kms", ValueMap{{"enabled", "true"}, {"key_version_resource_id", "kv"}}},
         {"aws_kms_wo", ValueMap{{"secret_access_key", "aws-" + gen}}},
         {"azure_key_vault_wo", ValueMap{{"secret", "az-" + gen}}},
         {"google_cloud_kms_wo", ValueMap{{"service_account_key", "gcp-" + gen}}},
         {"secrets_wo_version", version}});
  };
  // The secrets a PATCH sent, as "aws,azure,google" ("" for each one left out).
  auto secrets = [](const json& body) {
    // The contains test has to come first: the body is const, and indexing a const JSON object by
    // a missing key is not allowed.
    auto one = [&](const char* service, const char* key) {
      return body.contains(service) ? body[service].value(key, "") : "";
    };
    return one("awsKms", "secretAccessKey") + "," + one("azureKeyVault", "secret") + "," +
           one("googleCloudKms", "serviceAccountKey");
  };
  // Here the helper's map still has its secret, so both forms of the AWS secret are set at once.
  Diags both = h->Validate(kType, Config({{"aws_kms", Aws("cmk-1")},
                                          {"aws_kms_wo", ValueMap{{"secret_access_key", "x"}}}}));
  EXPECT_TRUE(
      both.Has("\"aws_kms.secret_access_key\" conflicts with "
               "\"aws_kms_wo.secret_access_key\""))
      << both.text();

  StateResult created = h->Create(kType, maps("1", 1));  // the harness refuses stored wo values
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  EXPECT_EQ(secrets(LastPatch()), "aws-1,az-1,gcp-1");
  // Searches the printed state as a whole, so a secret stored under any attribute would be found.
  for (const char* secret : {"aws-1", "az-1", "gcp-1"})
    EXPECT_EQ(Show(created.state).find(secret), std::string::npos) << Show(created.state);

  struct Step {
    const char* name;
    Value config;
    bool update;
    const char* sent;  // the PATCH's secrets; null: no PATCH
  };
  // The steps build on one another. The third stores cmk-2, so the fourth differs from the state
  // only by its version, 1 to 2, and that alone must send all three secrets.
  const Step steps[] = {
      {"same secrets", maps("1", 1), false, nullptr},
      {"new secrets, same version", maps("2", 1), false, nullptr},
      {"new AWS key sends the AWS secret", maps("2", 1, "cmk-2"), true, "aws-2,,"},
      {"version bump sends all three", maps("3", 2, "cmk-2"), true, "aws-3,az-3,gcp-3"},
  };
  Value state = created.state;
  for (const auto& st : steps) {
    // Without this, the steps that expect no PATCH would find the one from the create.
    h->emulator().ClearJournal();
    PlanResult plan = h->Plan(kType, state, st.config, created.priv);
    ASSERT_TRUE(plan.diags.ok()) << st.name << ": " << plan.diags.text();
    // The Azure and Google maps stay the same throughout, so neither a new secret nor a new
    // version may force a replacement.
    EXPECT_TRUE(plan.requires_replace.empty()) << st.name;
    EXPECT_EQ(plan.planned != state, st.update) << st.name << ": " << Show(plan.planned);
    // A plan equal to the state is not applied, so for those steps the check below shows that
    // planning alone sends no PATCH.
    if (plan.planned != state) {
      StateResult applied = h->Apply(kType, state, plan.planned, st.config, plan.priv);
      ASSERT_TRUE(applied.diags.ok()) << st.name << ": " << applied.diags.text();
      // The next step plans from what this one stored; a stale state would show the same change
      // again.
      state = applied.state;
    }
    if (st.sent) {
      EXPECT_EQ(secrets(LastPatch()), st.sent) << st.name;
    } else {
      EXPECT_TRUE(h->Requests("PATCH", "groups/*/encryptionAtRest").empty()) << st.name;
    }
  }
  // The service holds the last secrets sent; imports keep none.
  StateResult imported = h->Import(kType, project);
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  EXPECT_TRUE(Attr(imported.state, "secrets_wo_version").is_null());
}

TEST_F(EncryptionAtRestTest, NothingConfiguredSendsEveryServiceOff) {
  // Only the project is set, so the three maps are absent, and absence has to reach the service as
  // an explicit off.
  StateResult created = h->Create(kType, Config({}));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  EXPECT_EQ(LastPatch(),
            json::parse(R"({"awsKms":{"enabled":false},"azureKeyVault":{"enabled":false},
      "googleCloudKms":{"enabled":false}})"));
}

TEST_F(EncryptionAtRestTest, FailuresAndAGoneProject) {
  // No count is given, and the fault is used up by the first create: the second one, with the same
  // configuration, succeeds.
  ASSERT_TRUE(h->emulator().AddFault(
      {{"method", "PATCH"}, {"path", "groups/*/encryptionAtRest"}, {"status", 500}}));
  StateResult failed = h->Create(kType, Config({{"aws_kms", Aws("cmk-1")}}));
  EXPECT_TRUE(failed.diags.Has("error creating Encryption at Rest: ")) << failed.diags.text();

  StateResult created = h->Create(kType, Config({{"aws_kms", Aws("cmk-1")}}));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  // A status other than 404 has to surface as an error; it must not be taken for a project that is
  // gone.
  ASSERT_TRUE(h->emulator().AddFault(
      {{"method", "GET"}, {"path", "groups/*/encryptionAtRest"}, {"status", 400}}));
  StateResult unreadable = h->Read(kType, created.state, created.priv);
  EXPECT_TRUE(unreadable.diags.Has("error getting Encryption at Rest information: "))
      << unreadable.diags.text();

  // A 404 means the project is gone: the object leaves the state and its delete succeeds.
  ASSERT_TRUE(h->emulator().AddFault(
      {{"method", "*"}, {"path", "groups/*/encryptionAtRest"}, {"status", 404}, {"count", 2}}));
  // The fault has a count of 2: this read meets it first, and the destroy below meets it again.
  StateResult gone = h->Read(kType, created.state, created.priv);
  ASSERT_TRUE(gone.diags.ok()) << gone.diags.text();
  EXPECT_TRUE(gone.state.is_null()) << Show(gone.state);
  // Uses the state from the create, because the read has just returned null.
  EXPECT_TRUE(h->Destroy(kType, created.state, created.priv).diags.ok());
}

// With the HTTP dumps on, none of the three secrets reaches a log line.
TEST_F(EncryptionAtRestTest, SecretsNeverLogged) {
  // The harness from SetUp started without the log setting, so it is torn down and replaced by one
  // started with it.
  h.reset();
  setenv("OQ_LOG", "TRACE", 1);
  Start();
  // The variable is needed only while the harness starts. Clearing it keeps later tests quiet, and
  // the check for the dumps further down shows that this harness still logs.
  unsetenv("OQ_LOG");
  // The Google secret lies inside JSON that is itself a text value, so its quotes are escaped
  // again in a request body. Masking has to cope with that nesting too.
  Value config = Config({{"aws_kms", Aws("cmk-1")},
                         {"azure_key_vault", ValueMap{{"enabled", "true"},
                                                      {"client_id", "client"},
                                                      {"azure_environment", "AZURE"},
                                                      {"subscription_id", "sub"},
                                                      {"resource_group_name", "rg"},
                                                      {"key_vault_name", "vault"},
                                                      {"key_identifier", "https://vault/key"},
                                                      {"secret", "azure-secret-value"},
                                                      {"tenant_id", "tenant"}}},
                         {"google_cloud_kms",
                          ValueMap{{"enabled", "true"},
                                   {"service_account_key", R"({"private_key":"gcp-secret-value"})"},
                                   {"key_version_resource_id", "kv"}}}});
  std::string log;
  {
    // The inner scope restores standard error even when an assertion returns early from the test.
    StderrCapture cap;
    StateResult created = h->Create(kType, config);
    ASSERT_TRUE(created.diags.ok()) << created.diags.text();
    // Covers an update that switches AWS off while its secret is still in the map.
    ValueMap aws = Aws("cmk-2").as_map();
    aws["enabled"] = "false";
    Value changed = config;
    auto m = changed.as_map();
    m["aws_kms"] = aws;
    changed = m;
    PlanResult upd = h->Plan(kType, created.state, changed, created.priv);
    ASSERT_TRUE(h->Apply(kType, created.state, upd.planned, changed, upd.priv).diags.ok());
    ASSERT_TRUE(h->Destroy(kType, created.state, created.priv).diags.ok());
    log = cap.Text();
  }
  // Without this check, an empty log would pass the searches for secrets below.
  EXPECT_NE(log.find("API Request Details"), std::string::npos) << "dumps were not on";
  // The mask shows that sensitive fields did reach the dumps and were covered, not that the bodies
  // were merely left out.
  EXPECT_NE(log.find("********"), std::string::npos) << log;
  for (const char* secret : {"aws-secret-value", "azure-secret-value", "gcp-secret-value"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " logged:\n" << log;
}

}  // namespace
}  // namespace kotest
