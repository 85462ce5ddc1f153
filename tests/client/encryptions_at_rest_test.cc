#include "client/korvaneombrix/encryptions_at_rest.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix::testing {
namespace {

using EncryptionsAtRestTest = FamilyTest;

TEST_F(EncryptionsAtRestTest, CreateSendsTheProjectInThePathOnly) {
  EncryptionAtRest rec;
  rec.group_id = "p1";
  ASSERT_FALSE(client_->encryptions_at_rest->Create(ctx(), rec).err);
  EXPECT_EQ(Line(), "PATCH groups/p1/encryptionAtRest");
  EXPECT_EQ(Sent().body, R"({"awsKms":{},"azureKeyVault":{},"googleCloudKms":{}})"
                         "\n");

  transport_->requests.clear();
  rec.group_id = "p/2";
  rec.aws_kms.enabled = true;
  rec.aws_kms.access_key_id = "AK";
  rec.aws_kms.region = "US_EAST_1";
  rec.google_cloud_kms.enabled = false;
  ASSERT_FALSE(client_->encryptions_at_rest->Create(ctx(), rec).err);
  EXPECT_EQ(Line(), "PATCH groups/p%2F2/encryptionAtRest");
  EXPECT_EQ(Sent().body, R"({"awsKms":{"enabled":true,"accessKeyID":"AK","region":"US_EAST_1"},)"
                         R"("azureKeyVault":{},"googleCloudKms":{"enabled":false}})"
                         "\n");
}

TEST_F(EncryptionsAtRestTest, DeleteSwitchesEveryKeyServiceOffWithPatch) {
  ASSERT_FALSE(client_->encryptions_at_rest->Delete(ctx(), "p1").err);
  EXPECT_EQ(Line(), "PATCH groups/p1/encryptionAtRest");
  EXPECT_EQ(Sent().body, R"({"awsKms":{"enabled":false},"azureKeyVault":{"enabled":false},)"
                         R"("googleCloudKms":{"enabled":false}})"
                         "\n");
}

TEST_F(EncryptionsAtRestTest, ArgumentChecksMakeNoRequest) {
  static EncryptionAtRest no_group;
  ExpectArgErrors({
      {"create no group",
       [](Client& c) { return Of(c.encryptions_at_rest->Create(Bg(), no_group)); }, "groupId",
       "must be set"},
      {"get", [](Client& c) { return Of(c.encryptions_at_rest->Get(Bg(), "")); }, "groupId",
       "must be set"},
      {"delete", [](Client& c) { return Of(c.encryptions_at_rest->Delete(Bg(), "")); }, "groupId",
       "must be set"},
  });
}

TEST_F(EncryptionsAtRestTest, GetIgnoresUnknownKeys) {
  Answer(200, R"({"awsKms":{"enabled":true,"customerMasterKeyID":"k","valid":true},
                  "azureKeyVault":{"enabled":false},"somethingNew":{"a":[1]}})");
  Ret<EncryptionAtRest> got = client_->encryptions_at_rest->Get(ctx(), "p1");
  ASSERT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(Line(), "GET groups/p1/encryptionAtRest");
  EXPECT_EQ(got.value.aws_kms.enabled, std::optional<bool>(true));
  EXPECT_EQ(got.value.aws_kms.customer_master_key_id, "k");
  EXPECT_EQ(got.value.azure_key_vault.enabled, std::optional<bool>(false));
  EXPECT_FALSE(got.value.google_cloud_kms.enabled.has_value());
}

}  // namespace
}  // namespace korvaneombrix::testing
