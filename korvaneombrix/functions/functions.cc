// The function registry: one line per provider function.
#include "korvaneombrix/functions/functions.h"

namespace korvaneombrix {

void RegisterFunctions(std::map<std::string, std::shared_ptr<plugin::Function>>& f) {
  f["connection_string"] = ConnectionStringFunction();
  f["region"] = RegionFunction();
}

}  // namespace korvaneombrix
