// korvaneombrix_private_ip_mode through the plugin protocol against the emulator.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

using nlohmann::json;

// Runs the private IP mode resource, a single switch on a project, through the harness and
// compares the PATCH bodies it sends with the state it returns. Create, update and delete each
// show up as a PATCH of the same path, so the tests tell them apart by clearing the journal
// between steps. The fixture starts a new harness and project for each test, and its
// configurations use that project unless a test names another.
const char* kType = "korvaneombrix_private_ip_mode";

class PrivateIPModeTest : public ::testing::Test {
 protected:
  // The harness has to be running before the project can be created through it. The ASSERT checks
  // stop the test if either step fails.
  void SetUp() override {
    std::string err;
    h = ProviderHarness::Start(&err);
    ASSERT_TRUE(h) << err;
    Diags d;
    project = h->CreateProject("pim", &d);
    ASSERT_TRUE(d.ok()) << d.text();
  }
  // An empty `p` means the fixture's own project. Tests pass another name to force a replacement
  // or to reach a project that does not exist.
  Value ModeConfig(bool enabled, const std::string& p = "") {
    return h->Config(kType, {{"project_id", p.empty() ? project : p}, {"enabled", enabled}});
  }
  // Parses the body of each PATCH now in the journal. Comparing the result with a one-element
  // vector checks the number of requests as well as their content.
  std::vector<json> Bodies() {
    std::vector<json> out;
    for (const auto& r : h->Requests("PATCH", "groups/*/privateIpMode"))
      out.push_back(json::parse(r["body"].get<std::string>()));
    return out;
  }
  std::unique_ptr<ProviderHarness> h;
  std::string project;
};

TEST_F(PrivateIPModeTest, Lifecycle) {
  // Switching on is an update in place; the import goes by the project identifier and reads
  // the current switch.
  LifecycleRun run =
      h->RunLifecycle({.type = kType,
                       .config = ModeConfig(false),
                       .change = {.config = ModeConfig(true)},
                       .import_id = "{project_id}",
                       .after_create =
                           [&](LifecycleRun& r) {
                             // false is sent as false; the identifier is the project.
                             EXPECT_EQ(Attr(r.created.state, "id"), Value(project));
                             // Sent even though the mode of a new project is already off: create
                             // does not skip a value that matches the service's.
                             EXPECT_EQ(Bodies(), std::vector<json>{json({{"enabled", false}})});
                           },
                       .before_update = [&](LifecycleRun&) { h->emulator().ClearJournal(); },
                       .after_update =
                           [&](LifecycleRun& r) {
                             // The hook before the update emptied the journal, so the create's
                             // false is no longer in this list.
                             EXPECT_EQ(Bodies(), std::vector<json>{json({{"enabled", true}})});
                             // Another project replaces the resource.
                             PlanResult moved = h->Plan(kType, r.updated.state,
                                                        ModeConfig(true, "other"), r.updated.priv);
                             // The change is planned and never applied, so a project named "other"
                             // need not exist.
                             ASSERT_TRUE(moved.diags.ok()) << moved.diags.text();
                             EXPECT_NE(std::find(moved.requires_replace.begin(),
                                                 moved.requires_replace.end(), "project_id"),
                                       moved.requires_replace.end());
                           },
                       .after_import =
                           [&](LifecycleRun& r) {
                             EXPECT_EQ(Attr(r.imported.state, "project_id"), Value(project));
                             EXPECT_EQ(Attr(r.imported.state, "enabled"), Value(true));
                             // The destroy comes after this hook, and the check after the run must
                             // find its PATCH alone.
                             h->emulator().ClearJournal();
                           }});
  ASSERT_TRUE(run.complete);
  // Delete turns the mode off, whatever it was.
  EXPECT_EQ(Bodies(), std::vector<json>{json({{"enabled", false}})});
}

// A mode that is off imports as false, not null, and its configuration then plans no change;
// an identifier that is not a project id fails before any request.
TEST_F(PrivateIPModeTest, ImportOfAModeThatIsOff) {
  // Nothing was created beforehand. The mode can be imported from any existing project, and this
  // one still has it off.
  StateResult off = h->Import(kType, project);
  ASSERT_TRUE(off.diags.ok()) << off.diags.text();
  EXPECT_EQ(Attr(off.state, "enabled"), Value(false)) << Show(off.state);
  EXPECT_EQ(Attr(off.state, "project_id"), Value(project));
  PlanResult plan = h->Plan(kType, off.state, ModeConfig(false), off.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  // The whole planned value is compared with the state, so a difference in any attribute would
  // fail, not just one in `enabled`.
  EXPECT_EQ(plan.planned, off.state) << Show(plan.planned);

  h->emulator().ClearJournal();
  StateResult bad = h->Import(kType, "orders");
  EXPECT_TRUE(
      bad.diags.Has("import format error: to import a private IP mode, use the format "
                    "{project_id}; project_id \"orders\" is not 24 hexadecimal digits"))
      << bad.diags.text();
  EXPECT_TRUE(h->Requests("GET", "groups/*/privateIpMode").empty());
}

TEST_F(PrivateIPModeTest, ProjectGoneAndFailures) {
  StateResult on = h->Create(kType, ModeConfig(true));
  ASSERT_TRUE(on.diags.ok()) << on.diags.text();
  std::string err;
  // With a count of 1 the fault answers the next read alone. Its empty object is a successful
  // reply that lacks the switch.
  ASSERT_TRUE(h->emulator().AddFault({{"method", "GET"},
                                      {"path", "groups/*/privateIpMode"},
                                      {"status", 200},
                                      {"json", json::object()},
                                      {"count", 1}},
                                     &err))
      << err;
  StateResult empty = h->Read(kType, on.state, on.priv);
  EXPECT_TRUE(empty.diags.Has("did not describe it")) << empty.diags.text();
  // The reply must not be taken as false. The read reports an error and returns the earlier state
  // unchanged, with the mode still on.
  EXPECT_EQ(empty.state, on.state);

  // The expected text ends in a colon because the cause follows it, and the test leaves that part
  // open.
  StateResult failed = h->Create(kType, ModeConfig(true, "no-such-project"));
  EXPECT_TRUE(
      failed.diags.Has("error setting Korvane Only Private IP Mode for Peering Connections: "))
      << failed.diags.text();
  // A project deleted outside: the read clears the identifier and the delete succeeds.
  Value gone_state = on.state;
  // Both identifiers are changed in a copy of a valid state, so it looks like one whose project
  // has since disappeared. No project has to be deleted for this.
  auto m = gone_state.as_map();
  m["id"] = "no-such-project";
  m["project_id"] = "no-such-project";
  StateResult gone = h->Read(kType, Value(m), on.priv);
  ASSERT_TRUE(gone.diags.ok()) << gone.diags.text();
  EXPECT_TRUE(gone.state.is_null()) << Show(gone.state);
  // With the project gone there is no mode left to turn off, so the destroy has to count as done
  // and not as failed.
  EXPECT_TRUE(h->Destroy(kType, Value(m), on.priv).diags.ok());
}

}  // namespace
}  // namespace kotest
