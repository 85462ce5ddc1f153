#include "client/korvaneombrix/database_users.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix::testing {
namespace {

using DatabaseUsersTest = FamilyTest;

TEST_F(DatabaseUsersTest, SingleUserPathsAlwaysUseTheAdminSegment) {
  static DatabaseUser user;
  user.database_name = "$external";
  ExpectLines({
      {"list", [](Client& c) { return Of(c.database_users->List(Bg(), "p1", nullptr)); },
       "GET groups/p1/databaseUsers"},
      {"get", [](Client& c) { return Of(c.database_users->Get(Bg(), "p1", "app")); },
       "GET groups/p1/databaseUsers/admin/app"},
      {"update", [](Client& c) { return Of(c.database_users->Update(Bg(), "p1", "app", user)); },
       "PATCH groups/p1/databaseUsers/admin/app"},
      {"delete", [](Client& c) { return Of(c.database_users->Delete(Bg(), "p1", "a@b c/d")); },
       "DELETE groups/p1/databaseUsers/admin/a@b%20c%2Fd"},
      {"create", [](Client& c) { return Of(c.database_users->Create(Bg(), "p1", user)); },
       "POST groups/p1/databaseUsers"},
  });
}

TEST_F(DatabaseUsersTest, ArgumentChecksMakeNoRequest) {
  ExpectArgErrors({
      {"get", [](Client& c) { return Of(c.database_users->Get(Bg(), "p1", "")); }, "username",
       "must be set"},
      {"delete", [](Client& c) { return Of(c.database_users->Delete(Bg(), "p1", "")); }, "username",
       "must be set"},
  });
}

TEST_F(DatabaseUsersTest, EmptyMembersAreLeftOut) {
  DatabaseUser u;
  u.username = "app";
  u.group_id = "p1";
  u.database_name = "admin";
  ASSERT_FALSE(client_->database_users->Create(ctx(), "p1", u).err);
  EXPECT_EQ(Sent().body, R"({"groupId":"p1","username":"app","databaseName":"admin"})"
                         "\n");

  transport_->requests.clear();
  u.password = "pw";
  u.roles = {Role{"readWrite", "db", ""}};
  ASSERT_FALSE(client_->database_users->Update(ctx(), "p1", "app", u).err);
  EXPECT_EQ(Sent().body,
            R"({"roles":[{"roleName":"readWrite","databaseName":"db"}],"groupId":"p1",)"
            R"("username":"app","password":"pw","databaseName":"admin"})"
            "\n");
}

TEST_F(DatabaseUsersTest, ListAndGetDecodeTheAnswer) {
  Answer(200, R"({"results":[],"totalCount":0})");
  auto none = client_->database_users->List(ctx(), "p1", nullptr);
  ASSERT_FALSE(none.err);
  EXPECT_TRUE(none.value.empty());
  ASSERT_NE(none.resp, nullptr);
  EXPECT_TRUE(none.resp->links.empty());

  Answer(200, R"({"Username":"app","roles":[{"roleName":"read","databaseName":"db",
                  "collectionName":"c"}]})");
  auto got = client_->database_users->Get(ctx(), "p1", "app");
  ASSERT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(got.value.username, "app");  // keys match without regard to case
  ASSERT_EQ(got.value.roles.size(), 1u);
  EXPECT_EQ(got.value.roles[0].collection_name, "c");

  Answer(404, R"({"error":404,"reason":"Not Found"})");
  got = client_->database_users->Get(ctx(), "p1", "gone");
  EXPECT_TRUE(IsNotFound(got.resp, got.err));
  EXPECT_TRUE(got.value.username.empty());
}

}  // namespace
}  // namespace korvaneombrix::testing
