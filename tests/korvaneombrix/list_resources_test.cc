// The list resources through the protocol against the emulator: their schemas and rules, paging
// with and without the objects, the host's limit, failures of the service and Stop.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/database_users.h"
#include "client/korvaneombrix/project_ip_whitelist.h"
#include "tests/korvaneombrix/backup/snapshot_fixture.h"

namespace kotest {
namespace {

// The type that the paging, limit, failure and Stop tests list: its pages and the reads of its
// objects are separate requests, so they can be counted and made to fail independently.
const char* kUser = "korvaneombrix_database_user";
// A project identifier the service does not hold.
const char* kOtherProject = "0123456789abcdef01234567";

// Tests arrange the service through the emulator's control calls and the API client, list through
// the provider, then compare the events with the requests the emulator recorded. Helpers that use
// ASSERT_ return only from themselves on failure, so tests wrap them in ASSERT_NO_FATAL_FAILURE to
// stop as well.
class ListTest : public BackupTest {
 protected:
  // Answers of list calls whose query names no page size hold `size` items.
  void PageSize(int size) {
    ASSERT_EQ(h->emulator().Control("PUT", "paging", {{"pageSize", size}}).status, 200);
  }
  // Database users named `prefix`1 .. `prefix`n, made through the API.
  void AddUsers(int n, const std::string& prefix = "u") {
    // Users are made one at a time in ascending number, which is the order the tests later expect
    // the listing to keep.
    for (int i = 1; i <= n; ++i) {
      korvaneombrix::DatabaseUser u;
      u.username = prefix + std::to_string(i);
      u.database_name = "admin";
      u.password = "pw";
      auto made = client->database_users->Create(base::Context::Background(), project, u);
      ASSERT_FALSE(made.err) << made.err.message();
    }
  }
  void Fault(nlohmann::json fault) {
    std::string err;
    ASSERT_TRUE(h->emulator().AddFault(fault, &err)) << err;
  }
  // A 500 answer for the next request of `path`, after `skip` served normally.
  void FailOnce(const std::string& path, int skip = 0) {
    // The delay fault names no delay and serves as a counter: it uses up `skip` matching requests,
    // which still get their normal answers. It must be added before the 500 fault, or the first
    // request would fail instead. With skip 1, request one is served and request two fails.
    if (skip > 0) Fault({{"method", "GET"}, {"path", path}, {"count", skip}, {"action", "delay"}});
    Fault({{"method", "GET"},
           {"path", path},
           {"status", 500},
           {"json", {{"error", 500}, {"reason", "Internal Server Error"}, {"detail", "lost"}}}});
  }
  size_t Count(const std::string& path) { return h->Requests("GET", path).size(); }
  // Joins the display names with spaces, in event order. An event with an empty name still adds
  // its separator after earlier names, so a trailing error event without a name turns "u1 u2" into
  // "u1 u2 ".
  std::string Names(const ListResult& l) {
    std::string out;
    for (const ListedEvent& ev : l.events) out += (out.empty() ? "" : " ") + ev.display_name;
    return out;
  }
  ValueMap InProject() const { return {{"project_id", Value(project)}}; }
};

TEST_F(ListTest, SchemasOfEveryListedType) {
  const std::map<std::string, std::set<std::string>> expected = {
      {"korvaneombrix_project", {}},
      {"korvaneombrix_project_ip_whitelist", {"project_id"}},
      {"korvaneombrix_database_user", {"project_id"}},
      {"korvaneombrix_cluster", {"project_id"}},
      {"korvaneombrix_network_container", {"project_id", "provider_name"}},
      {"korvaneombrix_network_peering", {"project_id"}},
      {"korvaneombrix_cloud_provider_snapshot", {"project_id", "cluster_name"}},
      {"korvaneombrix_cloud_provider_snapshot_restore_job", {"project_id", "cluster_name"}},
  };
  const auto& schemas = h->schema().list_resource_schemas();
  // The size check catches a listed type that has no row here; the loop below catches a row whose
  // type is not served.
  EXPECT_EQ(schemas.size(), expected.size());
  for (const auto& [type, attrs] : expected) {
    SCOPED_TRACE(type);
    // Fatal, because at() below needs the key to be present.
    ASSERT_EQ(schemas.count(type), 1u);
    std::set<std::string> names;
    for (const auto& a : schemas.at(type).block().attributes()) {
      names.insert(a.name());
      EXPECT_FALSE(a.description().empty()) << a.name();
      EXPECT_FALSE(a.computed()) << a.name();
      // Of the arguments in the table, provider_name is the optional one: it narrows a listing of
      // containers, while the others say where to list.
      EXPECT_EQ(a.required(), a.name() != "provider_name") << a.name();
    }
    EXPECT_EQ(names, attrs);
  }
  // The server must announce that it can generate configurations, beside serving the list schemas.
  EXPECT_TRUE(h->schema().server_capabilities().generate_resource_config());
}

TEST_F(ListTest, ConfigurationRulesNameTheAttribute) {
  struct Case {
    const char* type;
    ValueMap config;
    std::string error;  // "" when valid
  };
  // The rows pair accepted values with rejected ones. Lower-case "gcp" is valid because providers
  // are matched without regard to case, while "IBM" is reported in the spelling the user wrote.
  const std::vector<Case> cases = {
      {kUser, InProject(), ""},
      {kUser, {{"project_id", ""}}, "project_id must not be empty"},
      {"korvaneombrix_cluster",
       {{"project_id", "my-project"}},
       "expected project_id to be the project's identifier, 24 hexadecimal digits, got "
       "\"my-project\""},
      {"korvaneombrix_network_container", {{"project_id", project}, {"provider_name", "gcp"}}, ""},
      {"korvaneombrix_network_container",
       {{"project_id", project}, {"provider_name", "IBM"}},
       "expected provider_name to be one of [AWS GCP AZURE], got IBM"},
      {"korvaneombrix_cloud_provider_snapshot",
       {{"project_id", project}, {"cluster_name", ""}},
       "cluster_name must not be empty"},
      {"korvaneombrix_project", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + Show(Value(c.config)));
    Diags d = h->ValidateList(c.type, c.config);
    if (c.error.empty()) {
      EXPECT_TRUE(d.ok()) << d.text();
    } else {
      // Comparing the whole vector demands exactly one error. An empty project_id, for example,
      // must report that it is empty and not also that it lacks 24 hexadecimal digits.
      EXPECT_EQ(d.errors, std::vector<std::string>{c.error});
    }
  }
}

TEST_F(ListTest, PagesWithAndWithoutTheObjects) {
  // Seven users in pages of three arrive as 3 + 3 + 1, hence the three list requests counted
  // below. The page size has to be set before listing, and it stays in force for both passes.
  ASSERT_NO_FATAL_FAILURE(PageSize(3));
  ASSERT_NO_FATAL_FAILURE(AddUsers(7));
  for (bool include : {false, true}) {
    SCOPED_TRACE(include ? "with the objects" : "identities only");
    // Both passes share one emulator, so the journal is emptied before each listing; otherwise the
    // second pass would also count the requests of the first.
    h->emulator().ClearJournal();
    ListResult l = h->List(kUser, InProject(), include);
    ASSERT_TRUE(l.diags.ok()) << l.diags.text();
    // The service's order, whatever order the reads end in.
    EXPECT_EQ(Names(l), "u1 u2 u3 u4 u5 u6 u7");
    for (const ListedEvent& ev : l.events) {
      // The identity is compared whole: project and username, with no database name. It must be
      // the same whether or not the objects are asked for.
      EXPECT_EQ(ev.identity,
                Value(ValueMap{{"project_id", project}, {"username", ev.display_name}}));
      // Without the objects the event carries a null object rather than a partly filled one.
      EXPECT_EQ(ev.object.is_null(), !include);
      if (include) {
        EXPECT_EQ(Attr(ev.object, "username"), Value(ev.display_name));
        EXPECT_EQ(Attr(ev.object, "database_name"), Value("admin"));
        EXPECT_TRUE(Attr(ev.object, "password").is_null()) << "never read back";
      }
    }
    // The pattern for pages does not take in the deeper paths of single users: it still counts 3
    // when seven reads have been made. Listing identities alone must cost no read at all.
    EXPECT_EQ(Count("groups/*/databaseUsers"), 3u);
    EXPECT_EQ(Count("groups/*/databaseUsers/admin/*"), include ? 7u : 0u);
  }
}

TEST_F(ListTest, TheLimitEndsPagingAndReadsEarly) {
  ASSERT_NO_FATAL_FAILURE(PageSize(2));
  ASSERT_NO_FATAL_FAILURE(AddUsers(7));
  for (bool include : {false, true}) {
    SCOPED_TRACE(include ? "with the objects" : "identities only");
    h->emulator().ClearJournal();
    // The limit of 3 falls inside a page: page one brings u1 and u2, page two brings u3 and u4,
    // and u4 is dropped.
    ListResult l = h->List(kUser, InProject(), include, 3);
    ASSERT_TRUE(l.diags.ok()) << l.diags.text();
    EXPECT_EQ(Names(l), "u1 u2 u3");
    // The second page holds the third user: the third page is never asked for, and no user
    // past the limit is read.
    EXPECT_EQ(Count("groups/*/databaseUsers"), 2u);
    EXPECT_EQ(Count("groups/*/databaseUsers/admin/*"), include ? 3u : 0u);
  }
}

TEST_F(ListTest, AServiceErrorMidwayEndsWithAnErrorEvent) {
  ASSERT_NO_FATAL_FAILURE(PageSize(2));
  ASSERT_NO_FATAL_FAILURE(AddUsers(5));
  const std::string prefix = "error listing database users of project " + project + ": ";
  struct Case {
    const char* what;
    std::string path;  // the failing request
    int skip;          // requests of the path served before it
    bool include;
    std::string listed;
    std::string error;  // what the error adds to the prefix
  };
  // Both rows end after u1 and u2, by different routes. In the first, page one is served and the
  // request for page two fails. In the second, both pages needed arrive, but the read of u3 fails,
  // so u4 on the same page is not listed either.
  const std::vector<Case> cases = {
      {"a page", "groups/*/databaseUsers", 1, false, "u1 u2", "GET "},
      {"a read", "groups/*/databaseUsers/admin/u3", 0, true, "u1 u2",
       "error getting database user information: GET "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(FailOnce(c.path, c.skip));
    ListResult l = h->List(kUser, InProject(), c.include);
    // Two users and the error event. The check is fatal because the lines below index into the
    // events.
    ASSERT_EQ(l.events.size(), 3u) << Names(l);
    EXPECT_EQ(l.events[0].display_name, "u1");
    EXPECT_EQ(l.events[1].display_name, "u2");
    const ListedEvent& last = l.events.back();
    // The error event stands for no object, so it has no identity.
    EXPECT_TRUE(last.identity.is_null());
    ASSERT_EQ(last.diags.errors.size(), 1u);
    // rfind with position 0 tests for a prefix. What follows the prefix tells a failed page, where
    // the request comes directly, from a failed read, which first says what was being read.
    EXPECT_EQ(last.diags.errors[0].rfind(prefix + c.error, 0), 0u) << last.diags.errors[0];
    // The status and the detail of the service's answer must both reach the user.
    EXPECT_NE(last.diags.errors[0].find("500"), std::string::npos) << last.diags.errors[0];
    EXPECT_NE(last.diags.errors[0].find("lost"), std::string::npos) << last.diags.errors[0];
    // Faults outlive the listing, so they are cleared before the next row sets up its own.
    h->emulator().Control("DELETE", "faults");
  }
}

TEST_F(ListTest, AnUnknownProjectOrClusterIsAnError) {
  struct Case {
    const char* type;
    ValueMap config;
    std::string error;
  };
  const std::string other = kOtherProject;
  // Each row names a project or cluster that does not exist, and the error has to repeat the scope
  // that was asked for. The last row uses a cluster name that exists, but under the other project,
  // so the name alone must not be enough.
  const std::vector<Case> cases = {
      {kUser, {{"project_id", other}}, "error listing database users of project " + other},
      {"korvaneombrix_cluster",
       {{"project_id", other}},
       "error listing clusters of project " + other},
      {"korvaneombrix_network_container",
       {{"project_id", other}},
       "error listing network containers of project " + other},
      {"korvaneombrix_network_peering",
       {{"project_id", other}},
       "error listing network peering connections of project " + other},
      {"korvaneombrix_project_ip_whitelist",
       {{"project_id", other}},
       "error listing the IP whitelist of project " + other},
      {"korvaneombrix_cloud_provider_snapshot",
       {{"project_id", project}, {"cluster_name", "nope"}},
       "error listing snapshots of cluster nope of project " + project},
      {"korvaneombrix_cloud_provider_snapshot_restore_job",
       {{"project_id", other}, {"cluster_name", cluster}},
       "error listing restore jobs of cluster " + cluster + " of project " + other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ListResult l = h->List(c.type, c.config, false);
    // The failure arrives as a single event, not as an empty listing that would look like a
    // project without objects.
    ASSERT_EQ(l.events.size(), 1u);
    ASSERT_EQ(l.events[0].diags.errors.size(), 1u);
    const std::string& got = l.events[0].diags.errors[0];
    EXPECT_EQ(got.rfind(c.error + ": ", 0), 0u) << got;
    EXPECT_NE(got.find("404"), std::string::npos) << got;
  }
}

TEST_F(ListTest, AnObjectGoneBeforeItsReadIsLeftOut) {
  ASSERT_NO_FATAL_FAILURE(AddUsers(3));
  // The user is still on the page, but its read answers 404, as when it is deleted between the two
  // requests. Unlike the 500 in the test of service errors, this must not end the listing.
  ASSERT_NO_FATAL_FAILURE(Fault(
      {{"method", "GET"},
       {"path", "groups/*/databaseUsers/admin/u2"},
       {"status", 404},
       {"json", {{"error", 404}, {"reason", "Not Found"}, {"errorCode", "USER_NOT_FOUND"}}}}));
  ListResult l = h->List(kUser, InProject(), true);
  EXPECT_TRUE(l.diags.ok()) << l.diags.text();
  // u3 shows that the listing went on. An additional error event would show here too, at least as
  // a trailing space.
  EXPECT_EQ(Names(l), "u1 u3");
}

TEST_F(ListTest, TheWhitelistIsOneObjectOfEveryPage) {
  // Five entries in pages of two need three pages, and all of them have to end up in one object.
  ASSERT_NO_FATAL_FAILURE(PageSize(2));
  std::vector<korvaneombrix::ProjectIPWhitelist> entries(5);
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i].ip_address = "192.0.2." + std::to_string(i + 1);
  ASSERT_FALSE(
      client->project_ip_whitelist->Create(base::Context::Background(), project, entries).err);
  const char* type = "korvaneombrix_project_ip_whitelist";
  ListResult l = h->List(type, InProject(), true);
  ASSERT_TRUE(l.diags.ok()) << l.diags.text();
  ASSERT_EQ(l.events.size(), 1u);
  EXPECT_EQ(l.events[0].display_name, project);
  EXPECT_EQ(l.events[0].identity, Value(ValueMap{{"project_id", project}}));
  // A count of 5 shows that the pages were joined; stopping after the first would give 2.
  EXPECT_EQ(Attr(l.events[0].object, "whitelist").as_list().size(), 5u) << Show(l.events[0].object);

  // A project without entries lists nothing, and no error.
  Diags made;
  const std::string empty = h->CreateProject("empty", &made);
  ASSERT_TRUE(made.ok()) << made.text();
  // An existing project with no entries differs from an unknown one, which is answered with an
  // error event.
  ListResult none = h->List(type, {{"project_id", empty}}, true);
  EXPECT_TRUE(none.diags.ok()) << none.diags.text();
  EXPECT_TRUE(none.events.empty());
}

TEST_F(ListTest, ContainersOfOneProvider) {
  for (const auto& [provider, region] : std::vector<std::pair<std::string, std::string>>{
           {"AWS", "US_EAST_1"}, {"GCP", ""}, {"AZURE", "US_EAST_2"}}) {
    korvaneombrix::Container k;
    k.provider_name = provider;
    k.ombrix_cidr_block = "192.168.0.0/21";
    // The region goes into a different field for each provider: region_name for AWS, region for
    // AZURE, and none for GCP.
    if (provider == "AWS") k.region_name = region;
    if (provider == "AZURE") k.region = region;
    auto made = client->containers->Create(base::Context::Background(), project, k);
    ASSERT_FALSE(made.err) << made.err.message();
  }
  const char* type = "korvaneombrix_network_container";
  // Without provider_name the listing covers all providers, so the three containers just made are
  // found.
  EXPECT_EQ(h->List(type, InProject(), false).events.size(), 3u);
  // Matched without regard to case.
  ListResult gcp = h->List(type, {{"project_id", project}, {"provider_name", "gcp"}}, true);
  ASSERT_TRUE(gcp.diags.ok()) << gcp.diags.text();
  ASSERT_EQ(gcp.events.size(), 1u);
  EXPECT_EQ(Attr(gcp.events[0].object, "provider_name"), Value("GCP"));
  // Containers have no name of their own, so the display name is the service's identifier.
  EXPECT_EQ(gcp.events[0].display_name, Attr(gcp.events[0].object, "container_id").as_string());
}

// Stop ends a listing while a read waits for the service: the objects before it are listed,
// then an error event says it was interrupted.
TEST_F(ListTest, StopEndsAListing) {
  ASSERT_NO_FATAL_FAILURE(AddUsers(6));
  // Only the read of u3 is held, for 60 seconds, which is far longer than the polling below can
  // take.
  ASSERT_NO_FATAL_FAILURE(Fault({{"method", "GET"},
                                 {"path", "groups/*/databaseUsers/admin/u3"},
                                 {"action", "delay"},
                                 {"delayMs", 60000}}));
  h->emulator().ClearJournal();
  ListResult l;
  // List blocks until the listing ends, so it runs on its own thread while this one sends Stop.
  // `l` belongs to that thread until join returns.
  std::thread lister([&] { l = h->List(kUser, InProject(), true); });
  // The other reads end at once; the one of u3 waits.
  for (int i = 0; i < 1000 && Count("groups/*/databaseUsers/admin/*") < 5; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Six users less the waiting u3 gives 5, polled for up to about 10 seconds. This is not a fatal
  // check: returning here would destroy a thread that can still be joined, which terminates the
  // process.
  EXPECT_EQ(Count("groups/*/databaseUsers/admin/*"), 5u);
  grpc::ClientContext ctx;
  tfplugin5::Stop::Request req;
  tfplugin5::Stop::Response resp;
  EXPECT_TRUE(h->stub().Stop(&ctx, req, &resp).ok());
  lister.join();
  // u4 to u6 had been read by then but come after u3 in the service's order, so they are not
  // listed: u1, u2 and the error make three events.
  ASSERT_EQ(l.events.size(), 3u) << Names(l);
  EXPECT_EQ(l.events[0].display_name, "u1");
  EXPECT_EQ(l.events[1].display_name, "u2");
  ASSERT_EQ(l.events[2].diags.errors.size(), 1u);
  const std::string& got = l.events[2].diags.errors[0];
  EXPECT_EQ(got.rfind("error listing database users of project " + project + ": ", 0), 0u) << got;
  EXPECT_NE(got.find("interrupted"), std::string::npos) << got;
}

}  // namespace
}  // namespace kotest
