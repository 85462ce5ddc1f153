#include "client/korvaneombrix/database_users.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix::testing {
namespace {

using DatabaseUsersTest = FamilyTest;

TEST_F(DatabaseUsersTest, SingleUserPathsAlwaysUseTheAdminSegment) {
  static DatabaseUser user;
  user.DatabaseName = "$external";
  ExpectLines({
      {"list", [](Client& c) { return Of(c.DatabaseUsers->List(Bg(), "p1", nullptr)); },
       "GET groups/p1/databaseUsers"},
      {"get", [](Client& c) { return Of(c.DatabaseUsers->Get(Bg(), "p1", "app")); },
       "GET groups/p1/databaseUsers/admin/app"},
      {"update", [](Client& c) { return Of(c.DatabaseUsers->Update(Bg(), "p1", "app", user)); },
       "PATCH groups/p1/databaseUsers/admin/app"},
      {"delete", [](Client& c) { return Of(c.DatabaseUsers->Delete(Bg(), "p1", "a@b c/d")); },
       "DELETE groups/p1/databaseUsers/admin/a@b%20c%2Fd"},
      {"create", [](Client& c) { return Of(c.DatabaseUsers->Create(Bg(), "p1", user)); },
       "POST groups/p1/databaseUsers"},
  });
}

TEST_F(DatabaseUsersTest, ArgumentChecksMakeNoRequest) {
  ExpectArgErrors({
      {"get", [](Client& c) { return Of(c.DatabaseUsers->Get(Bg(), "p1", "")); }, "username",
       "must be set"},
      {"delete", [](Client& c) { return Of(c.DatabaseUsers->Delete(Bg(), "p1", "")); }, "username",
       "must be set"},
  });
}

TEST_F(DatabaseUsersTest, EmptyMembersAreLeftOut) {
  DatabaseUser u;
  u.Username = "app";
  u.GroupID = "p1";
  u.DatabaseName = "admin";
  ASSERT_FALSE(client_->DatabaseUsers->Create(ctx(), "p1", u).err);
  EXPECT_EQ(Sent().body, R"({"groupId":"p1","username":"app","databaseName":"admin"})"
                         "\n");

  transport_->requests.clear();
  u.Password = "pw";
  u.Roles = {Role{"readWrite", "db", ""}};
  ASSERT_FALSE(client_->DatabaseUsers->Update(ctx(), "p1", "app", u).err);
  EXPECT_EQ(Sent().body,
            R"({"roles":[{"roleName":"readWrite","databaseName":"db"}],"groupId":"p1",)"
            R"("username":"app","password":"pw","databaseName":"admin"})"
            "\n");
}

TEST_F(DatabaseUsersTest, ListAndGetDecodeTheAnswer) {
  Answer(200, R"({"results":[],"totalCount":0})");
  auto none = client_->DatabaseUsers->List(ctx(), "p1", nullptr);
  ASSERT_FALSE(none.err);
  EXPECT_TRUE(none.value.empty());
  ASSERT_NE(none.resp, nullptr);
  EXPECT_TRUE(none.resp->Links.empty());

  Answer(200, R"({"Username":"app","roles":[{"roleName":"read","databaseName":"db",
                  "collectionName":"c"}]})");
  auto got = client_->DatabaseUsers->Get(ctx(), "p1", "app");
  ASSERT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(got.value.Username, "app");  // keys match without regard to case
  ASSERT_EQ(got.value.Roles.size(), 1u);
  EXPECT_EQ(got.value.Roles[0].CollectionName, "c");

  Answer(404, R"({"error":404,"reason":"Not Found"})");
  got = client_->DatabaseUsers->Get(ctx(), "p1", "gone");
  EXPECT_TRUE(IsNotFound(got.resp, got.err));
  EXPECT_TRUE(got.value.Username.empty());
}

}  // namespace
}  // namespace korvaneombrix::testing
