#pragma once
// The private-IP-only mode of a project's peering connections.

#include <optional>
#include <string>
#include <tuple>

#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix {

// The project's private-IP-only switch.
struct PrivateIPMode {
  std::optional<bool> enabled;
};

template <>
struct JsonRecord<PrivateIPMode> {
  static constexpr const char* name = "PrivateIPMode";
  static constexpr auto fields =
      std::make_tuple(Field{"enabled", &PrivateIPMode::enabled, kOmitEmpty});
};

// Reads and sets the private IP mode of a project.
class PrivateIpModeService {
 public:
  virtual ~PrivateIpModeService() = default;
  // GET groups/{project}/privateIpMode.
  virtual Ret<PrivateIPMode> Get(const Context* ctx, const std::string& group_id) = 0;
  // PATCH groups/{project}/privateIpMode with the switch.
  virtual Ret<PrivateIPMode> Update(const Context* ctx, const std::string& group_id,
                                    const PrivateIPMode& update_request) = 0;
};

// The PrivateIpModeService of a Client.
class PrivateIpModeServiceOp final : public PrivateIpModeService {
 public:
  explicit PrivateIpModeServiceOp(Client* client) : client_(client) {}
  Ret<PrivateIPMode> Get(const Context* ctx, const std::string& group_id) override;
  Ret<PrivateIPMode> Update(const Context* ctx, const std::string& group_id,
                            const PrivateIPMode& update_request) override;

 private:
  Client* client_;
};

}  // namespace korvaneombrix
