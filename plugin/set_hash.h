#pragma once
// Set element identity: hashes, keys and the set-to-list order.

#include <cstdint>
#include <string>

#include "plugin/value.h"

namespace plugin {

// The framework's hash of a set element: CRC-32 of a canonical serialisation.
int64_t DefaultSetHash(const Value& element);
// The element key: decimal text of the absolute value of the hash.
std::string SetKey(int64_t hash);

}  // namespace plugin
