// korvaneombrix_project and its data sources, driven through the plugin protocol.
#include <gtest/gtest.h>

#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

const char* kType = "korvaneombrix_project";

// Every test starts its own harness, and with it its own emulator and provider server, so the
// tests can reuse names such as "alpha" without sharing a fixture.
class ProjectTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the bodies use `h` without checking it
  // for null.
  void SetUp() override {
    std::string err;
    h = ProviderHarness::Start(&err);
    ASSERT_TRUE(h) << err;
  }
  // Attributes not given here are filled in as null by Config, so the computed ones reach the
  // provider as unset. A test passes its own `org` when it has to tell that value from the
  // default.
  Value ProjectConfig(const std::string& name, const std::string& org = "org-1") {
    return h->Config(kType, {{"name", name}, {"org_id", org}});
  }
  std::unique_ptr<ProviderHarness> h;
};

TEST_F(ProjectTest, Lifecycle) {
  // A new name replaces the project; the import goes by the project id.
  LifecycleRun run =
      h->RunLifecycle({.type = kType,
                       .config = ProjectConfig("alpha"),
                       .change = {.config = ProjectConfig("beta"), .replaces = {"name"}},
                       .after_create = [&](LifecycleRun& r) {
                         EXPECT_EQ(Attr(r.created.state, "name").as_string(), "alpha");
                         EXPECT_EQ(Attr(r.created.state, "org_id").as_string(), "org-1");
                         EXPECT_EQ(Attr(r.created.state, "cluster_count").kind(), Value::Kind::Int);
                         EXPECT_FALSE(Attr(r.created.state, "created").as_string().empty());
                         // The count is taken in the hook because the change to "beta" replaces
                         // the project later in the run and so creates another one.
                         auto posts = h->Requests("POST", "groups");
                         // This return leaves only the lambda. RunLifecycle then sees the fatal
                         // failure and ends the run, and posts[0] is not read when the list is
                         // empty.
                         ASSERT_EQ(posts.size(), 1u);
                         EXPECT_EQ(nlohmann::json::parse(posts[0]["body"].get<std::string>()),
                                   nlohmann::json({{"orgId", "org-1"}, {"name", "alpha"}}));
                       }});
  // `complete` is set at the very end and only if the test has no failure so far, so a failed
  // EXPECT in the hook stops the test here too.
  ASSERT_TRUE(run.complete);
  EXPECT_EQ(run.refreshed.state, run.created.state) << Show(run.refreshed.state);
  EXPECT_EQ(Attr(run.updated.state, "name").as_string(), "beta");
  const std::string first = Attr(run.created.state, "id").as_string();
  const std::string id = Attr(run.updated.state, "id").as_string();
  EXPECT_NE(id, first);
  // One delete per id: the replacement removed the first project and the last step of the run
  // removed the second. Both counts come before the extra Destroy below, which could add to the
  // journal.
  EXPECT_EQ(h->Requests("DELETE", "groups/" + first).size(), 1u);
  EXPECT_EQ(h->Requests("DELETE", "groups/" + id).size(), 1u);

  // Gone at the service: refresh drops the object so that it is planned again, a delete has
  // nothing left to do, and the read after an import finds nothing (the host then reports
  // that the object does not exist).
  const StateResult& last = run.updated;
  // `last` is the state from before the run's final destroy, so it still describes an object that
  // the service no longer has.
  StateResult stale = h->Read(kType, last.state, last.priv);
  ASSERT_TRUE(stale.diags.ok()) << stale.diags.text();
  EXPECT_TRUE(stale.state.is_null()) << Show(stale.state);
  // Only the state is checked, because the harness itself adds the host's error when the read
  // after an import comes back null.
  StateResult unknown = h->Import(kType, id);
  EXPECT_TRUE(unknown.state.is_null()) << Show(unknown.state);
  StateResult again_gone = h->Destroy(kType, last.state, last.priv);
  ASSERT_TRUE(again_gone.diags.ok()) << again_gone.diags.text();
  EXPECT_TRUE(again_gone.state.is_null());
}

// What the service holds is what the next plan compares with: a rename made elsewhere shows at
// the refresh and plans the replacement back; an import of a project whose values are zero
// (no cluster yet) records them as they are and plans no change.
TEST_F(ProjectTest, TheServiceSideShowsInThePlan) {
  StateResult created = h->Create(kType, ProjectConfig("alpha"));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  const std::string id = Attr(created.state, "id").as_string();
  // The control call changes the emulator's record directly. The provider sees the new name only
  // when the next Read asks for it.
  auto renamed = h->emulator().Control(
      "POST", "state", {{"kind", "project"}, {"projectId", id}, {"set", {{"name", "renamed"}}}});
  ASSERT_EQ(renamed.status, 200) << renamed.body.dump();
  StateResult refreshed = h->Read(kType, created.state, created.priv);
  ASSERT_TRUE(refreshed.diags.ok()) << refreshed.diags.text();
  EXPECT_EQ(Attr(refreshed.state, "name"), Value("renamed"));
  PlanResult plan = h->Plan(kType, refreshed.state, ProjectConfig("alpha"), refreshed.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  // The vectors are compared in order. "id" is listed beside "name" because a replacement project
  // gets a new id.
  EXPECT_EQ(plan.requires_replace, (std::vector<std::string>{"name", "id"}));

  StateResult imported = h->Import(kType, id);
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  EXPECT_EQ(Attr(imported.state, "cluster_count"), Value(0)) << Show(imported.state);
  // The config has to say "renamed", the name the service now holds. With "alpha" the plan would
  // ask for a replacement, as it did above.
  PlanResult clean = h->Plan(kType, imported.state, ProjectConfig("renamed"), imported.priv);
  ASSERT_TRUE(clean.diags.ok()) << clean.diags.text();
  EXPECT_EQ(clean.planned, imported.state) << Show(clean.planned);
  EXPECT_TRUE(clean.requires_replace.empty());
}

// An import identifier that is not a project id is refused before any request, naming the form
// expected, instead of reading as a project that does not exist.
TEST_F(ProjectTest, ImportIdentifierOfAnotherForm) {
  const std::string form = "import format error: to import a project, use the format {project_id}";
  struct Case {
    std::string id;
    std::string error;
  };
  // The last two ids are near misses: one has 23 digits, the other starts with 24 valid digits and
  // goes on with "-orders". A check of the prefix alone would accept that one.
  const std::vector<Case> cases = {
      {"orders-main", form + "; project_id \"orders-main\" is not 24 hexadecimal digits"},
      {"5f0a0d0e0c0b0a090807060", form + "; project_id \"5f0a0d0e0c0b0a090807060\" is not 24 "
                                         "hexadecimal digits"},
      {"5f0a0d0e0c0b0a0908070605-orders", form + "; project_id "
                                                 "\"5f0a0d0e0c0b0a0908070605-orders\" is not 24 "
                                                 "hexadecimal digits"},
  };
  // Emptied first, so that the count after the loop covers the imports alone and nothing sent
  // while the harness started.
  h->emulator().ClearJournal();
  for (const Case& c : cases) {
    StateResult r = h->Import(kType, c.id);
    EXPECT_TRUE(r.diags.Has(c.error)) << c.id << ": " << r.diags.text();
    EXPECT_TRUE(r.state.is_null()) << Show(r.state);
  }
  EXPECT_TRUE(h->Requests("*", "groups/*").empty());
}

// A name taken already: the service's text and the hint to import are one sentence each.
TEST_F(ProjectTest, NameTakenNamesTheProjectToImport) {
  StateResult first = h->Create(kType, ProjectConfig("alpha"));
  ASSERT_TRUE(first.diags.ok()) << first.diags.text();
  const std::string id = Attr(first.state, "id").as_string();
  StateResult again = h->Create(kType, ProjectConfig("alpha"));
  // The second create is given only a name and an organization, yet its error has to carry the id
  // of the first project, which is what the user needs for the import.
  EXPECT_TRUE(
      again.diags.Has("A group with name \"alpha\" already exists. That is, project "
                      "\"alpha\" (id " +
                      id + ") already exists at the service and is not in this state"))
      << again.diags.text();
  EXPECT_TRUE(again.diags.Has("otherwise choose another name.")) << again.diags.text();
  // ".;" would appear if the service's sentence kept its full stop before a semicolon. Since
  // text() joins errors with "; ", an error ending in a full stop and followed by another would
  // show up here as well.
  EXPECT_EQ(again.diags.text().find(".;"), std::string::npos) << again.diags.text();
}

// A null state tells the host that the object is gone and must be created again. Each case
// therefore has to give an error and also hand back the prior state unchanged, even where the
// service answers 200 with a body that doesn't match.
TEST_F(ProjectTest, ReadFailuresOtherThanGoneKeepTheObject) {
  StateResult created = h->Create(kType, ProjectConfig("delta"));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  const std::string id = Attr(created.state, "id").as_string();
  std::string err;
  struct Case {
    const char* name;
    // Holds only the answer to give. The loop adds the method and the path to a copy of it, so
    // each fault hits just the GET of this one project.
    nlohmann::json fault;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"a 500", {{"status", 500}}, "error getting project information: "},
      {"an empty record",
       {{"status", 200}, {"json", nlohmann::json::object()}},
       "did not describe it"},
      {"another project",
       {{"status", 200}, {"json", {{"id", "5f0000000000000000000000"}}}},
       "did not describe it"},
  };
  for (const auto& c : cases) {
    nlohmann::json fault = c.fault;
    fault["method"] = "GET";
    fault["path"] = "groups/" + id;
    ASSERT_TRUE(h->emulator().AddFault(fault, &err)) << err;
    StateResult r = h->Read(kType, created.state, created.priv);
    EXPECT_TRUE(r.diags.Has(c.error)) << c.name << ": " << r.diags.text();
    EXPECT_EQ(r.state, created.state) << c.name;
  }
  // A delete refused for another reason than 404 is still an error.
  ASSERT_TRUE(h->emulator().AddFault(
      {{"method", "DELETE"}, {"path", "groups/" + id}, {"status", 409}}, &err))
      << err;
  StateResult refused = h->Destroy(kType, created.state, created.priv);
  EXPECT_TRUE(refused.diags.Has("error deleting project (" + id + "): ")) << refused.diags.text();
}

TEST_F(ProjectTest, DataSources) {
  StateResult created = h->Create(kType, ProjectConfig("gamma", "org-9"));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();

  // The config gives only the name. "org-9" differs from the default of ProjectConfig, so finding
  // it in the result shows that it was read from the service.
  StateResult one = h->ReadData("korvaneombrix_project",
                                h->Config("korvaneombrix_project", {{"name", "gamma"}}, true));
  ASSERT_TRUE(one.diags.ok()) << one.diags.text();
  EXPECT_EQ(Attr(one.state, "id"), Attr(created.state, "id"));
  EXPECT_EQ(Attr(one.state, "org_id").as_string(), "org-9");
  EXPECT_EQ(Attr(one.state, "created"), Attr(created.state, "created"));

  // Looking up one project by a name nobody has is an error, whereas the list below succeeds with
  // nothing in it.
  StateResult missing = h->ReadData("korvaneombrix_project",
                                    h->Config("korvaneombrix_project", {{"name", "nope"}}, true));
  EXPECT_TRUE(missing.diags.Has("error getting project information: ")) << missing.diags.text();

  // No project at all: an empty list and a zero count, never null.
  h->emulator().Control("POST", "reset");
  StateResult none =
      h->ReadData("korvaneombrix_projects", h->Config("korvaneombrix_projects", {}, true));
  ASSERT_TRUE(none.diags.ok()) << none.diags.text();
  // Value equality tells an empty list from null, so a null `results` fails here.
  EXPECT_EQ(Attr(none.state, "results"), Value(ValueList{})) << Show(none.state);
  EXPECT_EQ(Attr(none.state, "total_count"), Value(0)) << Show(none.state);
  // The reset removed the first "gamma". `created` is overwritten so that the search below
  // compares with the id of the new project.
  created = h->Create(kType, ProjectConfig("gamma", "org-9"));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();

  StateResult all =
      h->ReadData("korvaneombrix_projects", h->Config("korvaneombrix_projects", {}, true));
  ASSERT_TRUE(all.diags.ok()) << all.diags.text();
  // rfind with position 0 can match only at the start, which makes this a test for the prefix.
  EXPECT_EQ(Attr(all.state, "id").as_string().rfind("ostrell-", 0), 0u);
  // A reference into `all.state`, valid as long as `all` is alive and unchanged.
  const ValueList& results = Attr(all.state, "results").as_list();
  EXPECT_EQ(Attr(all.state, "total_count").as_int(), static_cast<int64_t>(results.size()));
  bool found = false;
  for (const auto& p : results) {
    if (Attr(p, "id") != Attr(created.state, "id")) continue;
    found = true;
    EXPECT_EQ(Attr(p, "name").as_string(), "gamma");
    EXPECT_EQ(Attr(p, "org_id").as_string(), "org-9");
  }
  EXPECT_TRUE(found) << Show(all.state);
}

TEST_F(ProjectTest, ListDataSourceReadsEveryPageWithinABound) {
  // With two projects to a page, five projects take pages of 2, 2 and 1, hence the three GET
  // requests expected below. A read that stopped at the first page would list two.
  ASSERT_EQ(h->emulator().Control("PUT", "paging", {{"pageSize", 2}}).status, 200);
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(h->Create(kType, ProjectConfig("p" + std::to_string(i))).diags.ok());
  const char* all = "korvaneombrix_projects";
  StateResult listed = h->ReadData(all, h->Config(all, {}, true));
  ASSERT_TRUE(listed.diags.ok()) << listed.diags.text();
  EXPECT_EQ(Attr(listed.state, "results").as_list().size(), 5u);
  EXPECT_EQ(Attr(listed.state, "total_count").as_int(), 5);
  EXPECT_EQ(h->Requests("GET", "groups").size(), 3u);

  // A service that always has a next page: the read gives up with an error, not a loop.
  std::string err;
  // The fault must outlast the whole read, hence the count of -1. Each page repeats the same
  // project and again names a next one, so nothing in the answers ends the read; the provider's
  // own limit has to.
  ASSERT_TRUE(h->emulator().AddFault(
      {{"method", "GET"},
       {"path", "groups"},
       {"count", -1},
       {"status", 200},
       {"json",
        {{"links", {{{"rel", "next"}, {"href", "http://127.0.0.1/x?pageNum=2"}}}},
         {"results", {{{"id", "5f0000000000000000000001"}, {"name", "loop"}}}},
         {"totalCount", 1}}}},
      &err))
      << err;
  StateResult endless = h->ReadData(all, h->Config(all, {}, true));
  EXPECT_TRUE(
      endless.diags.Has("error listing projects: the service still had a next page after "
                        "1000 pages"))
      << endless.diags.text();
}

}  // namespace
}  // namespace kotest
