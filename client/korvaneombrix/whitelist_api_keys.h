/*
 * Declares the records exchanged when reading and changing an API key's whitelist, their mapping
 * to JSON, and the service that carries them. The JsonRecord specializations pair each JSON key
 * with a pointer to the struct member that holds its value, so the structs themselves stay plain
 * data. Callers work with the abstract service, while the final class implements it on top of a
 * Client it merely points to.
 */
#pragma once
// The addresses from which one programmatic API key may be used.

#include <string>
#include <tuple>
#include <vector>

#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "client/korvaneombrix/link.h"

namespace korvaneombrix {

// One whitelist entry of a key.
struct WhitelistAPIKey {
  std::string cidr_block;
  int64_t count = 0;
  // Kept as the text the API uses; nothing here turns it into a time value. The same holds for
  // last_used.
  std::string created;
  std::string ip_address;
  std::string last_used;
  std::string last_used_address;
  std::vector<Link> links;
};

// The whitelist of a key.
struct WhitelistAPIKeys {
  std::vector<WhitelistAPIKey> results;
  std::vector<Link> links;
  // A JSON member of its own, not derived from results, so it can differ from results.size() when
  // the answer holds one page of a longer list.
  int64_t total_count = 0;
};

// One entry to add.
struct WhitelistAPIKeysReq {
  std::string ip_address;
  std::string cidr_block;
};

// A member added to the struct needs a Field here too, or it has no JSON key. The tuple lets
// string, integer and vector members stand side by side, since each Field depends on the type of
// its member.
template <>
struct JsonRecord<WhitelistAPIKey> {
  static constexpr const char* name = "WhitelistAPIKey";
  static constexpr auto fields =
      std::make_tuple(Field{"cidrBlock", &WhitelistAPIKey::cidr_block, kOmitEmpty},
                      Field{"count", &WhitelistAPIKey::count, kOmitEmpty},
                      Field{"created", &WhitelistAPIKey::created, kOmitEmpty},
                      Field{"ipAddress", &WhitelistAPIKey::ip_address, kOmitEmpty},
                      Field{"lastUsed", &WhitelistAPIKey::last_used, kOmitEmpty},
                      Field{"lastUsedAddress", &WhitelistAPIKey::last_used_address, kOmitEmpty},
                      Field{"links", &WhitelistAPIKey::links, kOmitEmpty});
};

// The elements of results are records themselves and rely on the WhitelistAPIKey specialization
// above.
template <>
struct JsonRecord<WhitelistAPIKeys> {
  static constexpr const char* name = "WhitelistAPIKeys";
  static constexpr auto fields =
      std::make_tuple(Field{"results", &WhitelistAPIKeys::results, kOmitEmpty},
                      Field{"links", &WhitelistAPIKeys::links, kOmitEmpty},
                      Field{"totalCount", &WhitelistAPIKeys::total_count, kOmitEmpty});
};

// Create passes a vector of these records as its body, so this mapping describes one element of
// the array.
template <>
struct JsonRecord<WhitelistAPIKeysReq> {
  static constexpr const char* name = "WhitelistAPIKeysReq";
  static constexpr auto fields =
      std::make_tuple(Field{"ipAddress", &WhitelistAPIKeysReq::ip_address, kOmitEmpty},
                      Field{"cidrBlock", &WhitelistAPIKeysReq::cidr_block, kOmitEmpty});
};

// Lists, reads, adds and removes the whitelist entries of an API key.
class WhitelistAPIKeysService {
 public:
  // Virtual so that an implementation can be destroyed through a pointer to this interface.
  virtual ~WhitelistAPIKeysService() = default;
  // GET orgs/{org}/apiKeys/{key}/whitelist: the whole envelope.
  virtual Ret<WhitelistAPIKeys> List(const Context* ctx, const std::string& org_id,
                                     const std::string& api_key_id) = 0;
  // GET orgs/{org}/apiKeys/{key}/whitelist/{address}.
  virtual Ret<WhitelistAPIKey> Get(const Context* ctx, const std::string& org_id,
                                   const std::string& api_key_id,
                                   const std::string& ip_address) = 0;
  // POST orgs/{org}/apiKeys/{key}/whitelist with the entries as a JSON array.
  virtual Ret<WhitelistAPIKeys> Create(const Context* ctx, const std::string& org_id,
                                       const std::string& api_key_id,
                                       const std::vector<WhitelistAPIKeysReq>& create_request) = 0;
  // DELETE orgs/{org}/apiKeys/{key}/whitelist/{address}.
  virtual RespErr Delete(const Context* ctx, const std::string& org_id,
                         const std::string& api_key_id, const std::string& ip_address) = 0;
};

// The WhitelistAPIKeysService of a Client.
class WhitelistAPIKeysServiceOp final : public WhitelistAPIKeysService {
 public:
  // Stores the pointer without taking ownership. AttachServices passes the very Client that keeps
  // this service, so the two refer to each other and the Client must stay at the same address
  // while the service is in use.
  explicit WhitelistAPIKeysServiceOp(Client* client) : client_(client) {}
  Ret<WhitelistAPIKeys> List(const Context* ctx, const std::string& org_id,
                             const std::string& api_key_id) override;
  Ret<WhitelistAPIKey> Get(const Context* ctx, const std::string& org_id,
                           const std::string& api_key_id, const std::string& ip_address) override;
  Ret<WhitelistAPIKeys> Create(const Context* ctx, const std::string& org_id,
                               const std::string& api_key_id,
                               const std::vector<WhitelistAPIKeysReq>& create_request) override;
  RespErr Delete(const Context* ctx, const std::string& org_id, const std::string& api_key_id,
                 const std::string& ip_address) override;

 private:
  // Not owned; each method dereferences it once its arguments pass, so it must not be null.
  Client* client_;
};

}  // namespace korvaneombrix
