#pragma once
// The database users of a project.

#include <string>
#include <tuple>
#include <vector>

#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix {

// One role grant of a database user.
struct Role {
  std::string role_name;
  std::string database_name;
  std::string collection_name;
};

// One database user.
struct DatabaseUser {
  std::vector<Role> roles;
  std::string group_id;
  std::string username;
  std::string password;
  std::string database_name;
  std::string ldap_auth_type;
  std::string delete_after_date;
};

template <>
struct JsonRecord<Role> {
  static constexpr const char* name = "Role";
  static constexpr auto fields =
      std::make_tuple(Field{"roleName", &Role::role_name, kOmitEmpty},
                      Field{"databaseName", &Role::database_name, kOmitEmpty},
                      Field{"collectionName", &Role::collection_name, kOmitEmpty});
};

template <>
struct JsonRecord<DatabaseUser> {
  static constexpr const char* name = "DatabaseUser";
  static constexpr auto fields =
      std::make_tuple(Field{"roles", &DatabaseUser::roles, kOmitEmpty},
                      Field{"groupId", &DatabaseUser::group_id, kOmitEmpty},
                      Field{"username", &DatabaseUser::username, kOmitEmpty},
                      Field{"password", &DatabaseUser::password, kOmitEmpty},
                      Field{"databaseName", &DatabaseUser::database_name, kOmitEmpty},
                      Field{"ldapAuthType", &DatabaseUser::ldap_auth_type, kOmitEmpty},
                      Field{"deleteAfterDate", &DatabaseUser::delete_after_date, kOmitEmpty});
};

// Lists, reads, creates, changes and deletes the database users of a project.
class DatabaseUsersService {
 public:
  virtual ~DatabaseUsersService() = default;
  // GET groups/{project}/databaseUsers (one page).
  virtual Ret<std::vector<DatabaseUser>> List(const Context* ctx, const std::string& group_id,
                                              const ListOptions* opts) = 0;
  // GET groups/{project}/databaseUsers/admin/{username}.
  virtual Ret<DatabaseUser> Get(const Context* ctx, const std::string& group_id,
                                const std::string& username) = 0;
  // POST groups/{project}/databaseUsers with the user.
  virtual Ret<DatabaseUser> Create(const Context* ctx, const std::string& group_id,
                                   const DatabaseUser& create_request) = 0;
  // PATCH groups/{project}/databaseUsers/admin/{username} with the user.
  virtual Ret<DatabaseUser> Update(const Context* ctx, const std::string& group_id,
                                   const std::string& username,
                                   const DatabaseUser& update_request) = 0;
  // DELETE groups/{project}/databaseUsers/admin/{username}.
  virtual RespErr Delete(const Context* ctx, const std::string& group_id,
                         const std::string& username) = 0;
};

// The DatabaseUsersService of a Client.
class DatabaseUsersServiceOp final : public DatabaseUsersService {
 public:
  explicit DatabaseUsersServiceOp(Client* client) : client_(client) {}
  Ret<std::vector<DatabaseUser>> List(const Context* ctx, const std::string& group_id,
                                      const ListOptions* opts) override;
  Ret<DatabaseUser> Get(const Context* ctx, const std::string& group_id,
                        const std::string& username) override;
  Ret<DatabaseUser> Create(const Context* ctx, const std::string& group_id,
                           const DatabaseUser& create_request) override;
  Ret<DatabaseUser> Update(const Context* ctx, const std::string& group_id,
                           const std::string& username,
                           const DatabaseUser& update_request) override;
  RespErr Delete(const Context* ctx, const std::string& group_id,
                 const std::string& username) override;

 private:
  // Not owned. It must be valid for as long as methods of this object are called, since each of
  // them dereferences it.
  Client* client_;
};

}  // namespace korvaneombrix
