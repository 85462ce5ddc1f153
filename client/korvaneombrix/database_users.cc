/*
 * Carries out the database user operations as HTTP requests against two kinds of path: the
 * project's user collection for List and Create, and one user's own path for Get, Update and
 * Delete. Each method builds the path, lets the client make the request and passes that result to
 * a service_call helper for sending. Nothing is remembered between calls apart from the client
 * pointer.
 */
#include "client/korvaneombrix/database_users.h"

#include "client/korvaneombrix/link.h"
#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {
namespace {

// The list answer of List.
struct databaseUsers {
  std::vector<Link> Links;
  // The part of the answer that List returns as its value; the surrounding record is private to
  // this source file.
  std::vector<DatabaseUser> Results;
  int64_t TotalCount = 0;
};

}  // namespace

template <>
struct JsonRecord<databaseUsers> {
  static constexpr const char* name = "databaseUsers";
  // These entries use kNever, whereas the DatabaseUser and Role tables use kOmitEmpty. List uses
  // this record only as the type of an answer, not as a request body.
  static constexpr auto fields =
      std::make_tuple(Field{"links", &databaseUsers::Links, kNever},
                      Field{"results", &databaseUsers::Results, kNever},
                      Field{"totalCount", &databaseUsers::TotalCount, kNever});
};

using namespace service_call;

namespace {
std::string UsersPath(const std::string& groupID) {
  return "groups/" + PathEscape(groupID) + "/databaseUsers";
}
// Single users always live under the "admin" segment, whatever their database.
std::string UserPath(const std::string& groupID, const std::string& username) {
  // For groupID "p1" and username "ann" this gives "groups/p1/databaseUsers/admin/ann".
  return UsersPath(groupID) + "/admin/" + PathEscape(username);
}
}  // namespace

Ret<std::vector<DatabaseUser>> DatabaseUsersServiceOp::List(const Context* ctx,
                                                            const std::string& groupID,
                                                            const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(UsersPath(groupID), opts, err);
  // A failure to add the list options ends the call with an empty list and no response, before any
  // request exists.
  if (err) return Ret<std::vector<DatabaseUser>>{{}, nullptr, err};
  return FetchResults<databaseUsers>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<DatabaseUser> DatabaseUsersServiceOp::Get(const Context* ctx, const std::string& groupID,
                                              const std::string& username) {
  // An empty name would leave a path ending in "/admin/", which picks out no user.
  if (username.empty()) return ArgFail<DatabaseUser>("username", "must be set");
  return Fetch<DatabaseUser>(*client_, ctx,
                             client_->NewRequest(ctx, "GET", UserPath(groupID, username), kNoBody));
}

Ret<DatabaseUser> DatabaseUsersServiceOp::Create(const Context* ctx, const std::string& groupID,
                                                 const DatabaseUser& createRequest) {
  // Goes to the collection path, because the new user's name travels in the body and not in the
  // path.
  return Fetch<DatabaseUser>(*client_, ctx,
                             client_->NewRequest(ctx, "POST", UsersPath(groupID), createRequest));
}

Ret<DatabaseUser> DatabaseUsersServiceOp::Update(const Context* ctx, const std::string& groupID,
                                                 const std::string& username,
                                                 const DatabaseUser& updateRequest) {
  // The username argument selects the user through the path; updateRequest is sent as given, and
  // its own Username is not compared with that argument.
  return Fetch<DatabaseUser>(
      *client_, ctx, client_->NewRequest(ctx, "PATCH", UserPath(groupID, username), updateRequest));
}

RespErr DatabaseUsersServiceOp::Delete(const Context* ctx, const std::string& groupID,
                                       const std::string& username) {
  // Refused before a request is built, so a DELETE without a user name is not sent.
  if (username.empty()) return ArgFailNoResult("username", "must be set");
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", UserPath(groupID, username), kNoBody));
}

}  // namespace korvaneombrix
