// Argument errors of the service operations.
#include "client/korvaneombrix/errors.h"

namespace korvaneombrix {

base::Error NewArgError(const std::string& arg, const std::string& reason) {
  return base::Error(arg + " is invalid because " + reason);
}

}  // namespace korvaneombrix
