#pragma once
// Composite identifiers: several named values packed into one resource identifier.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvaneombrix {

// Name -> value pairs of a composite identifier.
using StateIDValues = std::map<std::string, std::string>;

// Packs the pairs as "base64(name):base64(value)" pieces joined by "-".
std::string EncodeStateID(const StateIDValues& values);

// Unpacks a composite identifier; faulty base64 is logged and decoded partially.
StateIDValues DecodeStateID(const std::string& state_id);

// The values named by an import identifier, keyed by `names`: either the user's form, the values
// joined by "-" in the order of `names`, or the resource identifier the host shows in state (a
// composite identifier holding every one of `names`). In the user's form only the value at
// `free` may hold hyphens: the values before it are split off from the start and the ones after
// it from the end. Nothing when a value is missing or empty.
std::optional<StateIDValues> ParseImportID(const std::string& id,
                                           const std::vector<std::string>& names, size_t free);

}  // namespace korvaneombrix
