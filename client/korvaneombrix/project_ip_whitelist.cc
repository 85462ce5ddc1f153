#include "client/korvaneombrix/project_ip_whitelist.h"

#include "client/korvaneombrix/link.h"
#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {
namespace {

// The list answer of the whitelist operations.
struct ProjectIPWhitelistsResponse {
  std::vector<Link> links;
  std::vector<ProjectIPWhitelist> results;
  int64_t total_count = 0;
};

}  // namespace

template <>
struct JsonRecord<ProjectIPWhitelistsResponse> {
  static constexpr const char* name = "projectIPWhitelistsResponse";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &ProjectIPWhitelistsResponse::links, kNever},
                      Field{"results", &ProjectIPWhitelistsResponse::results, kNever},
                      Field{"totalCount", &ProjectIPWhitelistsResponse::total_count, kNever});
};

using namespace service_call;
using Entries = std::vector<ProjectIPWhitelist>;

namespace {
std::string WhitelistPath(const std::string& group_id) {
  return "groups/" + PathEscape(group_id) + "/whitelist";
}
}  // namespace

Ret<Entries> ProjectIPWhitelistServiceOp::List(const Context* ctx, const std::string& group_id,
                                               const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(WhitelistPath(group_id), opts, err);
  if (err) return Ret<Entries>{{}, nullptr, err};
  return FetchResults<ProjectIPWhitelistsResponse>(*client_, ctx,
                                                   client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<ProjectIPWhitelist> ProjectIPWhitelistServiceOp::Get(const Context* ctx,
                                                         const std::string& group_id,
                                                         const std::string& white_list_entry) {
  if (white_list_entry.empty()) return ArgFail<ProjectIPWhitelist>("whiteListEntry", "must be set");
  std::string path = WhitelistPath(group_id) + "/" + PathEscape(white_list_entry);
  return Fetch<ProjectIPWhitelist>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Entries> ProjectIPWhitelistServiceOp::Create(const Context* ctx, const std::string& group_id,
                                                 const Entries& create_request) {
  return FetchResults<ProjectIPWhitelistsResponse>(
      *client_, ctx, client_->NewRequest(ctx, "POST", WhitelistPath(group_id), create_request));
}

Ret<Entries> ProjectIPWhitelistServiceOp::Update(const Context* ctx, const std::string& group_id,
                                                 const std::string& whitelist_entry,
                                                 const Entries& update_request) {
  std::string path = WhitelistPath(group_id) + "/" + PathEscape(whitelist_entry);
  return FetchResults<ProjectIPWhitelistsResponse>(
      *client_, ctx, client_->NewRequest(ctx, "POST", path, update_request));
}

RespErr ProjectIPWhitelistServiceOp::Delete(const Context* ctx, const std::string& group_id,
                                            const std::string& whitelist_entry) {
  if (whitelist_entry.empty()) return ArgFailNoResult("whitelistEntry", "must be set");
  std::string path = WhitelistPath(group_id) + "/" + PathEscape(whitelist_entry);
  return Send(*client_, ctx, client_->NewRequest(ctx, "DELETE", path, kNoBody));
}

}  // namespace korvaneombrix
