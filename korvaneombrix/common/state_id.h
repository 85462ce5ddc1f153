#pragma once
// Composite identifiers: several named values packed into one resource identifier.

#include <map>
#include <string>

namespace korvaneombrix {

// Name -> value pairs of a composite identifier.
using StateIDValues = std::map<std::string, std::string>;

// Packs the pairs as "base64(name):base64(value)" pieces joined by "-".
std::string encodeStateID(const StateIDValues& values);

// Unpacks a composite identifier; faulty base64 is logged and decoded partially.
StateIDValues decodeStateID(const std::string& stateID);

}  // namespace korvaneombrix
