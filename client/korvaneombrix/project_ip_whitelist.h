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
  std::string Comment;
  std::string GroupID;
  std::string CIDRBlock;
  std::string IPAddress;
  std::string DeleteAfterDate;
};

template <>
struct JsonRecord<ProjectIPWhitelist> {
  static constexpr const char* name = "ProjectIPWhitelist";
  static constexpr auto fields =
      std::make_tuple(Field{"comment", &ProjectIPWhitelist::Comment, kOmitEmpty},
                      Field{"groupId", &ProjectIPWhitelist::GroupID, kOmitEmpty},
                      Field{"cidrBlock", &ProjectIPWhitelist::CIDRBlock, kOmitEmpty},
                      Field{"ipAddress", &ProjectIPWhitelist::IPAddress, kOmitEmpty},
                      Field{"deleteAfterDate", &ProjectIPWhitelist::DeleteAfterDate, kOmitEmpty});
};

// Lists, reads, adds, replaces and removes the whitelist entries of a project.
class ProjectIPWhitelistService {
 public:
  virtual ~ProjectIPWhitelistService() = default;
  // GET groups/{project}/whitelist (one page).
  virtual Ret<std::vector<ProjectIPWhitelist>> List(const Context* ctx, const std::string& groupID,
                                                    const ListOptions* opts) = 0;
  // GET groups/{project}/whitelist/{entry}.
  virtual Ret<ProjectIPWhitelist> Get(const Context* ctx, const std::string& groupID,
                                      const std::string& whiteListEntry) = 0;
  // POST groups/{project}/whitelist with the entries as a JSON array.
  virtual Ret<std::vector<ProjectIPWhitelist>> Create(
      const Context* ctx, const std::string& groupID,
      const std::vector<ProjectIPWhitelist>& createRequest) = 0;
  // POST groups/{project}/whitelist/{entry} with the entries as a JSON array.
  virtual Ret<std::vector<ProjectIPWhitelist>> Update(
      const Context* ctx, const std::string& groupID, const std::string& whitelistEntry,
      const std::vector<ProjectIPWhitelist>& updateRequest) = 0;
  // DELETE groups/{project}/whitelist/{entry}.
  virtual RespErr Delete(const Context* ctx, const std::string& groupID,
                         const std::string& whitelistEntry) = 0;
};

// The ProjectIPWhitelistService of a Client.
class ProjectIPWhitelistServiceOp final : public ProjectIPWhitelistService {
 public:
  explicit ProjectIPWhitelistServiceOp(Client* client) : client_(client) {}
  Ret<std::vector<ProjectIPWhitelist>> List(const Context* ctx, const std::string& groupID,
                                            const ListOptions* opts) override;
  Ret<ProjectIPWhitelist> Get(const Context* ctx, const std::string& groupID,
                              const std::string& whiteListEntry) override;
  Ret<std::vector<ProjectIPWhitelist>> Create(
      const Context* ctx, const std::string& groupID,
      const std::vector<ProjectIPWhitelist>& createRequest) override;
  Ret<std::vector<ProjectIPWhitelist>> Update(
      const Context* ctx, const std::string& groupID, const std::string& whitelistEntry,
      const std::vector<ProjectIPWhitelist>& updateRequest) override;
  RespErr Delete(const Context* ctx, const std::string& groupID,
                 const std::string& whitelistEntry) override;

 private:
  Client* client_;
};

}  // namespace korvaneombrix
