// Resource korvaneombrix_database_user: one database user of a project.
#include <string>
#include <vector>

#include "base/log.h"
#include "base/quote.h"
#include "client/korvaneombrix/database_users.h"
#include "korvaneombrix/common/lost_create.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/database_user/database_user_binding.h"
#include "korvaneombrix/database_user/database_user_rules.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {

// Manages one database user through its whole life: create, read, update, delete and import. The
// state identifier encodes project and username; read, update and delete decode it to address the
// user, so create and import must set it. Create and update both end in ReadDatabaseUser, which
// leaves the state filled from the service's answer and not from the request. ResourceDatabaseUser
// wires these functions, the binding's schema and the plan-time rules into one resource.
std::string UserStateID(const std::string& project, const std::string& username) {
  return EncodeStateID({{"project_id", project}, {"username", username}});
}

namespace {

using base::Error;
using plugin::ResourceData;

Error ReadDatabaseUser(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  auto got = c.database_users->Get(ctx, ids["project_id"], ids["username"]);
  // Tested before the general error, since a missing user is no failure here: it is marked gone
  // and the read succeeds.
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, "database user");
    return {};
  }
  if (got.err) return Prefixed("error getting database user information", got.err);
  // An answer about another user must not be written under this identifier, so a differing name
  // stops the read before any attribute is set.
  if (got.value.username != ids["username"])
    return AnswerMismatch("database user", d.Id(), "it names user \"" + got.value.username + "\"");
  // The user lives in the project its identifier names, also where an answer leaves it out.
  if (got.value.group_id.empty()) got.value.group_id = ids["project_id"];
  return DatabaseUserBinding().Flatten(got.value, d, "database user (" + d.Id() + ")");
}

Error CreateDatabaseUser(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  auto expanded = DatabaseUserBinding().Expand(d);
  if (!expanded.ok()) return Prefixed("error creating database user", expanded.err);
  DatabaseUser req = std::move(expanded.value);
  auto created = c.database_users->Create(ctx, project, req);
  // The order of the branches matters: a lost answer is looked at first, because the user may have
  // been made although no usable answer came. An answer without a username is passed on as a sign
  // of that. Only then are a name already taken and the remaining errors told apart.
  if (LostAnswer how =
          ClassifyLostAnswer(created.resp, created.err, created.value.username.empty());
      how != LostAnswer::kNone) {
    LostCreate found = RecoverDatabaseUserCreate(ctx, c, how, created.err, project, req.username);
    // Without a user to adopt, the create fails with the error the recovery worked out.
    if (!found.adopt) return Prefixed("error creating database user", found.err);
    // The adopted user takes its name from the request, because the identifier below is built from
    // created.value.
    created.value.username = req.username;
  } else if (AlreadyExists(created.resp, created.err)) {
    // The last argument has the import form {project_id}-{username}: project "p1" and user "ann"
    // give "p1-ann".
    return Error("error creating database user: " +
                 AlreadyExistsError(
                     created.err,
                     "database user " + base::QuoteString(req.username) + " of project " + project,
                     "korvaneombrix_database_user", project + "-" + req.username)
                     .message());
  } else if (created.err) {
    return Prefixed("error creating database user", created.err);
  }
  // Must come before the read, which takes project and username from this identifier.
  d.SetId(UserStateID(project, created.value.username));
  return ReadDatabaseUser(ctx, d, c);
}

// Sends only what changed (nothing when no attribute the service holds did), then reads back.
Error UpdateDatabaseUser(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string project = ids["project_id"], username = ids["username"];
  std::vector<std::string> changed;
  // Fills `changed` with the names of the changed attributes. They only decide whether a request
  // goes out; what is sent is body.value.
  auto body = DatabaseUserBinding().ExpandChanged(d, &changed);
  if (!body.ok()) return Prefixed("error updating database user(" + username + ")", body.err);
  std::erase(changed, "password_wo_version");  // it only says when to send `password_wo`
  if (!changed.empty()) {
    auto updated = c.database_users->Update(ctx, project, username, body.value);
    if (updated.err) return Prefixed("error updating database user(" + username + ")", updated.err);
  }
  // Runs also when nothing was sent, so the state is refreshed either way.
  return ReadDatabaseUser(ctx, d, c);
}

Error DeleteDatabaseUser(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  auto res = c.database_users->Delete(ctx, ids["project_id"], ids["username"]);
  // Must precede the error check below, or deleting a user that is already gone would fail.
  if (IsNotFound(res.resp, res.err)) return {};  // already gone: the goal is reached
  if (res.err) return Prefixed("error deleting database user (" + ids["username"] + ")", res.err);
  return {};
}

plugin::ImportResult ImportDatabaseUser(const Context* ctx, std::shared_ptr<ResourceData> d,
                                        Client& c) {
  // Here the identifier is still the text given to the import, not an encoded state identifier; it
  // is replaced once the user has been found.
  auto parts = ParseImportID(d->Id(), {"project_id", "username"}, 1);
  if (!parts)
    return Error(
        "import format error: to import a database user, use the format "
        "{project_id}-{username}");
  const std::string project = (*parts)["project_id"], username = (*parts)["username"];
  auto got = c.database_users->Get(ctx, project, username);
  // Unlike in a read, a user that is not found is an error: there is nothing to import.
  if (got.err)
    return Prefixed("couldn't import user " + username + " in project " + project + ", error",
                    got.err);
  d->SetId(UserStateID(project, got.value.username));
  // Filled in before Flatten, so that `project_id` is set even when the answer leaves the project
  // out.
  if (got.value.group_id.empty()) got.value.group_id = project;
  if (Error e = DatabaseUserBinding().Flatten(got.value, *d,
                                              "database user (" + got.value.username + ")"))
    return e;
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceDatabaseUser() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = DatabaseUserBinding().ResourceSchema();
  r->validate = ValidateDatabaseUser;
  r->plan_hook = PlanDatabaseUser;
  r->create = Operation(CreateDatabaseUser);
  r->read = Operation(ReadDatabaseUser);
  r->update = Operation(UpdateDatabaseUser);
  r->del = Operation(DeleteDatabaseUser);
  r->importer = Operation(ImportDatabaseUser);
  return r;
}

}  // namespace korvaneombrix
