/*
 * Defines the records for programmatic API keys, the tables that tie their members to JSON names,
 * and an abstract service with its Client-backed implementation. A caller fills an APIKeyInput for
 * creation or change and gets an APIKey back. A list answer is described by apiKeysResponse, but
 * the service interface hands out just the vector of keys.
 */
#pragma once
// Programmatic API keys of an organisation.

#include <string>
#include <tuple>
#include <vector>

#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "client/korvaneombrix/link.h"

namespace korvaneombrix {

// One role of a key.
struct APIKeyRole {
  std::string GroupID;
  std::string OrgID;
  std::string RoleName;
};

// One programmatic API key.
struct APIKey {
  std::string ID;
  std::string Desc;
  // Full role records, unlike the plain strings in APIKeyInput, so roles that were read cannot be
  // assigned straight into an input.
  std::vector<APIKeyRole> Roles;
  std::string PrivateKey;
  std::string PublicKey;
};

// The body of key creation and change.
struct APIKeyInput {
  std::string Desc;
  // Strings rather than APIKeyRole records; a caller who wants to keep existing roles has to build
  // this list from them.
  std::vector<std::string> Roles;
};

// The list answer of the key list operations.
struct apiKeysResponse {
  std::vector<Link> Links;
  std::vector<APIKey> Results;
  // Belongs to the envelope and does not reach callers of List, whose return type is a vector of
  // keys.
  int64_t TotalCount = 0;
};

// Each Field pairs a JSON name with a member pointer, so the spelling in quotes is what counts on
// the wire: "groupId" goes with GroupID.
template <>
struct JsonRecord<APIKeyRole> {
  static constexpr const char* name = "APIKeyRole";
  static constexpr auto fields =
      std::make_tuple(Field{"groupId", &APIKeyRole::GroupID, kOmitEmpty},
                      Field{"orgId", &APIKeyRole::OrgID, kOmitEmpty},
                      Field{"roleName", &APIKeyRole::RoleName, kOmitEmpty});
};

template <>
struct JsonRecord<APIKey> {
  static constexpr const char* name = "APIKey";
  static constexpr auto fields = std::make_tuple(
      Field{"id", &APIKey::ID, kOmitEmpty}, Field{"desc", &APIKey::Desc, kOmitEmpty},
      Field{"roles", &APIKey::Roles, kOmitEmpty},
      Field{"privateKey", &APIKey::PrivateKey, kOmitEmpty},
      Field{"publicKey", &APIKey::PublicKey, kOmitEmpty});
};

// Both fields are marked kOmitEmpty, so an empty Desc or Roles counts as not given rather than as
// a value to send.
template <>
struct JsonRecord<APIKeyInput> {
  static constexpr const char* name = "APIKeyInput";
  static constexpr auto fields = std::make_tuple(Field{"desc", &APIKeyInput::Desc, kOmitEmpty},
                                                 Field{"roles", &APIKeyInput::Roles, kOmitEmpty});
};

// The explicit specialisation has to be declared before any code makes the compiler instantiate
// JsonRecord for this type.
template <>
struct JsonRecord<apiKeysResponse> {
  static constexpr const char* name = "apiKeysResponse";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &apiKeysResponse::Links, kOmitEmpty},
                      Field{"results", &apiKeysResponse::Results, kOmitEmpty},
                      Field{"totalCount", &apiKeysResponse::TotalCount, kOmitEmpty});
};

// Lists, reads, creates, changes and deletes the API keys of an organisation.
class APIKeysService {
 public:
  // Virtual so that an implementation can be deleted through a pointer to this interface.
  virtual ~APIKeysService() = default;
  // GET orgs/{org}/apiKeys (one page).
  virtual Ret<std::vector<APIKey>> List(const Context* ctx, const std::string& orgID,
                                        const ListOptions* opts) = 0;
  // GET orgs/{org}/apiKeys/{key}.
  virtual Ret<APIKey> Get(const Context* ctx, const std::string& orgID,
                          const std::string& apiKeyID) = 0;
  // POST orgs/{org}/apiKeys with the input.
  virtual Ret<APIKey> Create(const Context* ctx, const std::string& orgID,
                             const APIKeyInput& createRequest) = 0;
  // PATCH orgs/{org}/apiKeys/{key} with the input.
  virtual Ret<APIKey> Update(const Context* ctx, const std::string& orgID,
                             const std::string& apiKeyID, const APIKeyInput& updateRequest) = 0;
  // DELETE orgs/{org}/apiKeys/{key}.
  virtual RespErr Delete(const Context* ctx, const std::string& orgID,
                         const std::string& apiKeyID) = 0;
};

// The APIKeysService of a Client.
class APIKeysServiceOp final : public APIKeysService {
 public:
  // Just stores the pointer and makes no call on the client, which must be usable by the time a
  // method sends a request.
  explicit APIKeysServiceOp(Client* client) : client_(client) {}
  Ret<std::vector<APIKey>> List(const Context* ctx, const std::string& orgID,
                                const ListOptions* opts) override;
  Ret<APIKey> Get(const Context* ctx, const std::string& orgID,
                  const std::string& apiKeyID) override;
  Ret<APIKey> Create(const Context* ctx, const std::string& orgID,
                     const APIKeyInput& createRequest) override;
  Ret<APIKey> Update(const Context* ctx, const std::string& orgID, const std::string& apiKeyID,
                     const APIKeyInput& updateRequest) override;
  RespErr Delete(const Context* ctx, const std::string& orgID,
                 const std::string& apiKeyID) override;

 private:
  // Not owned: nothing here deletes it, so the client must outlive this object.
  Client* client_;
};

}  // namespace korvaneombrix
