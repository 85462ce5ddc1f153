#pragma once
// The IP whitelist entries of a project.

#include <string>
#include <tuple>
#include <vector>

#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix {

// One whitelist entry: an IP address or a CIDR block.
struct ProjectIPWhitelist {
  std::string comment;
  std::string group_id;
  std::string cidr_block;
  std::string ip_address;
  std::string delete_after_date;
};

template <>
struct JsonRecord<ProjectIPWhitelist> {
  static constexpr const char* name = "ProjectIPWhitelist";
  static constexpr auto fields =
      std::make_tuple(Field{"comment", &ProjectIPWhitelist::comment, kOmitEmpty},
                      Field{"groupId", &ProjectIPWhitelist::group_id, kOmitEmpty},
                      Field{"cidrBlock", &ProjectIPWhitelist::cidr_block, kOmitEmpty},
                      Field{"ipAddress", &ProjectIPWhitelist::ip_address, kOmitEmpty},
                      Field{"deleteAfterDate", &ProjectIPWhitelist::delete_after_date, kOmitEmpty});
};

// Lists, reads, adds, replaces and removes the whitelist entries of a project.
class ProjectIPWhitelistService {
 public:
  virtual ~ProjectIPWhitelistService() = default;
  // GET groups/{project}/whitelist (one page).
  virtual Ret<std::vector<ProjectIPWhitelist>> List(const Context* ctx, const std::string& group_id,
                                                    const ListOptions* opts) = 0;
  // GET groups/{project}/whitelist/{entry}.
  virtual Ret<ProjectIPWhitelist> Get(const Context* ctx, const std::string& group_id,
                                      const std::string& white_list_entry) = 0;
  // POST groups/{project}/whitelist with the entries as a JSON array.
  virtual Ret<std::vector<ProjectIPWhitelist>> Create(
      const Context* ctx, const std::string& group_id,
      const std::vector<ProjectIPWhitelist>& create_request) = 0;
  // POST groups/{project}/whitelist/{entry} with the entries as a JSON array.
  virtual Ret<std::vector<ProjectIPWhitelist>> Update(
      const Context* ctx, const std::string& group_id, const std::string& whitelist_entry,
      const std::vector<ProjectIPWhitelist>& update_request) = 0;
  // DELETE groups/{project}/whitelist/{entry}.
  virtual RespErr Delete(const Context* ctx, const std::string& group_id,
                         const std::string& whitelist_entry) = 0;
};

// The ProjectIPWhitelistService of a Client.
class ProjectIPWhitelistServiceOp final : public ProjectIPWhitelistService {
 public:
  explicit ProjectIPWhitelistServiceOp(Client* client) : client_(client) {}
  Ret<std::vector<ProjectIPWhitelist>> List(const Context* ctx, const std::string& group_id,
                                            const ListOptions* opts) override;
  Ret<ProjectIPWhitelist> Get(const Context* ctx, const std::string& group_id,
                              const std::string& white_list_entry) override;
  Ret<std::vector<ProjectIPWhitelist>> Create(
      const Context* ctx, const std::string& group_id,
      const std::vector<ProjectIPWhitelist>& create_request) override;
  Ret<std::vector<ProjectIPWhitelist>> Update(
      const Context* ctx, const std::string& group_id, const std::string& whitelist_entry,
      const std::vector<ProjectIPWhitelist>& update_request) override;
  RespErr Delete(const Context* ctx, const std::string& group_id,
                 const std::string& whitelist_entry) override;

 private:
  Client* client_;
};

}  // namespace korvaneombrix
