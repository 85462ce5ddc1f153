// Argument errors of the service operations.
#include "client/korvaneombrix/errors.h"

namespace korvaneombrix {

plugin::Error NewArgError(const std::string& arg, const std::string& reason) {
  return plugin::Error(arg + " is invalid because " + reason);
}

}  // namespace korvaneombrix
