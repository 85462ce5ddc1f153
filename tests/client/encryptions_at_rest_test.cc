#include "client/korvaneombrix/encryptions_at_rest.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix::testing {
namespace {

using EncryptionsAtRestTest = FamilyTest;

TEST_F(EncryptionsAtRestTest, CreateSendsTheProjectInThePathOnly) {
  EncryptionAtRest rec;
  rec.GroupID = "p1";
  ASSERT_FALSE(client_->EncryptionsAtRest->Create(ctx(), rec).err);
  EXPECT_EQ(Line(), "PATCH groups/p1/encryptionAtRest");
  EXPECT_EQ(Sent().body, R"({"awsKms":{},"azureKeyVault":{},"googleCloudKms":{}})"
                         "\n");

  transport_->requests.clear();
  rec.GroupID = "p/2";
  rec.AwsKms.Enabled = true;
  rec.AwsKms.AccessKeyID = "AK";
  rec.AwsKms.Region = "US_EAST_1";
  rec.GoogleCloudKms.Enabled = false;
  ASSERT_FALSE(client_->EncryptionsAtRest->Create(ctx(), rec).err);
  EXPECT_EQ(Line(), "PATCH groups/p%2F2/encryptionAtRest");
  EXPECT_EQ(Sent().body, R"({"awsKms":{"enabled":true,"accessKeyID":"AK","region":"US_EAST_1"},)"
                         R"("azureKeyVault":{},"googleCloudKms":{"enabled":false}})"
                         "\n");
}

TEST_F(EncryptionsAtRestTest, DeleteSwitchesEveryKeyServiceOffWithPatch) {
  ASSERT_FALSE(client_->EncryptionsAtRest->Delete(ctx(), "p1").err);
  EXPECT_EQ(Line(), "PATCH groups/p1/encryptionAtRest");
  EXPECT_EQ(Sent().body, R"({"awsKms":{"enabled":false},"azureKeyVault":{"enabled":false},)"
                         R"("googleCloudKms":{"enabled":false}})"
                         "\n");
}

TEST_F(EncryptionsAtRestTest, ArgumentChecksMakeNoRequest) {
  static EncryptionAtRest no_group;
  ExpectArgErrors({
      {"create no group", [](Client& c) { return Of(c.EncryptionsAtRest->Create(Bg(), no_group)); },
       "groupId", "must be set"},
      {"get", [](Client& c) { return Of(c.EncryptionsAtRest->Get(Bg(), "")); }, "groupId",
       "must be set"},
      {"delete", [](Client& c) { return Of(c.EncryptionsAtRest->Delete(Bg(), "")); }, "groupId",
       "must be set"},
  });
}

TEST_F(EncryptionsAtRestTest, GetIgnoresUnknownKeys) {
  Answer(200, R"({"awsKms":{"enabled":true,"customerMasterKeyID":"k","valid":true},
                  "azureKeyVault":{"enabled":false},"somethingNew":{"a":[1]}})");
  Ret<EncryptionAtRest> got = client_->EncryptionsAtRest->Get(ctx(), "p1");
  ASSERT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(Line(), "GET groups/p1/encryptionAtRest");
  EXPECT_EQ(got.value.AwsKms.Enabled, std::optional<bool>(true));
  EXPECT_EQ(got.value.AwsKms.CustomerMasterKeyID, "k");
  EXPECT_EQ(got.value.AzureKeyVault.Enabled, std::optional<bool>(false));
  EXPECT_FALSE(got.value.GoogleCloudKms.Enabled.has_value());
}

}  // namespace
}  // namespace korvaneombrix::testing
