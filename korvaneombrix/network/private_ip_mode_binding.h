#pragma once
// The attributes of a project's private IP mode, declared once.

#include "client/korvaneombrix/private_ip_mode.h"
#include "plugin/binding.h"

namespace korvaneombrix {

// The binding of korvaneombrix_private_ip_mode to the service's PrivateIPMode record.
const plugin::Binding<PrivateIPMode>& PrivateIPModeBinding();

}  // namespace korvaneombrix
