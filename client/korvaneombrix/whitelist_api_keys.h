/*
 * Describes the whitelist data of an API key, its mapping to JSON and the operations on it. New
 * entries go out as a vector of WhitelistAPIKeysReq, and answers come back as a single
 * WhitelistAPIKey or as the WhitelistAPIKeys envelope. The JsonRecord specialisations tie the
 * members to their JSON keys. AttachServices gives a Client its WhitelistAPIKeysServiceOp, which
 * sends its requests through that same Client.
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
  std::string CidrBlock;
  // Starts at 0 so that an answer without "count" leaves a defined value.
  int64_t Count = 0;
  std::string Created;
  std::string IPAddress;
  std::string LastUsed;
  std::string LastUsedAddress;
  // Links of this one entry; the envelope has its own list.
  std::vector<Link> Links;
};

// The whitelist of a key.
struct WhitelistAPIKeys {
  std::vector<WhitelistAPIKey> Results;
  // FetchWithLinks copies this list into the Response when the answer held a "links" array, so
  // List offers it in both places.
  std::vector<Link> Links;
  // Can exceed Results.size() when the answer is one page of a longer list: with 250 entries and a
  // page size of 100, the emulator sends 100 results and a total of 250.
  int64_t TotalCount = 0;
};

// One entry to add.
struct WhitelistAPIKeysReq {
  std::string IPAddress;
  std::string CidrBlock;
};

// A member added to the struct needs a Field here as well, because the table is what pairs it with
// a JSON key.
template <>
struct JsonRecord<WhitelistAPIKey> {
  static constexpr const char* name = "WhitelistAPIKey";
  static constexpr auto fields =
      std::make_tuple(Field{"cidrBlock", &WhitelistAPIKey::CidrBlock, kOmitEmpty},
                      Field{"count", &WhitelistAPIKey::Count, kOmitEmpty},
                      Field{"created", &WhitelistAPIKey::Created, kOmitEmpty},
                      Field{"ipAddress", &WhitelistAPIKey::IPAddress, kOmitEmpty},
                      Field{"lastUsed", &WhitelistAPIKey::LastUsed, kOmitEmpty},
                      Field{"lastUsedAddress", &WhitelistAPIKey::LastUsedAddress, kOmitEmpty},
                      Field{"links", &WhitelistAPIKey::Links, kOmitEmpty});
};

// The "results" elements are records themselves, described by the specialisation for
// WhitelistAPIKey above.
template <>
struct JsonRecord<WhitelistAPIKeys> {
  static constexpr const char* name = "WhitelistAPIKeys";
  static constexpr auto fields =
      std::make_tuple(Field{"results", &WhitelistAPIKeys::Results, kOmitEmpty},
                      Field{"links", &WhitelistAPIKeys::Links, kOmitEmpty},
                      Field{"totalCount", &WhitelistAPIKeys::TotalCount, kOmitEmpty});
};

// Both members carry kOmitEmpty, since an entry can be given by address or by block, with the
// other string left empty.
template <>
struct JsonRecord<WhitelistAPIKeysReq> {
  static constexpr const char* name = "WhitelistAPIKeysReq";
  static constexpr auto fields =
      std::make_tuple(Field{"ipAddress", &WhitelistAPIKeysReq::IPAddress, kOmitEmpty},
                      Field{"cidrBlock", &WhitelistAPIKeysReq::CidrBlock, kOmitEmpty});
};

// Lists, reads, adds and removes the whitelist entries of an API key.
class WhitelistAPIKeysService {
 public:
  // Virtual so that deleting a service through this interface also runs the destructor of the
  // implementation.
  virtual ~WhitelistAPIKeysService() = default;
  // GET orgs/{org}/apiKeys/{key}/whitelist: the whole envelope.
  virtual Ret<WhitelistAPIKeys> List(const Context* ctx, const std::string& orgID,
                                     const std::string& apiKeyID) = 0;
  // GET orgs/{org}/apiKeys/{key}/whitelist/{address}.
  virtual Ret<WhitelistAPIKey> Get(const Context* ctx, const std::string& orgID,
                                   const std::string& apiKeyID, const std::string& ipAddress) = 0;
  // POST orgs/{org}/apiKeys/{key}/whitelist with the entries as a JSON array.
  virtual Ret<WhitelistAPIKeys> Create(const Context* ctx, const std::string& orgID,
                                       const std::string& apiKeyID,
                                       const std::vector<WhitelistAPIKeysReq>& createRequest) = 0;
  // DELETE orgs/{org}/apiKeys/{key}/whitelist/{address}.
  virtual RespErr Delete(const Context* ctx, const std::string& orgID, const std::string& apiKeyID,
                         const std::string& ipAddress) = 0;
};

// The WhitelistAPIKeysService of a Client.
class WhitelistAPIKeysServiceOp final : public WhitelistAPIKeysService {
 public:
  // Keeps the address of the client, which must therefore stay in place for as long as the service
  // is used.
  explicit WhitelistAPIKeysServiceOp(Client* client) : client_(client) {}
  Ret<WhitelistAPIKeys> List(const Context* ctx, const std::string& orgID,
                             const std::string& apiKeyID) override;
  Ret<WhitelistAPIKey> Get(const Context* ctx, const std::string& orgID,
                           const std::string& apiKeyID, const std::string& ipAddress) override;
  Ret<WhitelistAPIKeys> Create(const Context* ctx, const std::string& orgID,
                               const std::string& apiKeyID,
                               const std::vector<WhitelistAPIKeysReq>& createRequest) override;
  RespErr Delete(const Context* ctx, const std::string& orgID, const std::string& apiKeyID,
                 const std::string& ipAddress) override;

 private:
  // Not owned: the Client holds this service in a unique_ptr, so ownership runs the other way.
  Client* client_;
};

}  // namespace korvaneombrix
