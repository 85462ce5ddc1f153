#pragma once
// Argument errors of the service operations, raised before any request.

#include <string>

#include "plugin/error.h"

namespace korvaneombrix {

// The error "<arg> is invalid because <reason>".
plugin::Error NewArgError(const std::string& arg, const std::string& reason);

}  // namespace korvaneombrix
