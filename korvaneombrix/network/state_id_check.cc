// Identifier checks of update and delete.
#include "korvaneombrix/network/state_id_check.h"

namespace korvaneombrix {

// Treats a name absent from the map like one with an empty value, and stops at the first; an empty
// list of names passes.
base::Error CheckStateIds(const StateIDValues& ids, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    auto it = ids.find(name);
    if (it == ids.end() || it->second.empty())
      return base::Error("`" + name + "` is missing from the resource id");
  }
  return {};
}

}  // namespace korvaneombrix
