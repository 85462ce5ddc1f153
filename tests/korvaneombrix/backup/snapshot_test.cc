// korvaneombrix_cloud_provider_snapshot and its data sources, driven through the plugin
// protocol; the waits run in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "korvaneombrix/backup/backup_ids.h"
#include "korvaneombrix/common/state_id.h"
#include "tests/korvaneombrix/backup/snapshot_fixture.h"
#include "tests/korvaneombrix/wait_started_clock.h"

namespace kotest {
namespace {

using nlohmann::json;
using std::chrono::minutes;

// DataSources spells the same name out again, because there it names a data source and not this
// resource.
const char* kType = "korvaneombrix_cloud_provider_snapshot";

// gtest builds a new fixture for each test, so the virtual clock starts afresh and SetUp gives the
// test its own harness, project and cluster "c1". The helpers here read those members and may be
// called only once Start has succeeded.
class SnapshotTest : public BackupTest {
 protected:
  // Starts from a full valid configuration and lays `extra` over it: {"retention_in_days", 0}
  // takes the place of the 3, while {"timeouts", ...} adds a key. `project` is read at the time of
  // the call, so a configuration built before a restart of the harness would name the old project.
  Value SnapshotConfig(ValueMap extra = {}) {
    ValueMap m{{"project_id", project},
               {"cluster_name", cluster},
               {"description", "nightly"},
               {"retention_in_days", 3}};
    // Assignment lets an extra win over the default of the same name; an emplace would keep the
    // default and the override would be lost silently.
    for (auto& [k, v] : extra) m[k] = v;
    return h->Config(kType, m);
  }
  // The `id` attribute packs several values into one string, so it is decoded before the service's
  // own snapshot id can be compared or put into a path. A key that is absent reads as an empty
  // string, which is why callers check for emptiness first.
  std::string SnapshotIdOf(const Value& state) {
    return korvaneombrix::DecodeStateID(Attr(state, "id").as_string())["snapshot_id"];
  }
};

// The run goes through create, a replacing change and the final destroy, calling the hooks on its
// way. What follows RunLifecycle therefore looks at two snapshots that have both been deleted
// already.
TEST_F(SnapshotTest, Lifecycle) {
  // A new description replaces the snapshot. The import restores the configured values as
  // well, the retention included where the service reports it.
  LifecycleRun run = h->RunLifecycle(
      {.type = kType,
       .config = SnapshotConfig(),
       .change = {.config = SnapshotConfig({{"description", "weekly"}}),
                  .replaces = {"description"}},
       .import_id = "{project_id}-{cluster_name}-{snapshot_id}",
       .after_create =
           [&](LifecycleRun& r) {
             // Completed at the first poll, which comes after the fixed delay.
             EXPECT_EQ(clock.Elapsed(), minutes(5));
             // Project and cluster travel in the path, so the body holds nothing but the two
             // written settings. Comparing the whole object also catches a field sent by mistake.
             EXPECT_EQ(LastBody("POST", "groups/*/clusters/c1/backup/snapshots"),
                       json::parse(R"({"retentionInDays":3,"description":"nightly"})"));
             const std::string id = Attr(r.created.state, "snapshot_id").as_string();
             ASSERT_FALSE(id.empty());
             // The whole decoded map is compared, so an additional key fails as well as a wrong
             // value.
             auto ids = korvaneombrix::DecodeStateID(Attr(r.created.state, "id").as_string());
             EXPECT_EQ(ids, (korvaneombrix::StateIDValues{{"snapshot_id", id},
                                                          {"project_id", project},
                                                          {"cluster_name", cluster}}));
             EXPECT_EQ(Attr(r.created.state, "status").as_string(), "completed");
             // 1073741824 bytes is 1 GiB, the size the emulator gives a completed snapshot; a
             // queued one reads as 0, as the import of zero values shows.
             EXPECT_EQ(Attr(r.created.state, "storage_size_bytes").as_int(), 1073741824);
             EXPECT_EQ(Attr(r.created.state, "snapshot_type").as_string(), "onDemand");
           },
       .after_update =
           [&](LifecycleRun& r) {
             // The state holds "weekly" by now while SnapshotConfig says "nightly", so the
             // description differs in each turn, whatever `attr` is. That is why the loop searches
             // the list for `attr` instead of comparing the list as a whole.
             for (const char* attr : {"description", "retention_in_days", "cluster_name"}) {
               ValueMap m;
               // The retention is a number and needs a numeric value, 4 against the 3 in the
               // state; the other two are strings.
               m[attr] = std::string(attr) == "retention_in_days" ? Value(4) : Value("other");
               // Only a plan is made and nothing is applied, so each turn starts from the same
               // state.
               PlanResult p = h->Plan(kType, r.updated.state, SnapshotConfig(m), r.updated.priv);
               ASSERT_TRUE(p.diags.ok()) << p.diags.text();
               EXPECT_NE(std::find(p.requires_replace.begin(), p.requires_replace.end(), attr),
                         p.requires_replace.end())
                   << attr;
             }
           }});
  // A failed ASSERT inside a hook leaves that hook and not the test, so the run's own flag has to
  // be checked before its states are used.
  ASSERT_TRUE(run.complete);
  const std::string first = SnapshotIdOf(run.created.state);
  const std::string id = SnapshotIdOf(run.updated.state);
  EXPECT_NE(id, first);
  // One deletion belongs to the replacement, which removes the first snapshot, and one to the
  // destroy at the end, which removes the second.
  EXPECT_EQ(h->Requests("DELETE", "groups/*/clusters/c1/backup/snapshots/" + first).size(), 1u);
  EXPECT_EQ(h->Requests("DELETE", "groups/*/clusters/c1/backup/snapshots/" + id).size(), 1u);

  // Gone: the read drops it from the state; deleting it again succeeds.
  const StateResult& last = run.updated;
  // `last` was recorded before the destroy, so it still names a snapshot the service no longer
  // has.
  StateResult gone = h->Read(kType, last.state, last.priv);
  ASSERT_TRUE(gone.diags.ok()) << gone.diags.text();
  EXPECT_TRUE(gone.state.is_null()) << Show(gone.state);
  EXPECT_TRUE(h->Destroy(kType, last.state, last.priv).diags.ok());
}

// Every wait that fails leaves the snapshot recorded (the host taints it), and create reports
// the waiter's error as "error <waiter error>".
TEST_F(SnapshotTest, FailedWaitsKeepTheSnapshot) {
  // `elapsed` is a lower bound for all cases; the cases that are not slow also get an upper bound
  // in the loop.
  struct Case {
    const char* name;
    json fault;  // on the polls, none when null
    ValueMap extra;
    bool slow;
    const char* error;
    minutes elapsed;  // virtual time of the whole wait, at least
  };
  // The first three cases end at the first poll, which comes after the fixed delay of five
  // minutes, hence their minutes(5). The last two never see the snapshot complete and end at the
  // time limit: 30 minutes as written, or 180 minutes for the default of three hours.
  const Case cases[] = {
      {"failed ends the wait at once",
       {{"status", 200}, {"json", {{"status", "failed"}}}},
       {},
       false,
       "has the status \"failed\"",
       minutes(5)},
      {"404 is the unexpected state DELETED",
       {{"status", 404}, {"json", {{"error", 404}, {"reason", "Not Found"}}}},
       {},
       false,
       "error unexpected state 'DELETED', wanted target 'completed'",
       minutes(5)},
      {"a service error ends the wait",
       {{"status", 400}, {"json", {{"error", 400}, {"reason", "Bad Request"}}}},
       {},
       false,
       "(request \"Bad Request\")",
       minutes(5)},
      {"the user's time limit",
       nullptr,
       {{"timeouts", ValueList{ValueMap{{"create", "30m"}}}}},
       true,
       "error timeout while waiting for state to become 'completed' (last state: 'queued', "
       "timeout: 30m0s)",
       minutes(30)},
      {"three hours by default",
       nullptr,
       {},
       true,
       "error timeout while waiting for state to become 'completed' (last state: 'queued', "
       "timeout: 3h0m0s)",
       minutes(180)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ko::emulator::Delays delays;
    // Ten hours is beyond the longest limit in the table, so the snapshot is still queued when the
    // wait gives up.
    if (c.slow) delays.snapshot = std::chrono::hours(10);
    // Set in every turn, with default delays for the cases that are not slow, so that no case
    // depends on the one before it.
    h->emulator().SetDelays(delays);
    if (!c.fault.is_null()) {
      // The table is const, so the fault is completed in a copy. Its path ends in the snapshot id
      // and its method is GET, so the creating POST still gets through and there is a snapshot to
      // record.
      json f = c.fault;
      f["method"] = "GET";
      f["path"] = "groups/*/clusters/*/backup/snapshots/*";
      f["count"] = -1;
      ASSERT_TRUE(h->emulator().AddFault(f));
    }
    // The clock is shared by all the cases and keeps running on, so each wait is measured from its
    // own start.
    const auto start = clock.Elapsed();
    StateResult r = h->Create(kType, SnapshotConfig(c.extra));
    // Removed straight after the create, so that the next case does not inherit the fault.
    h->emulator().Control("DELETE", "faults");
    EXPECT_TRUE(r.diags.Has(c.error)) << r.diags.text();
    EXPECT_GE(clock.Elapsed() - start, c.elapsed);
    if (!c.slow) {
      // Six minutes leaves one minute above the fixed delay; a wait that carried on to its
      // three-hour limit despite the failed poll would exceed it.
      EXPECT_LT(clock.Elapsed() - start, minutes(6)) << "waited on";
    }
    EXPECT_FALSE(SnapshotIdOf(r.state).empty()) << Show(r.state);
  }
}

// Kept apart from the table because the expected text contains the snapshot's id, which is known
// only after the create. The id is read from the state, so this also shows that the state and the
// message speak of the same snapshot.
TEST_F(SnapshotTest, FailedSnapshotErrorNamesIt) {
  ASSERT_TRUE(h->emulator().AddFault({{"method", "GET"},
                                      {"path", "groups/*/clusters/*/backup/snapshots/*"},
                                      {"count", -1},
                                      {"status", 200},
                                      {"json", {{"status", "failed"}}}}));
  StateResult r = h->Create(kType, SnapshotConfig());
  // The id comes from the state of a create that failed; were it empty, the message check below
  // would prove nothing.
  const std::string id = SnapshotIdOf(r.state);
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(r.diags.Has("error snapshot " + id + " has the status \"failed\"")) << r.diags.text();
}

// Stop ends the wait at once; the snapshot stays recorded.
TEST_F(SnapshotTest, StopEndsTheWait) {
  // The virtual clock would run through the delay without really waiting, leaving no wait for Stop
  // to interrupt.
  WaitStartedClock real;  // the real five minutes
  // The restart replaces harness, client and project, so the configuration has to be built after
  // it.
  ASSERT_NO_FATAL_FAILURE(Start(&real));
  StateResult r;
  // Create blocks until its wait ends, so it runs on a second thread while this one sends Stop.
  std::thread apply([&] { r = h->Create(kType, SnapshotConfig()); });
  // Stop once the wait has begun: the snapshot is then accepted and its id read.
  EXPECT_TRUE(real.AwaitWait());
  grpc::ClientContext ctx;
  tfplugin5::Stop::Request req;
  tfplugin5::Stop::Response resp;
  ASSERT_TRUE(h->stub().Stop(&ctx, req, &resp).ok());
  // `r` is written by the other thread; it may be read only after the join.
  apply.join();
  EXPECT_TRUE(r.diags.Has("interrupted")) << r.diags.text();
  EXPECT_FALSE(SnapshotIdOf(r.state).empty()) << Show(r.state);
  // TearDown would reset the harness only after this body has returned, when `real` is already
  // destroyed.
  h.reset();  // before the clock it waits on
}

// Both values go through validation alone, so a bad limit shows up before a snapshot is taken.
// "90m" is the counterpart that must pass.
TEST_F(SnapshotTest, TimeLimitCheckedAtPlanTime) {
  Diags bad =
      h->Validate(kType, SnapshotConfig({{"timeouts", ValueList{ValueMap{{"create", "soon"}}}}}));
  EXPECT_TRUE(bad.Has("time: invalid duration \"soon\"")) << bad.text();
  EXPECT_TRUE(
      h->Validate(kType, SnapshotConfig({{"timeouts", ValueList{ValueMap{{"create", "90m"}}}}}))
          .ok());
}

TEST_F(SnapshotTest, ImportIdentifiers) {
  std::string id;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot("manual", &id));
  // Emptied after the setup, so that the request checks below see what the imports send and
  // nothing else.
  h->emulator().ClearJournal();
  // Two parts only: the snapshot id is left out.
  StateResult bad = h->Import(kType, project + "-" + cluster);
  EXPECT_TRUE(
      bad.diags.Has("import format error: to import a snapshot, use the format "
                    "{project_id}-{cluster_name}-{snapshot_id}"))
      << bad.diags.text();
  EXPECT_TRUE(h->Requests("GET", "*").empty());

  // Project and snapshot ids hold no hyphen: the cluster name keeps its own.
  StateResult hyphen = h->Import(kType, project + "-my-cluster-" + id);
  // No cluster "my-cluster" exists, so this import has to fail. The point is how the identifier
  // was split: what lies between the first and the last hyphen is the cluster, as both this
  // message and the requested path below show.
  EXPECT_TRUE(
      hyphen.diags.Has("couldn't import snapshot my-cluster in project " + project + ", error: "))
      << hyphen.diags.text();
  EXPECT_EQ(h->Requests("GET", "groups/*/clusters/my-cluster/backup/snapshots/" + id).size(), 1u);

  StateResult ok = h->Import(kType, project + "-" + cluster + "-" + id);
  ASSERT_TRUE(ok.diags.ok()) << ok.diags.text();
  EXPECT_EQ(Attr(ok.state, "description").as_string(), "manual");
  // 2 is what TakeSnapshot wrote, not the 3 of SnapshotConfig, so the value can only have come
  // from the service.
  EXPECT_EQ(Attr(ok.state, "retention_in_days").as_int(), 2);
  EXPECT_EQ(Attr(ok.state, "cluster_name").as_string(), cluster);
  EXPECT_EQ(SnapshotIdOf(ok.state), id);
}

// Each part of an import identifier is checked for its form before anything is requested, so
// that a misplaced part is named instead of read as another object's name.
TEST_F(SnapshotTest, ImportIdentifierPartsHaveTheirForm) {
  // A real id is needed for the last case, where the project part alone must be at fault.
  std::string id;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot("manual", &id));
  h->emulator().ClearJournal();
  const std::string format =
      "import format error: to import a snapshot, use the format "
      "{project_id}-{cluster_name}-{snapshot_id}";
  struct Case {
    std::string in;
    std::string error;
  };
  // The parts are checked from the left. "P-orders-main" has a wrong project and a wrong snapshot
  // id, and the project is the one named. With a proper project in front, "main" is named. In the
  // last row project and cluster are swapped, so "c1" stands where the project belongs.
  const Case cases[] = {
      {"P-orders-main", format + "; project_id \"P\" is not 24 hexadecimal digits"},
      {project + "-orders-main", format + "; snapshot_id \"main\" is not 24 hexadecimal digits"},
      {cluster + "-" + project + "-" + id,
       format + "; project_id \"c1\" is not 24 hexadecimal digits"},
  };
  for (const Case& c : cases) {
    StateResult r = h->Import(kType, c.in);
    EXPECT_TRUE(r.diags.Has(c.error)) << c.in << ": " << r.diags.text();
    // The service's paths say "groups" where the configuration says project; the message must keep
    // to the word the user writes.
    EXPECT_EQ(r.diags.text().find("group"), std::string::npos) << r.diags.text();
  }
  EXPECT_TRUE(h->Requests("GET", "*").empty());
}

// An import of a snapshot whose values are zero (no description, still queued, no size yet)
// plans nothing for the configuration that names it; the import adds no `timeouts`. Written time
// limits cannot be read back: they plan an update in place, which records them and sends
// nothing.
TEST_F(SnapshotTest, ImportOfZeroValuesPlansClean) {
  // Set before the snapshot is taken; otherwise the read during the import would already find it
  // completed, with a size.
  ko::emulator::Delays slow;
  slow.snapshot = std::chrono::hours(10);
  h->emulator().SetDelays(slow);
  std::string id;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot("", &id));
  StateResult imported = h->Import(kType, project + "-" + cluster + "-" + id);
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  EXPECT_EQ(Attr(imported.state, "description"), Value(""));
  EXPECT_EQ(Attr(imported.state, "storage_size_bytes"), Value(0));
  EXPECT_EQ(Attr(imported.state, "status"), Value("queued"));
  EXPECT_EQ(Attr(imported.state, "timeouts"), Value(ValueList{})) << "no block";
  // The configuration has to repeat what TakeSnapshot wrote, an empty description and 2 days. The
  // defaults of SnapshotConfig, "nightly" and 3, would plan a replacement.
  PlanResult p =
      h->Plan(kType, imported.state,
              SnapshotConfig({{"description", ""}, {"retention_in_days", 2}}), imported.priv);
  ASSERT_TRUE(p.diags.ok()) << p.diags.text();
  EXPECT_TRUE(p.requires_replace.empty());
  // A plan equal to the prior state is what the host shows as no change, computed attributes
  // included.
  EXPECT_EQ(p.planned, imported.state) << Show(p.planned);

  const Value limits(ValueList{ValueMap{{"create", "1h"}}});
  const Value limited =
      SnapshotConfig({{"description", ""}, {"retention_in_days", 2}, {"timeouts", limits}});
  PlanResult update = h->Plan(kType, imported.state, limited, imported.priv);
  ASSERT_TRUE(update.diags.ok()) << update.diags.text();
  EXPECT_TRUE(update.requires_replace.empty());
  // Cleared after import and plan, so that the check below covers the apply alone.
  h->emulator().ClearJournal();
  StateResult recorded = h->Apply(kType, imported.state, update.planned, limited, update.priv);
  ASSERT_TRUE(recorded.diags.ok()) << recorded.diags.text();
  EXPECT_EQ(Attr(recorded.state, "timeouts"), limits);
  EXPECT_TRUE(h->emulator().Journal().empty()) << "no request";
  // Once the limits are recorded, the same configuration plans nothing more, so the update happens
  // a single time.
  EXPECT_EQ(h->Plan(kType, recorded.state, limited, recorded.priv).planned, recorded.state);
}

// A snapshot changed at the service shows in the next plan: the read brings back every
// attribute the service returns, the written ones included.
TEST_F(SnapshotTest, ChangeAtTheServiceShowsInThePlan) {
  StateResult created = h->Create(kType, SnapshotConfig());
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  // Changes the snapshot inside the emulator, past the provider, so `created.state` is out of date
  // until the read. The retention is left at 3 on purpose.
  ASSERT_TRUE(
      h->emulator().ForceState({{"kind", "snapshot"},
                                {"projectId", project},
                                {"clusterName", cluster},
                                {"id", SnapshotIdOf(created.state)},
                                {"set", {{"description", "edited"}, {"status", "failed"}}}}));
  StateResult refreshed = h->Read(kType, created.state, created.priv);
  ASSERT_TRUE(refreshed.diags.ok()) << refreshed.diags.text();
  EXPECT_EQ(Attr(refreshed.state, "status"), Value("failed"));
  EXPECT_EQ(Attr(refreshed.state, "description"), Value("edited"));
  // The configuration still says "nightly" against "edited" in the state, which asks for a
  // replacement. The retention is 3 on both sides and must not be listed.
  PlanResult p = h->Plan(kType, refreshed.state, SnapshotConfig(), refreshed.priv);
  ASSERT_TRUE(p.diags.ok()) << p.diags.text();
  EXPECT_NE(std::find(p.requires_replace.begin(), p.requires_replace.end(), "description"),
            p.requires_replace.end());
  EXPECT_EQ(std::find(p.requires_replace.begin(), p.requires_replace.end(), "retention_in_days"),
            p.requires_replace.end());
}

// A value the service would refuse fails at plan time, at its attribute, before any request.
TEST_F(SnapshotTest, WrongValuesFailAtPlanTime) {
  // SetUp has already created a project and a cluster; their requests would spoil the check at the
  // end.
  h->emulator().ClearJournal();
  // 0 is the first value below the allowed minimum of 1, -3 a plainly negative one.
  for (int days : {0, -3}) {
    Diags d = h->Validate(kType, SnapshotConfig({{"retention_in_days", days}}));
    EXPECT_TRUE(d.Has("retention_in_days must be at least 1 (days), got " + std::to_string(days)))
        << d.text();
    // Comparing the whole vector shows that there is exactly one error and that it points at this
    // attribute; the text check above shows neither.
    EXPECT_EQ(ErrorPaths(kType, SnapshotConfig({{"retention_in_days", days}})),
              std::vector<std::string>{"retention_in_days"});
  }
  EXPECT_TRUE(h->Requests("*", "*").empty());
}

// Works on strings alone and needs no harness. The splitter accepts short parts such as "p1"; the
// rule of 24 hexadecimal digits belongs to the import itself, which is tested above.
TEST(BackupImportID, ProjectAndIdSplitFromBothEnds) {
  struct Case {
    std::string in;
    bool ok;
    const char *project, *cluster, *id;
  };
  const std::string state_id = korvaneombrix::BackupStateID("snapshot_id", "s1", "p1", "my-c");
  // The first hyphen ends the project and the last one starts the snapshot id, so "p1-a--b-s1"
  // gives the cluster "a--b". An identifier with an empty part is refused: "p1--s1" leaves nothing
  // for the cluster, "p1-c1-" nothing for the id. A state identifier that carries its id under
  // another key than the one asked for is refused too.
  const Case cases[] = {
      {"p1-c1-s1", true, "p1", "c1", "s1"},
      // A cluster name keeps its hyphens: project and snapshot ids hold none.
      {"p1-my-cluster-s1", true, "p1", "my-cluster", "s1"},
      {"p1-a--b-s1", true, "p1", "a--b", "s1"},
      // The identifier the host shows in state.
      {state_id, true, "p1", "my-c", "s1"},
      {korvaneombrix::BackupStateID("snapshot_restore_job_id", "s1", "p1", "c"), false, "", "", ""},
      {"p1--s1", false, "", "", ""},
      {"p1-c1-", false, "", "", ""},
      {"-c1-s1", false, "", "", ""},
      {"p1-c1", false, "", "", ""},
      {"p1", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const auto& c : cases) {
    auto got = korvaneombrix::SplitBackupImportID(c.in, "snapshot_id");
    // Must stop here on a mismatch, because `got` is dereferenced below.
    ASSERT_EQ(got.has_value(), c.ok) << c.in;
    if (!got) continue;
    EXPECT_EQ(got->project, c.project) << c.in;
    EXPECT_EQ(got->cluster, c.cluster) << c.in;
    EXPECT_EQ(got->id, c.id) << c.in;
  }
}

TEST_F(SnapshotTest, DataSources) {
  const char* one = "korvaneombrix_cloud_provider_snapshot";
  const char* all = "korvaneombrix_cloud_provider_snapshots";
  // The singular name belongs to a resource and to a data source alike; the data source
  // configurations in this test pass the last argument as true, the resource ones leave it out.
  Value list_config = h->Config(all, {{"project_id", project}, {"cluster_name", cluster}}, true);
  StateResult none = h->ReadData(all, list_config);
  ASSERT_TRUE(none.diags.ok()) << none.diags.text();
  // With no snapshots the result is an empty list and a count of 0, not null.
  EXPECT_EQ(Attr(none.state, "results"), Value(ValueList{}));
  EXPECT_EQ(Attr(none.state, "total_count"), Value(0));
  // rfind with position 0 tests for a prefix; the rest of the id is left unchecked.
  EXPECT_EQ(Attr(none.state, "id").as_string().rfind("ostrell-", 0), 0u);

  std::string first, second;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot("first", &first));
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot("second", &second));
  // One snapshot per page: the list is read page after page.
  ASSERT_EQ(h->emulator().Control("PUT", "paging", {{"pageSize", 1}}).status, 200);
  StateResult listed = h->ReadData(all, list_config);
  ASSERT_TRUE(listed.diags.ok()) << listed.diags.text();
  const ValueList& results = Attr(listed.state, "results").as_list();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(Attr(results[0], "id").as_string(), first);
  EXPECT_EQ(Attr(results[1], "description").as_string(), "second");
  EXPECT_EQ(Attr(results[1], "status").as_string(), "completed");
  EXPECT_EQ(Attr(listed.state, "total_count"), Value(2));
  // The journal is not cleared in this test: one request comes from the read of the empty list and
  // two from the pages of one snapshot each, three in all.
  EXPECT_EQ(h->Requests("GET", "groups/*/clusters/*/backup/snapshots").size(), 3u);

  StateResult single = h->ReadData(
      one,
      h->Config(one, {{"project_id", project}, {"cluster_name", cluster}, {"snapshot_id", second}},
                true));
  ASSERT_TRUE(single.diags.ok()) << single.diags.text();
  // The data source's `id` is the plain snapshot id, not the encoded form that the resource keeps.
  EXPECT_EQ(Attr(single.state, "id").as_string(), second);
  EXPECT_EQ(Attr(single.state, "description").as_string(), "second");
  EXPECT_EQ(Attr(single.state, "storage_size_bytes").as_int(), 1073741824);

  // A snapshot that does not exist is an error for the data source, whereas the resource's read
  // drops it from the state.
  StateResult ghost = h->ReadData(
      one,
      h->Config(one, {{"project_id", project}, {"cluster_name", cluster}, {"snapshot_id", "nope"}},
                true));
  EXPECT_TRUE(ghost.diags.Has("error getting cloudProviderSnapshot Information: "))
      << ghost.diags.text();
}

}  // namespace
}  // namespace kotest
