/*
 * Defines the records exchanged for API keys, the tables that map them to JSON, and an abstract
 * service with its Client-backed implementation. APIKeyInput is what Create and Update send and
 * APIKey is what comes back, while APIKeysResponse is the envelope that List unwraps. The
 * JsonRecord specialisations tie member pointers to JSON keys, so a new member needs an entry
 * there as well as in its struct. Callers can hold the interface and leave the choice of
 * implementation to whoever builds it.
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
  std::string group_id;
  std::string org_id;
  std::string role_name;
};

// One programmatic API key.
struct APIKey {
  std::string id;
  std::string desc;
  // Roles come back as records with group, organisation and role name, unlike the plain strings of
  // APIKeyInput, so a key that was read cannot be passed to Update without converting them.
  std::vector<APIKeyRole> roles;
  // This is an ordinary member, so copying or serialising an APIKey takes the private key along
  // with the rest.
  std::string private_key;
  std::string public_key;
};

// The body of key creation and change.
struct APIKeyInput {
  std::string desc;
  std::vector<std::string> roles;
};

// The list answer of the key list operations.
struct APIKeysResponse {
  std::vector<Link> links;
  std::vector<APIKey> results;
  // The initialiser matters because a plain integer would otherwise be indeterminate in a
  // default-initialised record; the vectors start empty by themselves.
  int64_t total_count = 0;
};

// Each specialisation must be declared before code that would instantiate JsonRecord for its type,
// which is why they sit in the header beside the structs.
template <>
struct JsonRecord<APIKeyRole> {
  static constexpr const char* name = "APIKeyRole";
  // The strings are the service's spelling and the pointers are ours: renaming group_id here
  // leaves "groupId" unchanged, whereas editing the string changes the JSON.
  static constexpr auto fields =
      std::make_tuple(Field{"groupId", &APIKeyRole::group_id, kOmitEmpty},
                      Field{"orgId", &APIKeyRole::org_id, kOmitEmpty},
                      Field{"roleName", &APIKeyRole::role_name, kOmitEmpty});
};

// The roles entry holds APIKeyRole elements, whose own table is declared just above.
template <>
struct JsonRecord<APIKey> {
  static constexpr const char* name = "APIKey";
  static constexpr auto fields = std::make_tuple(
      Field{"id", &APIKey::id, kOmitEmpty}, Field{"desc", &APIKey::desc, kOmitEmpty},
      Field{"roles", &APIKey::roles, kOmitEmpty},
      Field{"privateKey", &APIKey::private_key, kOmitEmpty},
      Field{"publicKey", &APIKey::public_key, kOmitEmpty});
};

template <>
struct JsonRecord<APIKeyInput> {
  static constexpr const char* name = "APIKeyInput";
  static constexpr auto fields = std::make_tuple(Field{"desc", &APIKeyInput::desc, kOmitEmpty},
                                                 Field{"roles", &APIKeyInput::roles, kOmitEmpty});
};

template <>
struct JsonRecord<APIKeysResponse> {
  // Starts with a lower-case letter, unlike the C++ type, so do not derive one from the other.
  static constexpr const char* name = "apiKeysResponse";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &APIKeysResponse::links, kOmitEmpty},
                      Field{"results", &APIKeysResponse::results, kOmitEmpty},
                      Field{"totalCount", &APIKeysResponse::total_count, kOmitEmpty});
};

// Lists, reads, creates, changes and deletes the API keys of an organisation.
class APIKeysService {
 public:
  // Virtual so that an implementation can be destroyed through a pointer to this interface.
  virtual ~APIKeysService() = default;
  // GET orgs/{org}/apiKeys (one page).
  virtual Ret<std::vector<APIKey>> List(const Context* ctx, const std::string& org_id,
                                        const ListOptions* opts) = 0;
  // GET orgs/{org}/apiKeys/{key}.
  virtual Ret<APIKey> Get(const Context* ctx, const std::string& org_id,
                          const std::string& api_key_id) = 0;
  // POST orgs/{org}/apiKeys with the input.
  virtual Ret<APIKey> Create(const Context* ctx, const std::string& org_id,
                             const APIKeyInput& create_request) = 0;
  // PATCH orgs/{org}/apiKeys/{key} with the input.
  virtual Ret<APIKey> Update(const Context* ctx, const std::string& org_id,
                             const std::string& api_key_id, const APIKeyInput& update_request) = 0;
  // DELETE orgs/{org}/apiKeys/{key}.
  virtual RespErr Delete(const Context* ctx, const std::string& org_id,
                         const std::string& api_key_id) = 0;
};

// The APIKeysService of a Client.
class APIKeysServiceOp final : public APIKeysService {
 public:
  explicit APIKeysServiceOp(Client* client) : client_(client) {}
  Ret<std::vector<APIKey>> List(const Context* ctx, const std::string& org_id,
                                const ListOptions* opts) override;
  Ret<APIKey> Get(const Context* ctx, const std::string& org_id,
                  const std::string& api_key_id) override;
  Ret<APIKey> Create(const Context* ctx, const std::string& org_id,
                     const APIKeyInput& create_request) override;
  Ret<APIKey> Update(const Context* ctx, const std::string& org_id, const std::string& api_key_id,
                     const APIKeyInput& update_request) override;
  RespErr Delete(const Context* ctx, const std::string& org_id,
                 const std::string& api_key_id) override;

 private:
  // Not owned: nothing here deletes the Client, and the methods dereference it without a null
  // test, so it must be valid and outlive this object.
  Client* client_;
};

}  // namespace korvaneombrix
