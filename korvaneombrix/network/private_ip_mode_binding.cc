// The private IP mode's attributes: the project it belongs to and its switch.
#include "korvaneombrix/network/private_ip_mode_binding.h"

namespace korvaneombrix {

using plugin::Kind;

const plugin::Binding<PrivateIPMode>& PrivateIPModeBinding() {
  static const plugin::Binding<PrivateIPMode> kBinding({
      // In the request path and the resource's id, not in the record.
      plugin::Accessor<PrivateIPMode>(
          "project_id", nullptr, nullptr,
          {.type = Kind::String,
           .required = true,
           .description = "Identifier of the project whose mode is managed."},
          {plugin::RequiresReplace("the mode belongs to one project")}),
      plugin::Member(
          "enabled", &PrivateIPMode::enabled,
          {.type = Kind::Bool,
           .required = true,
           .description = "Whether the project's peering connections use private IP addresses "
                          "only."}),
  });
  return kBinding;
}

}  // namespace korvaneombrix
