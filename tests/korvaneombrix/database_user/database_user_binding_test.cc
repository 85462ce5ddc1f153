// The database user binding: the schemas it derives, the create body, the update body of each
// in-place attribute and what a read records.
#include "korvaneombrix/database_user/database_user_binding.h"

#include <gtest/gtest.h>

#include <set>

#include "plugin/type.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;
using plugin::ValueList;
using plugin::ValueMap;

// A role block as the host sends it: a member left out is null.
Value RoleValue(Value role, Value db, Value coll = Value::Null()) {
  // The collection is always present as a key, null by default, so "left out" and the empty string
  // remain two different inputs.
  return ValueMap{{"role_name", role}, {"database_name", db}, {"collection_name", coll}};
}

// A whole object of the resource: attributes left out are null.
Value UserObject(ValueMap m) {
  // emplace does nothing for a key that is already there, so the values given by the caller win
  // and only the missing attributes become null.
  for (const char* k : {"id", "project_id", "username", "database_name", "password", "password_wo",
                        "password_wo_version", "roles"})
    m.emplace(k, Value::Null());
  return Value(std::move(m));
}

// The names come back as a set, so the comparisons below check that exactly these attributes
// exist, whatever their order.
std::set<std::string> Names(const plugin::SchemaMap& m) {
  std::set<std::string> out;
  for (const auto& [name, s] : m) out.insert(name);
  return out;
}

// The element of `roles` has to be a nested resource; std::get throws if it is anything else. The
// returned reference stays valid while the schema it was taken from holds that resource.
const plugin::SchemaMap& RoleSchema(const plugin::Schema& roles) {
  return std::get<std::shared_ptr<plugin::Resource>>(roles.elem)->schema;
}

TEST(DatabaseUserBindingTest, SchemasAreDerived) {
  const plugin::SchemaMap rs = DatabaseUserBinding().ResourceSchema();
  EXPECT_EQ(Names(rs), (std::set<std::string>{"project_id", "username", "database_name", "password",
                                              "password_wo", "password_wo_version", "roles"}));
  // These three identify a user, so a change to one of them means a new user, not an update.
  for (const char* k : {"project_id", "username", "database_name"}) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(rs.at(k).required && rs.at(k).force_new);
  }
  EXPECT_TRUE(rs.at("password").optional && rs.at("password").sensitive);
  EXPECT_FALSE(rs.at("password").force_new);
  EXPECT_TRUE(rs.at("password_wo").write_only && rs.at("password_wo").sensitive);
  EXPECT_EQ(rs.at("password_wo_version").type, Kind::Int);
  const plugin::Schema& roles = rs.at("roles");
  // Being computed as well as optional lets the service's roles stand when the configuration gives
  // none. Without force_new a change of roles can be made in place.
  EXPECT_TRUE(roles.optional && roles.computed && !roles.force_new);
  EXPECT_EQ(plugin::ShapeOf(roles), plugin::Shape::ObjectList) << "as the host saw it before";
  EXPECT_EQ(Names(RoleSchema(roles)),
            (std::set<std::string>{"role_name", "database_name", "collection_name"}));
  for (const auto& [name, s] : RoleSchema(roles)) EXPECT_TRUE(s.optional && s.computed) << name;

  // The data sources show what the service returns: no password and no password version.
  const plugin::SchemaMap ds = DatabaseUserDataSourceSchema(
      {{"username", {.type = Kind::String, .required = true, .description = "u"}}});
  EXPECT_EQ(Names(ds), (std::set<std::string>{"project_id", "username", "database_name", "roles"}));
  EXPECT_TRUE(ds.at("username").required);
  for (const char* k : {"project_id", "database_name", "roles"}) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(ds.at(k).computed && !ds.at(k).optional && !ds.at(k).required);
    EXPECT_FALSE(ds.at(k).description.empty());
  }
  for (const auto& [name, s] : RoleSchema(ds.at("roles")))
    EXPECT_TRUE(s.computed && !s.optional) << name;
}

TEST(DatabaseUserBindingTest, CreateBodyHoldsWhatIsWrittenAndKnown) {
  // The implicit `id` is added because the objects built by UserObject carry one. Each
  // ResourceData below points at this schema, so it must outlive them.
  const plugin::SchemaMap schema = plugin::WithImplicitId(DatabaseUserBinding().ResourceSchema());
  const ValueMap ids{{"project_id", "p1"}, {"username", "app"}, {"database_name", "admin"}};
  // Starts from a copy of the identifying attributes and lets the extra ones overwrite them, so
  // one row cannot affect another.
  auto with = [&](ValueMap extra) {
    ValueMap m = ids;
    for (auto& [k, v] : extra) m[k] = v;
    return m;
  };
  struct Case {
    const char* what;
    ValueMap planned;
    ValueMap config;  // write-only values come from here
    std::string password;
    std::vector<std::vector<std::string>> roles;  // role, database, collection
  };
  // An unknown value counts as not written: an unknown password arrives as "", unknown roles as an
  // empty list, and a role with an unknown collection keeps its role and database with "" in the
  // third place.
  const Case cases[] = {
      {"the identifying attributes alone", ids, {}, "", {}},
      {"a password and roles",
       with({{"password", "pw"},
             {"roles",
              ValueList{RoleValue("read", "sales", "orders"), RoleValue("readWrite", "logs")}}}),
       {},
       "pw",
       {{"read", "sales", "orders"}, {"readWrite", "logs", ""}}},
      {"values not known yet are not sent",
       with({{"password", Value::Unknown()}, {"roles", Value::Unknown()}}),
       {},
       "",
       {}},
      {"a role member not known yet is left out",
       with({{"roles", ValueList{RoleValue("read", "sales", Value::Unknown())}}}),
       {},
       "",
       {{"read", "sales", ""}}},
      {"the write-only password", ids, with({{"password_wo", "wo"}}), "wo", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResourceData d(&schema, Value(), UserObject(c.planned));
    // The configuration is set only in the row that needs it. The planned object there holds no
    // password, so "wo" can have come only from the configuration.
    if (!c.config.empty()) d.SetConfig(UserObject(c.config));
    auto got = DatabaseUserBinding().Expand(d);
    ASSERT_TRUE(got.ok()) << got.err.message();
    EXPECT_EQ(got.value.group_id, "p1");
    EXPECT_EQ(got.value.username, "app");
    EXPECT_EQ(got.value.database_name, "admin");
    EXPECT_EQ(got.value.password, c.password);
    std::vector<std::vector<std::string>> roles;
    // Roles are turned into lists of three strings, so that a whole row can be compared at once,
    // order included.
    for (const Role& r : got.value.roles)
      roles.push_back({r.role_name, r.database_name, r.collection_name});
    EXPECT_EQ(roles, c.roles);
  }
}

// Each row changes one in-place attribute of a stored user: the body holds that attribute alone
// (a password with the version, which travels with it and writes nothing), nothing else of the
// record.
TEST(DatabaseUserBindingTest, UpdateBodyHoldsExactlyTheChangedAttribute) {
  const plugin::SchemaMap schema = plugin::WithImplicitId(DatabaseUserBinding().ResourceSchema());
  // The stored user every row starts from: password "old", version 1 and one role. A row lists
  // only what differs from this.
  const ValueMap prior{{"id", "x"},
                       {"project_id", "p1"},
                       {"username", "app"},
                       {"database_name", "admin"},
                       {"password", "old"},
                       {"password_wo_version", 1},
                       {"roles", ValueList{RoleValue("read", "sales", "")}}};
  struct Case {
    const char* what;
    ValueMap change;
    ValueMap config;  // write-only values
    std::vector<std::string> sent;
    std::string password;
    size_t roles;
  };
  // The version is reported as sent whenever a password is, even when it did not change: with
  // "new" over "old" it stays 1 and is still listed. In the last row the version also stays 1, and
  // the loss of the stored password alone is enough to send the write-only one.
  const Case cases[] = {
      {"nothing", {}, {}, {}, "", 0},
      {"password", {{"password", "new"}}, {}, {"password", "password_wo_version"}, "new", 0},
      {"roles",
       {{"roles", ValueList{RoleValue("read", "sales", ""), RoleValue("read", "logs", "")}}},
       {},
       {"roles"},
       "",
       2},
      {"password_wo_version sends the write-only password",
       {{"password", Value::Null()}, {"password_wo_version", 2}},
       {{"password_wo", "wo"}},
       {"password_wo", "password_wo_version"},
       "wo",
       0},
      {"the write-only password taking the place of the stored one",
       {{"password", Value::Null()}},
       {{"password_wo", "wo"}},
       {"password_wo", "password_wo_version"},
       "wo",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The plan is a copy of the complete prior object with the row's changes laid over it, so
    // every attribute not named in the row is equal on both sides and must not be sent.
    ValueMap planned = UserObject(prior).as_map();
    for (const auto& [k, v] : c.change) planned[k] = v;
    ResourceData d(&schema, UserObject(prior), Value(planned));
    d.SetConfig(UserObject(c.config));
    // ExpandChanged reports through this list which attributes it put in the body; a body with an
    // empty password or no roles could not tell that by itself.
    std::vector<std::string> sent;
    auto got = DatabaseUserBinding().ExpandChanged(d, &sent);
    ASSERT_TRUE(got.ok()) << got.err.message();
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(got.value.password, c.password);
    EXPECT_EQ(got.value.roles.size(), c.roles);
    // Joining the three strings checks in one step that each of them is empty.
    EXPECT_EQ(got.value.group_id + got.value.username + got.value.database_name, "")
        << "the path names the user; the body holds only what changed";
  }
}

TEST(DatabaseUserBindingTest, FlattenRecordsWhatTheServiceReturns) {
  const plugin::SchemaMap schema = plugin::WithImplicitId(DatabaseUserBinding().ResourceSchema());
  // The prior state holds a password and version 4, neither of which is to be taken from the
  // service. They serve to show that Flatten leaves them alone.
  ResourceData d(&schema,
                 UserObject({{"id", "x"}, {"password", "kept"}, {"password_wo_version", 4}}),
                 Value());
  DatabaseUser u;
  u.roles = {{"read", "sales", "orders"}, {"readWrite", "logs", ""}};
  u.group_id = "p1";
  u.username = "app";
  // This differs from the stored "kept", so a Flatten that copied the password would be caught
  // below.
  u.password = "never read back";
  u.database_name = "admin";
  ASSERT_FALSE(DatabaseUserBinding().Flatten(u, d, "database user (x)"));
  const Value st = d.State();
  EXPECT_EQ(plugin::Field(st, "project_id"), Value("p1"));
  EXPECT_EQ(plugin::Field(st, "username"), Value("app"));
  EXPECT_EQ(plugin::Field(st, "database_name"), Value("admin"));
  const Value want_roles(
      ValueList{RoleValue("read", "sales", "orders"), RoleValue("readWrite", "logs", "")});
  EXPECT_EQ(plugin::Field(st, "roles"), want_roles) << "in the service's order, \"\" kept";
  EXPECT_EQ(plugin::Field(st, "password"), Value("kept"));
  EXPECT_EQ(plugin::Field(st, "password_wo_version"), Value(int64_t{4}));

  // No roles read as an empty list, not null.
  DatabaseUser bare;
  // The same ResourceData still holds the two roles from the first Flatten, so an empty answer has
  // to replace them instead of being skipped.
  bare.username = "app";
  ASSERT_FALSE(DatabaseUserBinding().Flatten(bare, d, "x"));
  EXPECT_EQ(plugin::Field(d.State(), "roles"), Value(ValueList{}));

  // An element of the list data source.
  const ValueMap obj = DatabaseUserBinding().FlattenObject(u);
  ValueMap want{
      {"project_id", "p1"}, {"username", "app"}, {"database_name", "admin"}, {"roles", want_roles}};
  EXPECT_EQ(Value(obj), Value(want));
}

}  // namespace
}  // namespace korvaneombrix
