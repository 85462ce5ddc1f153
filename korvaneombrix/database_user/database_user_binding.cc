// The database user binding: one line per attribute of the resource.
#include "korvaneombrix/database_user/database_user_binding.h"

#include <memory>
#include <string>
#include <vector>

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::Value;

// The role block, the element of `roles`: every member optional and completed by the service.
std::shared_ptr<plugin::Resource> RoleBlock() {
  auto r = std::make_shared<plugin::Resource>();
  auto attr = [](const char* description) {
    return plugin::Schema{
        .type = Kind::String, .optional = true, .computed = true, .description = description};
  };
  r->schema["role_name"] = attr("Name of the role granted.");
  r->schema["database_name"] = attr("Database on which the role is granted.");
  r->schema["collection_name"] = attr("Collection on which the role is granted, if only one.");
  return r;
}

// The role blocks of the records, in the order received.
Value FlattenRoles(const DatabaseUser& u) {
  plugin::ValueList out;
  for (const Role& r : u.roles) {
    out.push_back(plugin::ValueMap{{"role_name", r.role_name},
                                   {"database_name", r.database_name},
                                   {"collection_name", r.collection_name}});
  }
  return out;
}

// The written role blocks as records, in list order; a member left out or not known yet is
// empty, which the request leaves out.
Error ExpandRoles(DatabaseUser& u, const Value& v) {
  if (v.kind() != Value::Kind::List) return Error("expected a list of roles");
  std::vector<Role> roles;
  for (const Value& b : v.as_list()) {
    if (b.kind() != Value::Kind::Map) return Error("expected a list of roles");
    auto text = [&b](const char* name) {
      const Value& f = plugin::Field(b, name);
      return f.kind() == Value::Kind::String ? f.as_string() : std::string();
    };
    roles.push_back(Role{text("role_name"), text("database_name"), text("collection_name")});
  }
  u.roles = std::move(roles);
  return {};
}

Error SetPassword(DatabaseUser& u, const Value& v) {
  if (v.kind() != Value::Kind::String) return Error("expected a string");
  u.password = v.as_string();
  return {};
}

}  // namespace

const plugin::Binding<DatabaseUser>& DatabaseUserBinding() {
  using plugin::Accessor;
  using plugin::InGroup;
  using plugin::Member;
  using plugin::RequiresReplace;
  static const plugin::Binding<DatabaseUser> kBinding({
      Member("project_id", &DatabaseUser::group_id,
             {.type = Kind::String,
              .required = true,
              .description = "Identifier of the project the user belongs to."},
             {RequiresReplace("a user cannot move to another project")}),
      Member("username", &DatabaseUser::username,
             {.type = Kind::String, .required = true, .description = "Name of the database user."},
             {RequiresReplace("the service cannot rename a user")}),
      // The service keeps the database a user authenticates against, so another one needs a
      // new user.
      Member("database_name", &DatabaseUser::database_name,
             {.type = Kind::String,
              .required = true,
              .description = "Database against which the user authenticates."},
             {RequiresReplace("the service cannot change a user's authentication database")}),
      // The three password attributes are sent together: a change of the stored password or of
      // the version sends whichever password is written (the write-only one also when it takes
      // the place of a stored one). None is ever read back.
      InGroup("password",
              Accessor<DatabaseUser>(
                  "password", nullptr, SetPassword,
                  {.type = Kind::String,
                   .optional = true,
                   .sensitive = true,
                   .description = "Password of the user, sent on create and when changed. "
                                  "It is kept in the state: prefer `password_wo`."})),
      InGroup("password",
              Accessor<DatabaseUser>(
                  "password_wo", nullptr, SetPassword,
                  {.type = Kind::String,
                   .optional = true,
                   .sensitive = true,
                   .write_only = true,
                   .description = "Password of the user: sent on create, when it takes the place "
                                  "of `password` and when `password_wo_version` changes; "
                                  "conflicts with `password`."})),
      InGroup("password",
              Accessor<DatabaseUser>(
                  "password_wo_version", nullptr,
                  [](DatabaseUser&, const Value&) { return Error(); },  // a trigger, not sent
                  {.type = Kind::Int,
                   .optional = true,
                   .description = "Version of `password_wo`: a change sends `password_wo` again (a "
                                  "rotation)."})),
      Accessor<DatabaseUser>(
          "roles", FlattenRoles, ExpandRoles,
          {.type = Kind::List,
           .optional = true,
           .computed = true,
           .elem = RoleBlock(),
           .description = "Roles granted to the user, in the configured order; read back in the "
                          "service's order. A user that holds roles keeps at least one.",
           .nesting = plugin::Nesting::kAttribute}),
  });
  return kBinding;
}

plugin::SchemaMap DatabaseUserDataSourceSchema(const plugin::SchemaMap& lookup) {
  plugin::SchemaMap m = DatabaseUserBinding().DataSourceSchema(lookup);
  for (const auto& a : DatabaseUserBinding().attributes())
    if (!a.get && !lookup.count(a.name)) m.erase(a.name);
  return m;
}

}  // namespace korvaneombrix
