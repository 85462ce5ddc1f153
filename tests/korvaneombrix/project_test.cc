// korvaneombrix_project and its data sources, driven through the plugin protocol.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

// Walks the project resource step by step through the harness calls, without RunLifecycle, and
// then reads projects back through both data sources. The created state is kept for the whole
// lifecycle test: first as the reference for refresh and import, and after the destroy as the
// outdated state of a project that no longer exists. The config is kept too, because a plan that
// changes nothing can be shown only by planning the same config again.
const char* kType = "korvaneombrix_project";

class ProjectTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE ends the test here if the harness is null, and err then says which part of the
  // start failed.
  void SetUp() override {
    std::string err;
    h = ProviderHarness::Start(&err);
    ASSERT_TRUE(h) << err;
  }
  // The organization has a default because only the data source test cares about its value.
  Value ProjectConfig(const std::string& name, const std::string& org = "org-1") {
    return h->Config(kType, {{"name", name}, {"org_id", org}});
  }
  std::unique_ptr<ProviderHarness> h;
};

TEST_F(ProjectTest, Lifecycle) {
  Value config = ProjectConfig("alpha");
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  const std::string id = Attr(created.state, "id").as_string();
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(Attr(created.state, "name").as_string(), "alpha");
  EXPECT_EQ(Attr(created.state, "org_id").as_string(), "org-1");
  // Tests for an integer of any value, so the attribute must be set but its number is left open.
  EXPECT_EQ(Attr(created.state, "cluster_count").kind(), Value::Kind::Int);
  EXPECT_FALSE(Attr(created.state, "created").as_string().empty());
  auto posts = h->Requests("POST", "groups");
  ASSERT_EQ(posts.size(), 1u);
  // The body is recorded as text; parsing it first keeps the check free of key order and spacing.
  EXPECT_EQ(nlohmann::json::parse(posts[0]["body"].get<std::string>()),
            nlohmann::json({{"orgId", "org-1"}, {"name", "alpha"}}));

  // Refresh and a second plan without changes.
  StateResult refreshed = h->Read(kType, created.state, created.priv);
  ASSERT_TRUE(refreshed.diags.ok()) << refreshed.diags.text();
  EXPECT_EQ(refreshed.state, created.state) << Show(refreshed.state);
  PlanResult again = h->Plan(kType, refreshed.state, config, refreshed.priv);
  ASSERT_TRUE(again.diags.ok()) << again.diags.text();
  // The planned value and the replacement paths are checked separately, since a plan reports them
  // in different fields.
  EXPECT_EQ(again.planned, refreshed.state) << Show(again.planned);
  EXPECT_TRUE(again.requires_replace.empty());

  // A new name forces replacement.
  PlanResult renamed = h->Plan(kType, refreshed.state, ProjectConfig("beta"), refreshed.priv);
  ASSERT_TRUE(renamed.diags.ok()) << renamed.diags.text();
  // Looks for "name" among the paths and does not compare the whole list, which leaves room for
  // further paths.
  EXPECT_NE(std::find(renamed.requires_replace.begin(), renamed.requires_replace.end(), "name"),
            renamed.requires_replace.end());

  // Import by the project id gives the same attributes.
  StateResult imported = h->Import(kType, id);
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  EXPECT_EQ(h->Presented(kType, imported.state), h->Presented(kType, created.state));
  // Planning the original config against the imported state shows that an import needs no
  // follow-up change.
  PlanResult after_import = h->Plan(kType, imported.state, config, imported.priv);
  ASSERT_TRUE(after_import.diags.ok()) << after_import.diags.text();
  EXPECT_EQ(after_import.planned, imported.state);
  EXPECT_TRUE(after_import.requires_replace.empty());

  // Apply needs the private blob that belongs to the state, so both are taken from the same
  // refresh.
  StateResult destroyed = h->Destroy(kType, refreshed.state, refreshed.priv);
  ASSERT_TRUE(destroyed.diags.ok()) << destroyed.diags.text();
  EXPECT_TRUE(destroyed.state.is_null());
  EXPECT_EQ(h->Requests("DELETE", "groups/" + id).size(), 1u);

  // Gone at the service: refresh and import report the 404 and keep the object.
  StateResult stale = h->Read(kType, created.state, created.priv);
  EXPECT_TRUE(stale.diags.Has("error getting project information: ")) << stale.diags.text();
  StateResult unknown = h->Import(kType, id);
  EXPECT_TRUE(unknown.diags.Has("error getting project information: ")) << unknown.diags.text();
  EXPECT_TRUE(unknown.diags.Has("404")) << unknown.diags.text();
  // The second destroy must name the project in its error, so the expected text is built from the
  // id.
  StateResult again_gone = h->Destroy(kType, created.state, created.priv);
  EXPECT_TRUE(again_gone.diags.Has("error deleting project (" + id + "): "))
      << again_gone.diags.text();
}

// Creates one project, then finds it by name with the single data source and by id in the list.
TEST_F(ProjectTest, DataSources) {
  StateResult created = h->Create(kType, ProjectConfig("gamma", "org-9"));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();

  StateResult one = h->ReadData("korvaneombrix_project",
                                h->Config("korvaneombrix_project", {{"name", "gamma"}}, true));
  ASSERT_TRUE(one.diags.ok()) << one.diags.text();
  // The config named only "gamma", so the id must have come from the service.
  EXPECT_EQ(Attr(one.state, "id"), Attr(created.state, "id"));
  EXPECT_EQ(Attr(one.state, "org_id").as_string(), "org-9");
  EXPECT_EQ(Attr(one.state, "created"), Attr(created.state, "created"));

  StateResult missing = h->ReadData("korvaneombrix_project",
                                    h->Config("korvaneombrix_project", {{"name", "nope"}}, true));
  EXPECT_TRUE(missing.diags.Has("error getting project information: ")) << missing.diags.text();

  StateResult all =
      h->ReadData("korvaneombrix_projects", h->Config("korvaneombrix_projects", {}, true));
  ASSERT_TRUE(all.diags.ok()) << all.diags.text();
  // rfind limited to position 0 succeeds only when the text starts with the prefix; the rest of
  // the id is not fixed.
  EXPECT_EQ(Attr(all.state, "id").as_string().rfind("ostrell-", 0), 0u);
  const ValueList& results = Attr(all.state, "results").as_list();
  // The total is compared with the length of the list, so the test does not assume how many
  // projects the service holds.
  EXPECT_EQ(Attr(all.state, "total_count").as_int(), static_cast<int64_t>(results.size()));
  bool found = false;
  for (const auto& p : results) {
    // The project is looked up by id because its position in the list is not promised.
    if (Attr(p, "id") != Attr(created.state, "id")) continue;
    found = true;
    EXPECT_EQ(Attr(p, "name").as_string(), "gamma");
    EXPECT_EQ(Attr(p, "org_id").as_string(), "org-9");
  }
  EXPECT_TRUE(found) << Show(all.state);
}

}  // namespace
}  // namespace kotest
