#pragma once
// Argument errors of the service operations, raised before any request.

#include <string>

#include "base/error.h"

namespace korvaneombrix {

// The error "<arg> is invalid because <reason>".
base::Error NewArgError(const std::string& arg, const std::string& reason);

}  // namespace korvaneombrix
