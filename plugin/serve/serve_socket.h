#pragma once
// The plugin's Unix domain socket: a fresh path, its group and mode.

#include <string>

#include "base/error.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

// A fresh socket path "<dir>/plugin<random>" that does not exist yet; <dir> is
// PLUGIN_UNIX_SOCKET_DIR, else TMPDIR, else /tmp. Fails when it would not fit sun_path.
Result<std::string> NewSocketPath();

// Gives the bound socket the group named by PLUGIN_UNIX_SOCKET_GROUP (a name or
// a number) and mode 0660; does nothing when that variable is unset.
Error ApplySocketGroup(const std::string& path);

}  // namespace plugin
