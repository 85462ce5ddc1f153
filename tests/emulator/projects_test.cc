// Projects, paging and the whitelist with escaped path values.
#include "tests/emulator/fixture.h"

namespace ko::emulator::testing {
namespace {

using ProjectsTest = EmulatorTest;

// These tests drive the project and whitelist endpoints over HTTP, each against a new emulator, so
// names and counts start from nothing. Each creates its project through CreateProject, then checks
// both the accepted calls and the refused ones: 409 for a taken name, 400 for malformed input, 404
// for what is gone or was never there. Order matters within a test, as later calls rely on what
// earlier ones created or deleted.
TEST_F(ProjectsTest, CreateFindByNameRefuseDuplicateDelete) {
  std::string id = CreateProject("alpha");
  ASSERT_FALSE(id.empty());
  nlohmann::json by_name = Api("GET", "groups/byName/alpha").Json();
  EXPECT_EQ(by_name.value("id", ""), id);
  EXPECT_EQ(by_name.value("orgId", ""), "o1");
  EXPECT_FALSE(by_name.value("created", "").empty());
  // The first project still holds the name at this point; the call after it sends JSON cut off in
  // the middle.
  EXPECT_EQ(Api("POST", "groups", R"({"name":"alpha","orgId":"o1"})").status, 409);
  EXPECT_EQ(Api("POST", "groups", R"({"name":)").status, 400);
  EXPECT_EQ(Api("DELETE", "groups/" + id).status, 204);
  HttpAnswer gone = Api("GET", "groups/" + id);
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.Json().value("error", 0), 404);
  EXPECT_EQ(gone.Json().value("reason", ""), "Not Found");
}

TEST_F(ProjectsTest, ListPagesCarryNextLinkUntilTheLastPage) {
  for (const char* n : {"p1", "p2", "p3"}) CreateProject(n);
  nlohmann::json page1 = Api("GET", "groups?itemsPerPage=2").Json();
  // Counts all projects, not those on the page: 3 projects at 2 per page give pages of 2 and 1.
  EXPECT_EQ(page1["totalCount"], 3);
  EXPECT_EQ(page1["results"].size(), 2u);
  auto has_next = [](const nlohmann::json& page) {
    for (const auto& l : page["links"]) {
      if (l["rel"] == "next") return true;
    }
    return false;
  };
  EXPECT_TRUE(has_next(page1));
  nlohmann::json page2 = Api("GET", "groups?itemsPerPage=2&pageNum=2").Json();
  EXPECT_EQ(page2["results"].size(), 1u);
  // Holds only if the list keeps creation order, with p1 and p2 filling the first page.
  EXPECT_EQ(page2["results"][0]["name"], "p3");
  EXPECT_FALSE(has_next(page2));
  EXPECT_EQ(Api("GET", "groups?pageNum=zero").status, 400);
}

TEST_F(ProjectsTest, WhitelistEntryAddressedByEscapedCidr) {
  std::string p = CreateProject("wl");
  HttpAnswer created =
      Api("POST", "groups/" + p + "/whitelist",
          R"([{"cidrBlock":"10.1.0.0/16","comment":"office"},{"ipAddress":"2001:db8::1"}])");
  ASSERT_EQ(created.status, 201) << created.body;
  EXPECT_EQ(created.Json()["totalCount"], 2);

  HttpAnswer one = Api("GET", "groups/" + p + "/whitelist/10.1.0.0%2F16");
  ASSERT_EQ(one.status, 200) << one.body;
  EXPECT_EQ(one.Json()["cidrBlock"], "10.1.0.0/16");
  EXPECT_EQ(one.Json()["comment"], "office");
  // The unescaped slash makes two segments, which name no entry.
  EXPECT_EQ(Api("GET", "groups/" + p + "/whitelist/10.1.0.0/16").status, 404);
  EXPECT_EQ(Api("GET", "groups/" + p + "/whitelist/2001:db8::1").status, 200);

  EXPECT_EQ(Api("DELETE", "groups/" + p + "/whitelist/10.1.0.0%2F16").status, 204);
  EXPECT_EQ(Api("GET", "groups/" + p + "/whitelist/10.1.0.0%2F16").status, 404);
  // The body must be an array even for one entry; the next call has the array but a prefix length
  // above IPv4's 32.
  EXPECT_EQ(Api("POST", "groups/" + p + "/whitelist", R"({"cidrBlock":"10.0.0.0/8"})").status, 400);
  EXPECT_EQ(Api("POST", "groups/" + p + "/whitelist", R"([{"cidrBlock":"10.0.0.0/99"}])").status,
            400);
}

// A POST that answers with the new list must not report a refused paging query as 201.
TEST_F(ProjectsTest, PostAnsweringWithAListRefusesBadPaging) {
  std::string p = CreateProject("paging");
  const struct {
    std::string path, body;
  } cases[] = {
      {"groups/" + p + "/teams", R"({"teamId":"t1","roles":[{"rolesNames":"GROUP_OWNER"}]})"},
      {"groups/" + p + "/whitelist", R"([{"ipAddress":"1.2.3.4"}])"},
  };
  for (const auto& c : cases) {
    // Shows that path and body are accepted on their own, so the 400 below points to pageNum=0,
    // pages being counted from 1.
    EXPECT_EQ(Api("POST", c.path, c.body).status, 201) << c.path;
    EXPECT_EQ(Api("POST", c.path + "?pageNum=0", c.body).status, 400) << c.path;
  }
}

}  // namespace
}  // namespace ko::emulator::testing
