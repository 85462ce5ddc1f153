/*
 * Holds the record of a database user with its role grants, the JSON tables for both, and the
 * service that works on them. DatabaseUser serves as request body and as answer alike, and Role
 * appears only nested inside its list of roles. Callers can program against DatabaseUsersService;
 * DatabaseUsersServiceOp implements it on top of a Client that it does not own. A member takes
 * part in the JSON only through its entry in the matching table, so the struct and the table have
 * to change together.
 */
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
  std::string RoleName;
  std::string DatabaseName;
  // Left out of the JSON when empty, like the other two members of the grant.
  std::string CollectionName;
};

// One database user.
struct DatabaseUser {
  // An empty list is left out too, so an update body built from it says nothing about roles.
  std::vector<Role> Roles;
  std::string GroupID;
  std::string Username;
  // Held and sent as plain text under "password". When it is empty the key is absent, so an update
  // can change other fields without mentioning a password.
  std::string Password;
  // Travels in the body only. The path of a user has a fixed "admin" segment and does not depend
  // on this value.
  std::string DatabaseName;
  std::string LDAPAuthType;
  // Kept as text; no format is checked or converted in this record.
  std::string DeleteAfterDate;
};

// Describes one element of the "roles" array, which the DatabaseUser table refers to through its
// Roles member.
template <>
struct JsonRecord<Role> {
  static constexpr const char* name = "Role";
  static constexpr auto fields =
      std::make_tuple(Field{"roleName", &Role::RoleName, kOmitEmpty},
                      Field{"databaseName", &Role::DatabaseName, kOmitEmpty},
                      Field{"collectionName", &Role::CollectionName, kOmitEmpty});
};

template <>
struct JsonRecord<DatabaseUser> {
  static constexpr const char* name = "DatabaseUser";
  // Members without a value drop out of the body. A user with Username "ann" and one Role whose
  // RoleName is "read" becomes {"roles":[{"roleName":"read"}],"username":"ann"}.
  static constexpr auto fields =
      std::make_tuple(Field{"roles", &DatabaseUser::Roles, kOmitEmpty},
                      Field{"groupId", &DatabaseUser::GroupID, kOmitEmpty},
                      Field{"username", &DatabaseUser::Username, kOmitEmpty},
                      Field{"password", &DatabaseUser::Password, kOmitEmpty},
                      Field{"databaseName", &DatabaseUser::DatabaseName, kOmitEmpty},
                      Field{"ldapAuthType", &DatabaseUser::LDAPAuthType, kOmitEmpty},
                      Field{"deleteAfterDate", &DatabaseUser::DeleteAfterDate, kOmitEmpty});
};

// Lists, reads, creates, changes and deletes the database users of a project.
class DatabaseUsersService {
 public:
  // Lets an implementation be destroyed correctly through a pointer to the interface.
  virtual ~DatabaseUsersService() = default;
  // GET groups/{project}/databaseUsers (one page).
  virtual Ret<std::vector<DatabaseUser>> List(const Context* ctx, const std::string& groupID,
                                              const ListOptions* opts) = 0;
  // GET groups/{project}/databaseUsers/admin/{username}.
  virtual Ret<DatabaseUser> Get(const Context* ctx, const std::string& groupID,
                                const std::string& username) = 0;
  // POST groups/{project}/databaseUsers with the user.
  virtual Ret<DatabaseUser> Create(const Context* ctx, const std::string& groupID,
                                   const DatabaseUser& createRequest) = 0;
  // PATCH groups/{project}/databaseUsers/admin/{username} with the user.
  virtual Ret<DatabaseUser> Update(const Context* ctx, const std::string& groupID,
                                   const std::string& username,
                                   const DatabaseUser& updateRequest) = 0;
  // DELETE groups/{project}/databaseUsers/admin/{username}.
  virtual RespErr Delete(const Context* ctx, const std::string& groupID,
                         const std::string& username) = 0;
};

// The DatabaseUsersService of a Client.
class DatabaseUsersServiceOp final : public DatabaseUsersService {
 public:
  // Only copies the pointer; the client is neither checked nor contacted here.
  explicit DatabaseUsersServiceOp(Client* client) : client_(client) {}
  Ret<std::vector<DatabaseUser>> List(const Context* ctx, const std::string& groupID,
                                      const ListOptions* opts) override;
  Ret<DatabaseUser> Get(const Context* ctx, const std::string& groupID,
                        const std::string& username) override;
  Ret<DatabaseUser> Create(const Context* ctx, const std::string& groupID,
                           const DatabaseUser& createRequest) override;
  Ret<DatabaseUser> Update(const Context* ctx, const std::string& groupID,
                           const std::string& username, const DatabaseUser& updateRequest) override;
  RespErr Delete(const Context* ctx, const std::string& groupID,
                 const std::string& username) override;

 private:
  // Not owned. It must be valid for as long as methods of this object are called, since each of
  // them dereferences it.
  Client* client_;
};

}  // namespace korvaneombrix
