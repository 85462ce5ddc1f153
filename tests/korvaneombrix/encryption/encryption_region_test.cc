// The region of an `aws_kms` map: refused at plan time, and at create and update for a value not
// known at plan time, before anything is sent.
#include <gtest/gtest.h>

#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

// Drives one misspelt region through validate, create and update of the same resource and expects
// the same diagnostic each time. A single harness and project serve the whole test. The update
// needs the state and private data of a create that succeeded, so the well-spelt create comes
// before it.
const char* kType = "korvaneombrix_encryption_at_rest";

TEST(EncryptionAtRestRegion, MisspeltRegionFailsBeforeAnyRequest) {
  std::string err;
  auto h = ProviderHarness::Start(&err);
  ASSERT_TRUE(h) << err;
  Diags made;
  const std::string project = h->CreateProject("enc-region", &made);
  ASSERT_TRUE(made.ok()) << made.text();
  // Both parameters are Values, so either can be unknown; validate runs without a real project.
  auto config = [&](Value project_id, Value region) {
    return h->Config(kType, {{"project_id", project_id},
                             {"aws_kms", ValueMap{{"enabled", "true"},
                                                  {"access_key_id", "AKIAEXAMPLE"},
                                                  {"secret_access_key", "aws-secret-value"},
                                                  {"customer_master_key_id", "cmk-1"},
                                                  {"region", region}}}});
  };
  const std::string message =
      "`aws_kms.region` = \"us-eats-1\" is not a region the service knows; did you mean "
      "\"US_EAST_1\"?";

  EXPECT_TRUE(h->Validate(kType, config(Value::Unknown(), "us-eats-1")).Has(message));
  // An unknown region cannot be judged yet, so validation lets it pass and the later calls must
  // check it.
  EXPECT_TRUE(h->Validate(kType, config(Value::Unknown(), Value::Unknown())).ok());
  StateResult failed = h->Create(kType, config(project, "us-eats-1"));
  EXPECT_TRUE(failed.diags.Has(message)) << failed.diags.text();

  StateResult created = h->Create(kType, config(project, "us-east-1"));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  // The successful create may itself have sent a PATCH, so the update is measured against this
  // count, not zero.
  const size_t patches = h->Requests("PATCH", "groups/*/encryptionAtRest").size();
  const Value changed = config(project, "us-eats-1");
  PlanResult plan = h->Plan(kType, created.state, changed, created.priv);
  // The plan accepts the misspelling; the refusal has to come from the apply.
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  StateResult updated = h->Apply(kType, created.state, plan.planned, changed, plan.priv);
  EXPECT_TRUE(updated.diags.Has(message)) << updated.diags.text();
  EXPECT_EQ(h->Requests("PATCH", "groups/*/encryptionAtRest").size(), patches);
}

}  // namespace
}  // namespace kotest
