/*
 * Maintains a project's IP whitelist through HTTP requests. Listing, creating and updating all
 * receive the same envelope, which is private to this file, and hand back its entries as a plain
 * vector. Reading one entry decodes a single record, and deletion returns no body. Each entry is
 * addressed by its own text as the last path segment, which makes escaping essential.
 */
#include "client/korvaneombrix/project_ip_whitelist.h"

#include "client/korvaneombrix/link.h"
#include "client/korvaneombrix/service_call.h"

namespace korvaneombrix {
namespace {

// The list answer of the whitelist operations.
struct projectIPWhitelistsResponse {
  std::vector<Link> Links;
  std::vector<ProjectIPWhitelist> Results;
  int64_t TotalCount = 0;
};

}  // namespace

// Kept outside the unnamed namespace because a specialization belongs in the namespace of its
// primary template. It also has to be visible before the operations below decode the type. The
// fields are marked kNever, so writing an envelope would keep an empty list or a zero count.
template <>
struct JsonRecord<projectIPWhitelistsResponse> {
  static constexpr const char* name = "projectIPWhitelistsResponse";
  static constexpr auto fields =
      std::make_tuple(Field{"links", &projectIPWhitelistsResponse::Links, kNever},
                      Field{"results", &projectIPWhitelistsResponse::Results, kNever},
                      Field{"totalCount", &projectIPWhitelistsResponse::TotalCount, kNever});
};

using namespace service_call;
using Entries = std::vector<ProjectIPWhitelist>;

namespace {
std::string WhitelistPath(const std::string& groupID) {
  return "groups/" + PathEscape(groupID) + "/whitelist";
}
}  // namespace

Ret<Entries> ProjectIPWhitelistServiceOp::List(const Context* ctx, const std::string& groupID,
                                               const ListOptions* opts) {
  Error err;
  std::string path = WithListOptions(WhitelistPath(groupID), opts, err);
  // Returning here keeps a path that could not be completed from reaching the client.
  if (err) return Ret<Entries>{{}, nullptr, err};
  return FetchResults<projectIPWhitelistsResponse>(*client_, ctx,
                                                   client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<ProjectIPWhitelist> ProjectIPWhitelistServiceOp::Get(const Context* ctx,
                                                         const std::string& groupID,
                                                         const std::string& whiteListEntry) {
  if (whiteListEntry.empty()) return ArgFail<ProjectIPWhitelist>("whiteListEntry", "must be set");
  std::string path = WhitelistPath(groupID) + "/" + PathEscape(whiteListEntry);
  return Fetch<ProjectIPWhitelist>(*client_, ctx, client_->NewRequest(ctx, "GET", path, kNoBody));
}

Ret<Entries> ProjectIPWhitelistServiceOp::Create(const Context* ctx, const std::string& groupID,
                                                 const Entries& createRequest) {
  // The vector itself is the body, so several entries can be added in one request, and the answer
  // is a list as well.
  return FetchResults<projectIPWhitelistsResponse>(
      *client_, ctx, client_->NewRequest(ctx, "POST", WhitelistPath(groupID), createRequest));
}

Ret<Entries> ProjectIPWhitelistServiceOp::Update(const Context* ctx, const std::string& groupID,
                                                 const std::string& whitelistEntry,
                                                 const Entries& updateRequest) {
  std::string path = WhitelistPath(groupID) + "/" + PathEscape(whitelistEntry);
  // Takes and returns lists like Create; what sets this request apart is the entry at the end of
  // the path.
  return FetchResults<projectIPWhitelistsResponse>(
      *client_, ctx, client_->NewRequest(ctx, "POST", path, updateRequest));
}

RespErr ProjectIPWhitelistServiceOp::Delete(const Context* ctx, const std::string& groupID,
                                            const std::string& whitelistEntry) {
  // Without an entry the path would end in "/whitelist/" and the DELETE would name no particular
  // entry.
  if (whitelistEntry.empty()) return ArgFailNoResult("whitelistEntry", "must be set");
  std::string path = WhitelistPath(groupID) + "/" + PathEscape(whitelistEntry);
  return Send(*client_, ctx, client_->NewRequest(ctx, "DELETE", path, kNoBody));
}

}  // namespace korvaneombrix
