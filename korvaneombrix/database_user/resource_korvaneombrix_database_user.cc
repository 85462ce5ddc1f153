// Resource korvaneombrix_database_user: one database user of a project.
#include "base/log.h"
#include "base/quote.h"
#include "client/korvaneombrix/database_users.h"
#include "korvaneombrix/common/lost_create.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/database_user/database_user_roles.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

std::string UserStateID(const std::string& project, const std::string& username) {
  return EncodeStateID({{"project_id", project}, {"username", username}});
}

// `password` and `password_wo` are two ways of giving the same password: at most one is set.
plugin::ValidationResult ValidateDatabaseUserPasswords(const plugin::Value& obj) {
  plugin::ValidationResult r;
  const auto& m = obj.as_map();
  auto set = [&](const char* name) {
    auto it = m.find(name);
    return it != m.end() && !it->second.is_null();
  };
  if (set("password") && set("password_wo"))
    r.errors.push_back(Error("\"password\" conflicts with \"password_wo\": set only one of them"));
  return r;
}

Error ReadDatabaseUser(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  auto got = c.database_users->Get(ctx, ids["project_id"], ids["username"]);
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, "database user");
    return {};
  }
  if (got.err) return Prefixed("error getting database user information", got.err);
  if (got.value.username != ids["username"])
    return AnswerMismatch("database user", d.Id(), "it names user \"" + got.value.username + "\"");
  return SetDatabaseUserAttributes(d, got.value, d.Id());
}

Error CreateDatabaseUser(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  DatabaseUser req;
  req.roles = ExpandRoles(d);
  req.group_id = project;
  req.username = d.Get("username").as_string();
  req.database_name = d.Get("database_name").as_string();
  if (auto [wo, ok] = d.GetOk("password_wo"); ok) {
    req.password = wo.as_string();
  } else if (auto [pw, ok] = d.GetOk("password"); ok) {
    req.password = pw.as_string();
  }
  auto created = c.database_users->Create(ctx, project, req);
  if (LostAnswer how =
          ClassifyLostAnswer(created.resp, created.err, created.value.username.empty());
      how != LostAnswer::kNone) {
    LostCreate found = RecoverDatabaseUserCreate(ctx, c, how, created.err, project, req.username);
    if (!found.adopt) return Prefixed("error creating database user", found.err);
    created.value.username = req.username;
  } else if (AlreadyExists(created.resp, created.err)) {
    return Error("error creating database user: " +
                 AlreadyExistsError(
                     created.err,
                     "database user " + base::QuoteString(req.username) + " of project " + project,
                     "korvaneombrix_database_user", project + "-" + req.username)
                     .message());
  } else if (created.err) {
    return Prefixed("error creating database user", created.err);
  }
  d.SetId(UserStateID(project, created.value.username));
  return ReadDatabaseUser(ctx, d, c);
}

Error UpdateDatabaseUser(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string project = ids["project_id"], username = ids["username"];
  auto got = c.database_users->Get(ctx, project, username);
  if (got.err) return Prefixed("error getting database user information", got.err);
  DatabaseUser rec = std::move(got.value);
  // The write-only password, never stored, is sent again when its version changes or when it
  // takes the place of a stored one; the stored one whenever it changes.
  if (auto [wo, ok] = d.GetOk("password_wo"); ok) {
    if (d.HasChange("password_wo_version") || d.HasChange("password"))
      rec.password = wo.as_string();
  } else if (d.HasChange("password")) {
    rec.password = d.Get("password").as_string();
  }
  if (d.HasChange("roles")) rec.roles = ExpandRoles(d);
  auto updated = c.database_users->Update(ctx, project, username, rec);
  if (updated.err) return Prefixed("error updating database user(" + username + ")", updated.err);
  return ReadDatabaseUser(ctx, d, c);
}

Error DeleteDatabaseUser(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  auto res = c.database_users->Delete(ctx, ids["project_id"], ids["username"]);
  if (IsNotFound(res.resp, res.err)) return {};  // already gone: the goal is reached
  if (res.err) return Prefixed("error deleting database user (" + ids["username"] + ")", res.err);
  return {};
}

plugin::ImportResult ImportDatabaseUser(const Context* ctx, std::shared_ptr<ResourceData> d,
                                        Client& c) {
  auto parts = ParseImportID(d->Id(), {"project_id", "username"}, 1);
  if (!parts)
    return Error(
        "import format error: to import a database user, use the format "
        "{project_id}-{username}");
  const std::string project = (*parts)["project_id"], username = (*parts)["username"];
  auto got = c.database_users->Get(ctx, project, username);
  if (got.err)
    return Prefixed("couldn't import user " + username + " in project " + project + ", error",
                    got.err);
  d->SetId(UserStateID(project, got.value.username));
  if (Error e = SetFields(*d, "database user (" + got.value.username + ")",
                          {{"project_id", got.value.group_id}}))
    return e;
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceDatabaseUser() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {
      .type = Kind::String,
      .required = true,
      .force_new = true,
      .description = "Identifier of the project the user belongs to; a change creates a new user."};
  r->schema["username"] = {
      .type = Kind::String,
      .required = true,
      .force_new = true,
      .description = "Name of the database user; a change creates a new user."};
  // The update sends only password and role changes, so another database
  // name can only be had by a new user.
  r->schema["database_name"] = {
      .type = Kind::String,
      .required = true,
      .force_new = true,
      .description = "Database against which the user authenticates; a change creates a new user."};
  r->schema["password"] = {.type = Kind::String,
                           .optional = true,
                           .sensitive = true,
                           .description =
                               "Password of the user, sent on create and when changed. "
                               "It is kept in the state: prefer `password_wo`."};
  r->schema["password_wo"] = {
      .type = Kind::String,
      .optional = true,
      .sensitive = true,
      .write_only = true,
      .description =
          "Password of the user: sent on create, when it takes the place of `password` "
          "and when `password_wo_version` changes; conflicts with `password`."};
  r->schema["password_wo_version"] = {
      .type = Kind::Int,
      .optional = true,
      .description = "Version of `password_wo`: a change sends `password_wo` again (a rotation)."};
  r->schema["roles"] = {.type = Kind::List,
                        .optional = true,
                        .computed = true,
                        .elem = RoleBlock(true, true),
                        .description = "Roles granted to the user, in the configured order."};
  r->validate = ValidateDatabaseUserPasswords;
  r->create = Operation(CreateDatabaseUser);
  r->read = Operation(ReadDatabaseUser);
  r->update = Operation(UpdateDatabaseUser);
  r->del = Operation(DeleteDatabaseUser);
  r->importer = Operation(ImportDatabaseUser);
  return r;
}

}  // namespace korvaneombrix
