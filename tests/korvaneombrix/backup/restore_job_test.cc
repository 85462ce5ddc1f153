// korvaneombrix_cloud_provider_snapshot_restore_job and its data sources: the delivery_type
// check, and the resource driven through the plugin protocol against the emulator.
#include <gtest/gtest.h>

#include <chrono>

#include "korvaneombrix/backup/restore_job_delivery.h"
#include "korvaneombrix/common/state_id.h"
#include "tests/korvaneombrix/backup/snapshot_fixture.h"

namespace kotest {
namespace {

using nlohmann::json;

// DataSources uses the same name for the data source that reads one job, so there the name alone
// does not tell the resource from the data source.
const char* kType = "korvaneombrix_cloud_provider_snapshot_restore_job";

TEST(DeliveryType, Validator) {
  // The messages are compared whole, so any rewording in the validator has to be repeated here.
  const std::string both =
      "\"delivery_type\" you need to implement only one: automated and "
      "download delivery types";
  const std::string cluster = "\"delivery_type\" target_cluster_name must be set";
  const std::string project = "\"delivery_type\" target_project_id must be set";
  const std::string no_cluster =
      "\"delivery_type\" it's not necessary implement target_cluster_name when you are using "
      "download delivery type";
  const std::string no_project =
      "\"delivery_type\" it's not necessary implement target_project_id when you are using "
      "download delivery type";
  struct Case {
    const char* name;
    ValueMap in;
    std::vector<std::string> errors;
  };
  // The first message covers flags that are both "true", both "false" or both absent; a lone flag
  // passes that check whatever its value. Only automated = "true" asks for targets, so "yes"
  // brings no error. Empty targets are judged differently by type: for automated an empty text
  // counts as missing, while for a download the mere presence of the key is an error, as
  // target_cluster_name = "" shows.
  const Case cases[] = {
      {"both true", {{"automated", "true"}, {"download", "true"}}, {both}},
      {"both false", {{"automated", "false"}, {"download", "false"}}, {both}},
      {"neither key", {{"target_cluster_name", "c2"}}, {both}},
      {"empty map", {}, {both}},
      {"automated without targets", {{"automated", "true"}}, {cluster, project}},
      {"automated with empty targets",
       {{"automated", "true"},
        {"download", "false"},
        {"target_cluster_name", ""},
        {"target_project_id", ""}},
       {cluster, project}},
      {"automated without project",
       {{"automated", "true"}, {"target_cluster_name", "c2"}},
       {project}},
      {"automated",
       {{"automated", "true"}, {"target_cluster_name", "c2"}, {"target_project_id", "p2"}},
       {}},
      {"download", {{"download", "true"}}, {}},
      {"download with automated false", {{"download", "true"}, {"automated", "false"}}, {}},
      {"download with an empty target",
       {{"download", "true"}, {"target_cluster_name", ""}},
       {no_cluster}},
      {"download with targets",
       {{"download", "true"}, {"target_cluster_name", "c2"}, {"target_project_id", "p2"}},
       {no_cluster, no_project}},
      {"only download false", {{"download", "false"}}, {}},
      {"only automated false", {{"automated", "false"}}, {}},
      {"flags that are not true or false", {{"automated", "yes"}}, {}},
  };
  for (const auto& c : cases) {
    plugin::ValidationResult r = korvaneombrix::ValidateDeliveryType(Value(c.in), "delivery_type");
    std::vector<std::string> got;
    for (const auto& e : r.errors) got.push_back(e.message());
    // The order counts too: the cluster's message comes before the project's whenever both are
    // reported.
    EXPECT_EQ(got, c.errors) << c.name;
    EXPECT_TRUE(r.warnings.empty()) << c.name;
  }
}

class RestoreJobTest : public BackupTest {
 protected:
  void SetUp() override {
    // A fatal assertion in a called function only ends that function. Without the wrapper SetUp
    // would go on after a failed base setup, and the tests would run with an empty snapshot
    // identifier.
    ASSERT_NO_FATAL_FAILURE(BackupTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(TakeSnapshot("for restores", &snapshot));
  }
  // Project, cluster and snapshot are fixed to the fixture's, so tests vary only the delivery. A
  // test that needs another snapshot builds its configuration itself, as DownloadLifecycle does.
  Value JobConfig(ValueMap delivery) {
    return h->Config(kType, {{"project_id", project},
                             {"cluster_name", cluster},
                             {"snapshot_id", snapshot},
                             {"delivery_type", delivery}});
  }
  // The resource's "id" is an encoded set of parts and not the bare job identifier, so it has to
  // be decoded before it can be used in a request path or an import.
  std::string JobIdOf(const Value& state) {
    return korvaneombrix::DecodeStateID(Attr(state, "id").as_string())["snapshot_restore_job_id"];
  }
  std::string snapshot;
};

TEST_F(RestoreJobTest, DownloadLifecycle) {
  // Another snapshot replaces the job. The import records the job as a download, so the same
  // configuration plans nothing.
  std::string second;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot("second", &second));
  // JobConfig would put in the fixture's snapshot, so this one is written out. Everything but
  // snapshot_id matches `config`, which makes that attribute the only reason to replace.
  Value other = h->Config(kType, {{"project_id", project},
                                  {"cluster_name", cluster},
                                  {"snapshot_id", second},
                                  {"delivery_type", ValueMap{{"download", "true"}}}});
  const Value config = JobConfig({{"download", "true"}});
  // The run creates the job, reads it, replaces it through the changed configuration, imports the
  // result and destroys it. Each callback may use only the results of the steps before it: created
  // first, then refreshed, then updated and imported. The import template is spelled with the
  // state's attribute names, so its last part is snapshot_restore_job_id where the error message
  // says job_id.
  LifecycleRun run = h->RunLifecycle(
      {.type = kType,
       .config = config,
       .change = {.config = other, .replaces = {"snapshot_id"}},
       .import_id = "{project_id}-{cluster_name}-{snapshot_restore_job_id}",
       .after_create =
           [&](LifecycleRun& r) {
             // Comparing parsed JSON ignores the order of keys but not extra ones, so this also
             // shows that a download sends no empty target fields.
             EXPECT_EQ(
                 LastBody("POST", "groups/*/clusters/c1/backup/restoreJobs"),
                 json::parse(R"({"snapshotId":")" + snapshot + R"(","deliveryType":"download"})"));
             const std::string id = JobIdOf(r.created.state);
             ASSERT_FALSE(id.empty());
             // The job identifier is stored twice, plainly and inside the encoded "id", and the
             // two have to agree.
             EXPECT_EQ(Attr(r.created.state, "snapshot_restore_job_id").as_string(), id);
             auto ids = korvaneombrix::DecodeStateID(Attr(r.created.state, "id").as_string());
             EXPECT_EQ(ids["project_id"], project);
             EXPECT_EQ(ids["cluster_name"], cluster);
             // Create waited for the address, so the first apply's state has it and plans
             // nothing more.
             EXPECT_EQ(Attr(r.created.state, "delivery_url").as_list().size(), 1u)
                 << Show(r.created.state);
             PlanResult converged = h->Plan(kType, r.created.state, config, r.created.priv);
             ASSERT_TRUE(converged.diags.ok()) << converged.diags.text();
             EXPECT_EQ(converged.planned, r.created.state) << Show(converged.planned);
           },
       .before_update =
           [&](LifecycleRun& r) {
             EXPECT_EQ(Attr(r.refreshed.state, "delivery_url").as_list().size(), 1u)
                 << Show(r.refreshed.state);
             // The job is finished by the time of this read. For an unfinished one the attribute
             // is an empty text, as ImportOfZeroValuesPlansClean shows.
             EXPECT_FALSE(Attr(r.refreshed.state, "finished_at").as_string().empty());
             EXPECT_EQ(Attr(r.refreshed.state, "cancelled"), Value(false));
           },
       .after_import =
           [&](LifecycleRun& r) {
             // An import has no written map to keep, so this one is built from the job's delivery
             // type.
             EXPECT_EQ(Attr(r.imported.state, "delivery_type"),
                       Value(ValueMap{{"download", "true"}}));
             // The import follows the replacement, so it finds the job of the second snapshot and
             // not the one created first.
             EXPECT_EQ(Attr(r.imported.state, "snapshot_id").as_string(), second);
             EXPECT_EQ(JobIdOf(r.imported.state), JobIdOf(r.updated.state));
           }});
  // The identifiers below are decoded from the states of the run, so it must have got through all
  // its steps.
  ASSERT_TRUE(run.complete);
  const std::string first = JobIdOf(run.created.state);
  const std::string id = JobIdOf(run.updated.state);
  // A replacement starts a new job, so there are two identifiers. The first job is deleted when it
  // is replaced and the second when the run ends, hence one DELETE for each.
  EXPECT_NE(id, first);
  EXPECT_EQ(h->Requests("DELETE", "groups/*/clusters/c1/backup/restoreJobs/" + first).size(), 1u);
  EXPECT_EQ(h->Requests("DELETE", "groups/*/clusters/c1/backup/restoreJobs/" + id).size(), 1u);

  // Gone from the service: the read drops it, a second delete succeeds.
  ASSERT_TRUE(h->emulator().ForceState({{"kind", "restoreJob"},
                                        {"projectId", project},
                                        {"clusterName", cluster},
                                        {"id", id},
                                        {"remove", true}}));
  const StateResult& last = run.updated;
  // A null state without an error is how the read says that the object no longer exists; an error
  // here would block later plans instead.
  StateResult gone = h->Read(kType, last.state, last.priv);
  ASSERT_TRUE(gone.diags.ok()) << gone.diags.text();
  EXPECT_TRUE(gone.state.is_null()) << Show(gone.state);
  EXPECT_TRUE(h->Destroy(kType, last.state, last.priv).diags.ok());
}

TEST_F(RestoreJobTest, DownloadCreateWaitsForTheAddress) {
  using std::chrono::minutes;
  using std::chrono::seconds;
  // An answer with an empty address list counts as still pending, so the create has to ask again.
  const json no_address = {
      {"id", "j"}, {"deliveryType", "download"}, {"deliveryUrl", json::array()}};
  struct Case {
    const char* name;
    json answer;  // what the job's GETs answer instead of the service, `count` times
    int count;
    ValueMap extra;
    std::string error;  // "" when the wait succeeds
    std::chrono::milliseconds elapsed;
  };
  // Two answers without an address keep the create waiting for at least 20 seconds before the
  // service's own answer ends it. A cancelled job ends the wait with an error instead of running
  // to the time limit. With a count of -1 the answer never runs out, so only the user's "5m" stops
  // the wait, and the message shows it as 5m0s.
  const Case cases[] = {
      {"two polls without an address", no_address, 2, {}, "", seconds(20)},
      {"cancelled before it had one",
       {{"id", "j"}, {"deliveryType", "download"}, {"cancelled", true}},
       1,
       {},
       "without offering a download address",
       seconds(0)},
      {"the user's time limit",
       no_address,
       -1,
       {{"timeouts", ValueList{ValueMap{{"create", "5m"}}}}},
       "timeout while waiting for state to become 'ready' (last state: 'pending', timeout: 5m0s)",
       minutes(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault matches GET on a single job only, so the POST that starts the job still reaches
    // the emulator and a real job exists behind the made-up answers.
    ASSERT_TRUE(h->emulator().AddFault({{"method", "GET"},
                                        {"path", "groups/*/clusters/*/backup/restoreJobs/*"},
                                        {"status", 200},
                                        {"json", c.answer},
                                        {"count", c.count}}));
    const auto start = clock.Elapsed();
    ValueMap m{{"project_id", project},
               {"cluster_name", cluster},
               {"snapshot_id", snapshot},
               {"delivery_type", ValueMap{{"download", "true"}}}};
    for (const auto& [k, v] : c.extra) m[k] = v;
    StateResult r = h->Create(kType, h->Config(kType, m));
    // The fault with count -1 does not use itself up, so all faults are removed to keep one case's
    // answers out of whatever follows.
    h->emulator().Control("DELETE", "faults");
    // This is a lower bound: it proves that the create waited, not that it stopped at once. For
    // the cancelled job the bound of 0 checks nothing beyond that.
    EXPECT_GE(clock.Elapsed() - start, c.elapsed);
    EXPECT_FALSE(JobIdOf(r.state).empty()) << Show(r.state);  // recorded before the wait
    if (c.error.empty()) {
      ASSERT_TRUE(r.diags.ok()) << r.diags.text();
      EXPECT_EQ(Attr(r.state, "delivery_url").as_list().size(), 1u) << Show(r.state);
    } else {
      // The expected text is only a part of the message, since Has looks for it within the
      // diagnostics.
      EXPECT_TRUE(r.diags.Has(c.error)) << r.diags.text();
    }
  }
}

TEST_F(RestoreJobTest, AutomatedJobIsOnlyForgotten) {
  // The job names this cluster as its target, so it has to exist before the create.
  ASSERT_NO_FATAL_FAILURE(AddCluster("target"));
  Value config = JobConfig(
      {{"automated", "true"}, {"target_cluster_name", "target"}, {"target_project_id", project}});
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  // The target project goes out under the name targetGroupId. The line break inside the raw string
  // lies between two JSON members, so parsing drops it.
  EXPECT_EQ(LastBody("POST", "groups/*/clusters/c1/backup/restoreJobs"),
            json::parse(R"({"snapshotId":")" + snapshot +
                        R"(","deliveryType":"automated","targetClusterName":"target",
                           "targetGroupId":")" +
                        project + R"("})"));
  const std::string id = JobIdOf(created.state);

  // The import sees only the identifier and not the configuration, so the map checked below,
  // targets included, must come from the service's answer.
  StateResult imported = h->Import(kType, project + "-" + cluster + "-" + id);
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  EXPECT_EQ(Attr(imported.state, "delivery_type"), Value(ValueMap{{"automated", "true"},
                                                                  {"target_cluster_name", "target"},
                                                                  {"target_project_id", project}}));

  // Earlier requests are dropped so that the check below sees only what the destroy sends.
  h->emulator().ClearJournal();
  StateResult destroyed = h->Destroy(kType, created.state, created.priv);
  ASSERT_TRUE(destroyed.diags.ok()) << destroyed.diags.text();
  // The destroy succeeds without a DELETE to any path: an automated job just leaves the state,
  // unlike the download in DownloadLifecycle, which gets one.
  EXPECT_TRUE(h->Requests("DELETE", "*").empty());
}

TEST_F(RestoreJobTest, ValidatedAtPlanTime) {
  // Taking the snapshot in SetUp has already filled the journal; without this the check for no
  // requests at all would fail.
  h->emulator().ClearJournal();
  Diags d = h->Validate(kType, JobConfig({{"automated", "true"}, {"download", "true"}}));
  EXPECT_TRUE(d.Has("you need to implement only one: automated and download delivery types"))
      << d.text();
  // The rule needs nothing from the service, so a wrong map is reported before any request is
  // made.
  EXPECT_TRUE(h->Requests("*", "*").empty());
}

TEST_F(RestoreJobTest, Failures) {
  // The configuration passes the delivery check, so the failure has to come from the service,
  // which knows no snapshot "nope".
  Value ghost = h->Config(kType, {{"project_id", project},
                                  {"cluster_name", cluster},
                                  {"snapshot_id", "nope"},
                                  {"delivery_type", ValueMap{{"download", "true"}}}});
  StateResult failed = h->Create(kType, ghost);
  EXPECT_TRUE(failed.diags.Has("error restore a snapshot: ")) << failed.diags.text();

  // Only two of the three parts are given, so the identifier cannot be split and the message shows
  // the expected format.
  StateResult bad = h->Import(kType, project + "-" + cluster);
  EXPECT_TRUE(
      bad.diags.Has("import format error: to import a cloudProviderSnapshotRestoreJob, "
                    "use the format {project_id}-{cluster_name}-{job_id}"))
      << bad.diags.text();
  // The last part has the right form, 24 hexadecimal digits, but names no job. It therefore passes
  // the format check and fails with the service's 404, unlike the identifiers in
  // ImportIdentifierPartsHaveTheirForm.
  StateResult missing = h->Import(kType, project + "-" + cluster + "-0123456789abcdef01234567");
  EXPECT_TRUE(missing.diags.Has("couldn't import cloudProviderSnapshotRestoreJob " + cluster +
                                " in project " + project + ", error: "))
      << missing.diags.text();
  EXPECT_TRUE(missing.diags.Has("404")) << missing.diags.text();
}

// Each part of an import identifier is checked for its form before anything is requested.
TEST_F(RestoreJobTest, ImportIdentifierPartsHaveTheirForm) {
  // SetUp's own requests are dropped, or the final check for no GET could count them.
  h->emulator().ClearJournal();
  const std::string format =
      "import format error: to import a cloudProviderSnapshotRestoreJob, use the format "
      "{project_id}-{cluster_name}-{job_id}";
  struct Case {
    std::string in;
    std::string error;
  };
  // In "P-orders-main" neither "P" nor "main" is 24 hexadecimal digits, and the expected error
  // names the project. The second case has a valid project, so the complaint moves on to job_id
  // "j1".
  const Case cases[] = {
      {"P-orders-main", format + "; project_id \"P\" is not 24 hexadecimal digits"},
      {project + "-" + cluster + "-j1", format + "; job_id \"j1\" is not 24 hexadecimal digits"},
  };
  for (const Case& c : cases) {
    StateResult r = h->Import(kType, c.in);
    EXPECT_TRUE(r.diags.Has(c.error)) << c.in << ": " << r.diags.text();
  }
  EXPECT_TRUE(h->Requests("GET", "*").empty());
}

// An import of a job whose values are zero (no address yet, not finished, neither cancelled
// nor expired) plans nothing for the configuration that started it.
TEST_F(RestoreJobTest, ImportOfZeroValuesPlansClean) {
  // A delay of ten hours keeps the job unfinished and without an address through the whole test.
  // It has to be set before the job is created.
  ko::emulator::Delays slow;
  slow.restore = std::chrono::hours(10);
  h->emulator().SetDelays(slow);
  // The job is started through the client because the resource's create waits for the address,
  // which this job does not get in time.
  korvaneombrix::CloudProviderSnapshotRestoreJob req;
  req.snapshot_id = snapshot;
  req.delivery_type = "download";
  auto made = client->cloud_provider_snapshot_restore_jobs->Create(base::Context::Background(),
                                                                   Path(), req);
  ASSERT_FALSE(made.err) << made.err.message();
  StateResult imported = h->Import(kType, project + "-" + cluster + "-" + made.value.id);
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  // An empty list, an empty text and false are recorded as values and not as null, so the plan
  // below has nothing left to fill in.
  EXPECT_EQ(Attr(imported.state, "delivery_url"), Value(ValueList{}));
  EXPECT_EQ(Attr(imported.state, "finished_at"), Value(""));
  EXPECT_EQ(Attr(imported.state, "cancelled"), Value(false));
  EXPECT_EQ(Attr(imported.state, "timeouts"), Value(ValueList{})) << "no block";
  PlanResult p = h->Plan(kType, imported.state, JobConfig({{"download", "true"}}), imported.priv);
  ASSERT_TRUE(p.diags.ok()) << p.diags.text();
  EXPECT_TRUE(p.requires_replace.empty());
  // This is stricter than the check for replacements: the planned state must equal the imported
  // one in every attribute, so not even an update in place is planned.
  EXPECT_EQ(p.planned, imported.state) << Show(p.planned);
}

// What the service changes shows at the next read; a written delivery map that names the job's
// delivery in other words stays as written, so no read plans a replacement.
TEST_F(RestoreJobTest, ReadsWhatTheServiceChanged) {
  // The automated = "false" is redundant on purpose. An import of the same job would give only
  // download = "true", so the two spellings can be told apart after the read.
  const Value config = JobConfig({{"download", "true"}, {"automated", "false"}});
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  ASSERT_TRUE(h->emulator().ForceState({{"kind", "restoreJob"},
                                        {"projectId", project},
                                        {"clusterName", cluster},
                                        {"id", JobIdOf(created.state)},
                                        {"set", {{"expired", true}}}}));
  StateResult refreshed = h->Read(kType, created.state, created.priv);
  ASSERT_TRUE(refreshed.diags.ok()) << refreshed.diags.text();
  // A computed value follows the service at the next read, whereas the written map checked next
  // has to stay as it was.
  EXPECT_EQ(Attr(refreshed.state, "expired"), Value(true));
  EXPECT_EQ(Attr(refreshed.state, "delivery_type"),
            Value(ValueMap{{"download", "true"}, {"automated", "false"}}));
  PlanResult p = h->Plan(kType, refreshed.state, config, refreshed.priv);
  ASSERT_TRUE(p.diags.ok()) << p.diags.text();
  // Had the read shortened the map to download = "true", it would differ from the configuration,
  // and a changed delivery_type means a new job.
  EXPECT_TRUE(p.requires_replace.empty());
}

TEST_F(RestoreJobTest, DeliveryErrorsPointAtTheMap) {
  // Both missing targets are reported, and each error points at the attribute as a whole and not
  // at a key inside it, so the same path appears twice. The second configuration breaks one rule
  // and gives one path.
  EXPECT_EQ(ErrorPaths(kType, JobConfig({{"automated", "true"}})),
            (std::vector<std::string>{"delivery_type", "delivery_type"}));
  EXPECT_EQ(ErrorPaths(kType, JobConfig({{"automated", "true"}, {"download", "true"}})),
            std::vector<std::string>{"delivery_type"});
}

TEST_F(RestoreJobTest, DataSources) {
  const char* one = "korvaneombrix_cloud_provider_snapshot_restore_job";
  const char* all = "korvaneombrix_cloud_provider_snapshot_restore_jobs";
  Value list_config = h->Config(all, {{"project_id", project}, {"cluster_name", cluster}}, true);
  // This read has to come before the create below. It shows that a cluster without jobs gives an
  // empty list and a count of 0, not null and not an error.
  StateResult none = h->ReadData(all, list_config);
  ASSERT_TRUE(none.diags.ok()) << none.diags.text();
  EXPECT_EQ(Attr(none.state, "results"), Value(ValueList{}));
  EXPECT_EQ(Attr(none.state, "total_count"), Value(0));

  StateResult created = h->Create(kType, JobConfig({{"download", "true"}}));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  const std::string id = JobIdOf(created.state);

  StateResult listed = h->ReadData(all, list_config);
  ASSERT_TRUE(listed.diags.ok()) << listed.diags.text();
  const ValueList& results = Attr(listed.state, "results").as_list();
  ASSERT_EQ(results.size(), 1u);
  // In the data sources "id" is the bare job identifier, while the resource's "id" has to be
  // decoded by JobIdOf first.
  EXPECT_EQ(Attr(results[0], "id").as_string(), id);
  EXPECT_EQ(Attr(results[0], "delivery_type").as_string(), "download");
  EXPECT_EQ(Attr(results[0], "snapshot_id").as_string(), snapshot);
  // The targets of a download are shown as empty texts, not left null.
  EXPECT_EQ(Attr(results[0], "target_cluster_name").as_string(), "");
  EXPECT_EQ(Attr(listed.state, "total_count"), Value(1));
  // rfind with position 0 can match only at the start of the text, so a result of 0 means that the
  // identifier begins with this prefix.
  EXPECT_EQ(Attr(listed.state, "id").as_string().rfind("ostrell-", 0), 0u);

  // The final `true` asks for the data source's configuration. It matters here because `one` is
  // also the resource's type name, and only the data source takes job_id.
  StateResult single = h->ReadData(
      one,
      h->Config(one, {{"project_id", project}, {"cluster_name", cluster}, {"job_id", id}}, true));
  ASSERT_TRUE(single.diags.ok()) << single.diags.text();
  EXPECT_EQ(Attr(single.state, "id").as_string(), id);
  EXPECT_EQ(Attr(single.state, "delivery_type").as_string(), "download");
  EXPECT_EQ(Attr(single.state, "delivery_url").as_list().size(), 1u);
  EXPECT_EQ(Attr(single.state, "expired"), Value(false));

  // An import refuses "j1" for its form, but the data source reports it as a failed read.
  StateResult ghost = h->ReadData(
      one,
      h->Config(one, {{"project_id", project}, {"cluster_name", cluster}, {"job_id", "j1"}}, true));
  EXPECT_TRUE(ghost.diags.Has("error getting cloudProviderSnapshotRestoreJob Information: "))
      << ghost.diags.text();
}

}  // namespace
}  // namespace kotest
