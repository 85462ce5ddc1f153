#pragma once
// Programmatic API keys assigned to a project.

#include <string>
#include <tuple>
#include <vector>

#include "client/korvaneombrix/api_keys.h"
#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix {

// The body of a project assignment.
struct AssignAPIKey {
  std::vector<std::string> roles;
};

template <>
struct JsonRecord<AssignAPIKey> {
  static constexpr const char* name = "AssignAPIKey";
  static constexpr auto fields = std::make_tuple(Field{"roles", &AssignAPIKey::roles, kNever});
};

// Lists, creates, assigns and unassigns the API keys of a project.
class ProjectAPIKeysService {
 public:
  virtual ~ProjectAPIKeysService() = default;
  // GET groups/{project}/apiKeys (one page).
  virtual Ret<std::vector<APIKey>> List(const Context* ctx, const std::string& group_id,
                                        const ListOptions* opts) = 0;
  // POST groups/{project}/apiKeys with the input.
  virtual Ret<APIKey> Create(const Context* ctx, const std::string& group_id,
                             const APIKeyInput& create_request) = 0;
  // PATCH groups/{project}/apiKeys/{key} with the assignment; the answer is not decoded.
  virtual RespErr Assign(const Context* ctx, const std::string& group_id, const std::string& key_id,
                         const AssignAPIKey* assign_api_key_request) = 0;
  // DELETE groups/{project}/apiKeys/{key}.
  virtual RespErr Unassign(const Context* ctx, const std::string& group_id,
                           const std::string& key_id) = 0;
};

// The ProjectAPIKeysService of a Client.
class ProjectAPIKeysOp final : public ProjectAPIKeysService {
 public:
  explicit ProjectAPIKeysOp(Client* client) : client_(client) {}
  Ret<std::vector<APIKey>> List(const Context* ctx, const std::string& group_id,
                                const ListOptions* opts) override;
  Ret<APIKey> Create(const Context* ctx, const std::string& group_id,
                     const APIKeyInput& create_request) override;
  RespErr Assign(const Context* ctx, const std::string& group_id, const std::string& key_id,
                 const AssignAPIKey* assign_api_key_request) override;
  RespErr Unassign(const Context* ctx, const std::string& group_id,
                   const std::string& key_id) override;

 private:
  Client* client_;
};
using ProjectAPIKeysServiceOp = ProjectAPIKeysOp;

}  // namespace korvaneombrix
