/*
 * Carries out the operations on a project's database users over HTTP. Listing and creating use the
 * collection path, while reading, changing and deleting one user go through a second path that
 * adds a fixed segment before the name. The requests are built by the client and sent by the
 * service_call helpers, which also decode the answers. List unwraps an envelope private to this
 * file.
 */
#include "client/korvaneombrix/database_users.h"

#include "client/korvaneombrix/link.h"
#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {
namespace {

// The list answer of List.
struct DatabaseUsersResponse {
  // The envelope's links and count are used only for decoding; List returns the vector of users
  // alone.
  std::vector<Link> links;
  std::vector<DatabaseUser> results;
  int64_t total_count = 0;
};

}  // namespace

// Must precede List, which uses the envelope, and must stand in korvaneombrix itself, since a
// template cannot be specialized from inside an unrelated unnamed namespace.
template <>
struct JsonRecord<DatabaseUsersResponse> {
  static constexpr const char* name = "databaseUsers";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &DatabaseUsersResponse::links, kNever},
                      Field{"results", &DatabaseUsersResponse::results, kNever},
                      Field{"totalCount", &DatabaseUsersResponse::total_count, kNever});
};

using namespace service_call;

namespace {
std::string UsersPath(const std::string& group_id) {
  return "groups/" + PathEscape(group_id) + "/databaseUsers";
}
// Single users always live under the "admin" segment, whatever their database.
std::string UserPath(const std::string& group_id, const std::string& username) {
  // Group g1 and user u1 give groups/g1/databaseUsers/admin/u1. The username is escaped
  // separately, so the slashes around the fixed segment remain separators.
  return UsersPath(group_id) + "/admin/" + PathEscape(username);
}
}  // namespace

Ret<std::vector<DatabaseUser>> DatabaseUsersServiceOp::List(const Context* ctx,
                                                            const std::string& group_id,
                                                            const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(UsersPath(group_id), opts, err);
  // Returns before NewRequest runs, so failed list options never lead to a request.
  if (err) return Ret<std::vector<DatabaseUser>>{{}, nullptr, err};
  return FetchResults<DatabaseUsersResponse>(*client_, ctx,
                                             client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<DatabaseUser> DatabaseUsersServiceOp::Get(const Context* ctx, const std::string& group_id,
                                              const std::string& username) {
  // An empty name would produce a path ending in admin/, which names no user.
  if (username.empty()) return ArgFail<DatabaseUser>("username", "must be set");
  return Fetch<DatabaseUser>(
      *client_, ctx, client_->NewRequest(ctx, "GET", UserPath(group_id, username), kNoBody));
}

Ret<DatabaseUser> DatabaseUsersServiceOp::Create(const Context* ctx, const std::string& group_id,
                                                 const DatabaseUser& create_request) {
  // Posts to the collection, without the admin segment, because the new user is described by the
  // body and not by the path.
  return Fetch<DatabaseUser>(*client_, ctx,
                             client_->NewRequest(ctx, "POST", UsersPath(group_id), create_request));
}

Ret<DatabaseUser> DatabaseUsersServiceOp::Update(const Context* ctx, const std::string& group_id,
                                                 const std::string& username,
                                                 const DatabaseUser& update_request) {
  // The user to change is chosen by the username argument alone; no name inside update_request is
  // compared with it.
  return Fetch<DatabaseUser>(
      *client_, ctx,
      client_->NewRequest(ctx, "PATCH", UserPath(group_id, username), update_request));
}

RespErr DatabaseUsersServiceOp::Delete(const Context* ctx, const std::string& group_id,
                                       const std::string& username) {
  if (username.empty()) return ArgFailNoResult("username", "must be set");
  // Send takes the result of NewRequest as it is, including a failure to build the request, so no
  // separate test is made here.
  return Send(*client_, ctx,
              client_->NewRequest(ctx, "DELETE", UserPath(group_id, username), kNoBody));
}

}  // namespace korvaneombrix
