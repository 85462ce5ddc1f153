/*
 * Checks the project and project whitelist calls of the client against a recording transport, with
 * no server involved. The first two tests run tables of calls, one comparing request lines and the
 * other expecting argument errors with nothing sent. The rest make single calls, comparing request
 * bodies as text or scripting an answer and looking at the decoded value, the links and the error.
 * Scripted answers persist until replaced, while recorded requests must be cleared before the next
 * body is read.
 */
#include "client/korvaneombrix/projects.h"
#include "client/korvaneombrix/project_ip_whitelist.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix::testing {
namespace {

using ProjectsTest = FamilyTest;
using Entries = std::vector<ProjectIPWhitelist>;

// Values with spaces, slashes or dots must stay within one path segment: "a b/c" becomes
// a%20b%2Fc. Left unescaped, the slash would address a different resource.
TEST_F(ProjectsTest, PathsEscapeEveryValueAsOneSegment) {
  static const Project kProject{};
  static const Team kTeam{};
  static const Entries kEntries{};
  // The second member is zero and is left out of the query, so the line ends in ?pageNum=2. A
  // lambda below captures this by reference, which works because ExpectLines() runs the calls
  // before it returns.
  ListOptions page2{2, 0};
  ExpectLines({
      {"all", [](Client& c) { return Of(c.projects->GetAllProjects(Bg())); }, "GET groups"},
      {"one", [](Client& c) { return Of(c.projects->GetOneProject(Bg(), "a b/c")); },
       "GET groups/a%20b%2Fc"},
      {"by name", [](Client& c) { return Of(c.projects->GetOneProjectByName(Bg(), "my proj")); },
       "GET groups/byName/my%20proj"},
      {"create", [](Client& c) { return Of(c.projects->Create(Bg(), kProject)); }, "POST groups"},
      {"delete", [](Client& c) { return Of(c.projects->Delete(Bg(), "p1")); }, "DELETE groups/p1"},
      {"teams", [](Client& c) { return Of(c.projects->GetProjectTeamsAssigned(Bg(), "p1")); },
       "GET groups/p1/teams"},
      {"add teams", [](Client& c) { return Of(c.projects->AddTeamsToProject(Bg(), "p1", kTeam)); },
       "POST groups/p1/teams"},
      {"wl list", [](Client& c) { return Of(c.project_ip_whitelist->List(Bg(), "p1", nullptr)); },
       "GET groups/p1/whitelist"},
      {"wl list page",
       [&page2](Client& c) { return Of(c.project_ip_whitelist->List(Bg(), "p1", &page2)); },
       "GET groups/p1/whitelist?pageNum=2"},
      {"wl get cidr",
       [](Client& c) { return Of(c.project_ip_whitelist->Get(Bg(), "p1", "10.1.0.0/16")); },
       "GET groups/p1/whitelist/10.1.0.0%2F16"},
      {"wl get ipv6",
       [](Client& c) { return Of(c.project_ip_whitelist->Get(Bg(), "p1", "2001:db8::1")); },
       "GET groups/p1/whitelist/2001:db8::1"},
      {"wl create",
       [](Client& c) { return Of(c.project_ip_whitelist->Create(Bg(), "p 1", kEntries)); },
       "POST groups/p%201/whitelist"},
      {"wl update",
       [](Client& c) {
         // The update is a POST to the entry's own path; without the entry in the path, the same
         // method is the create.
         return Of(c.project_ip_whitelist->Update(Bg(), "p1", "10.0.0.0/8", kEntries));
       },
       "POST groups/p1/whitelist/10.0.0.0%2F8"},
      {"wl delete",
       [](Client& c) { return Of(c.project_ip_whitelist->Delete(Bg(), "p1", "10.1.0.0/16")); },
       "DELETE groups/p1/whitelist/10.1.0.0%2F16"},
      // Dot segments stay inside their segment instead of climbing to the project.
      {"wl delete dot-dot",
       [](Client& c) { return Of(c.project_ip_whitelist->Delete(Bg(), "p1", "..")); },
       "DELETE groups/p1/whitelist/%2E%2E"},
      {"one dot", [](Client& c) { return Of(c.projects->GetOneProject(Bg(), ".")); },
       "GET groups/%2E"},
  });
}

// Messages are compared in full, including capitals: the whitelist read reports whiteListEntry and
// the delete reports whitelistEntry.
TEST_F(ProjectsTest, ArgumentChecksMakeNoRequest) {
  ExpectArgErrors({
      {"one", [](Client& c) { return Of(c.projects->GetOneProject(Bg(), "")); }, "projectID",
       "must be set"},
      {"by name", [](Client& c) { return Of(c.projects->GetOneProjectByName(Bg(), "")); },
       "projectName", "must be set"},
      {"delete", [](Client& c) { return Of(c.projects->Delete(Bg(), "")); }, "projectID",
       "must be set"},
      {"teams", [](Client& c) { return Of(c.projects->GetProjectTeamsAssigned(Bg(), "")); },
       "projectID", "must be set"},
      {"wl get", [](Client& c) { return Of(c.project_ip_whitelist->Get(Bg(), "p1", "")); },
       "whiteListEntry", "must be set"},
      {"wl delete", [](Client& c) { return Of(c.project_ip_whitelist->Delete(Bg(), "p1", "")); },
       "whitelistEntry", "must be set"},
  });
}

TEST_F(ProjectsTest, BodiesFollowDeclarationOrderAndOmission) {
  Project p;
  p.name = "n";
  p.org_id = "o";
  ASSERT_FALSE(client_->projects->Create(ctx(), p).err);
  // The name is set first but written second, so the order comes from the record's declaration and
  // not from the assignments. Unset members are left out.
  EXPECT_EQ(Sent().body, "{\"orgId\":\"o\",\"name\":\"n\"}\n");

  transport_->requests.clear();
  Team empty;
  ASSERT_FALSE(client_->projects->AddTeamsToProject(ctx(), "p1", empty).err);
  // A team differs from a project here: its empty members are written, and the empty role list
  // appears as [] and not as null.
  EXPECT_EQ(Sent().body, "{\"teamId\":\"\",\"roles\":[]}\n");

  transport_->requests.clear();
  Entries none;
  ASSERT_FALSE(client_->project_ip_whitelist->Create(ctx(), "p1", none).err);
  // An empty list still sends a body, an empty JSON array.
  EXPECT_EQ(Sent().body, "[]\n");

  transport_->requests.clear();
  Entries two(2);
  two[0].cidr_block = "10.1.0.0/16";
  two[1].ip_address = "1.2.3.4";
  two[1].comment = "<ci>";
  ASSERT_FALSE(client_->project_ip_whitelist->Create(ctx(), "p1", two).err);
  EXPECT_EQ(Sent().body,
            "[{\"cidrBlock\":\"10.1.0.0/16\"},"
            "{\"comment\":\"\\u003cci\\u003e\",\"ipAddress\":\"1.2.3.4\"}]\n");
}

TEST_F(ProjectsTest, ListAnswersCopyLinksOnlyWhenPresent) {
  // The member "extra" is not part of the record and must be ignored without an error.
  Answer(200,
         R"({"links":[{"rel":"self","href":"https://x/groups?pageNum=1"}],
             "results":[{"id":"p1","name":"one","clusterCount":2,"extra":true}],"totalCount":1})");
  Ret<Projects> all = client_->projects->GetAllProjects(ctx());
  ASSERT_FALSE(all.err) << all.err.message();
  ASSERT_EQ(all.value.results.size(), 1u);
  EXPECT_EQ(all.value.results[0].cluster_count, 2);
  EXPECT_EQ(all.value.total_count, 1);
  ASSERT_EQ(all.resp->links.size(), 1u);
  EXPECT_EQ(all.resp->links[0].rel, "self");

  Answer(200, R"({"results":[{"ipAddress":"1.2.3.4","groupId":"p1"}],"totalCount":1})");
  auto list = client_->project_ip_whitelist->List(ctx(), "p1", nullptr);
  ASSERT_FALSE(list.err) << list.err.message();
  ASSERT_EQ(list.value.size(), 1u);
  EXPECT_EQ(list.value[0].ip_address, "1.2.3.4");
  ASSERT_NE(list.resp, nullptr);
  // Without links in the answer, the response's list stays empty.
  EXPECT_TRUE(list.resp->links.empty());

  Entries one(1);
  one[0].ip_address = "1.2.3.4";
  // A 201 counts as success like a 200, and a missing totalCount is accepted.
  Answer(201, R"({"links":[{"rel":"self"}],"results":[{"ipAddress":"1.2.3.4"}]})");
  auto created = client_->project_ip_whitelist->Create(ctx(), "p1", one);
  ASSERT_FALSE(created.err) << created.err.message();
  EXPECT_EQ(created.value.size(), 1u);
  EXPECT_EQ(created.resp->links.size(), 1u);
}

// An error status must give both an error and the response, since IsNotFound() is handed the two
// together.
TEST_F(ProjectsTest, ServiceErrorsKeepTheResponse) {
  Answer(404, R"({"error":404,"reason":"Not Found","detail":"no group"})");
  RespErr del = client_->projects->Delete(ctx(), "gone");
  ASSERT_TRUE(del.err);
  ASSERT_NE(del.resp, nullptr);
  EXPECT_EQ(del.resp->StatusCode(), 404);
  EXPECT_TRUE(IsNotFound(del.resp, del.err));

  // The 404 set above is still in force. The returned project keeps its defaults, so its
  // identifier is empty.
  Ret<Project> get = client_->projects->GetOneProject(ctx(), "gone");
  EXPECT_TRUE(IsNotFound(get.resp, get.err));
  EXPECT_TRUE(get.value.id.empty());

  // A 2xx answer that does not decode comes without a Response.
  Answer(200, R"({"id":7})");
  Ret<Project> bad = client_->projects->GetOneProject(ctx(), "p1");
  EXPECT_TRUE(bad.err);
  EXPECT_EQ(bad.resp, nullptr);
}

}  // namespace
}  // namespace korvaneombrix::testing
