#pragma once
// The framework's validators, the string set hash and unique identifiers.

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/schema.h"

namespace plugin {

// Accepts a text equal to one of `valid` ("expected %s to be one of %v, got %s").
ValidateFunc StringInSlice(std::vector<std::string> valid, bool ignore_case);
// Accepts a non-empty text or a non-zero number ("%s must not be empty" / "%s must not be zero").
ValidateFunc NoZeroValues();
// Accepts one IPv4 or IPv6 address ("expected %s to contain a valid IP, got: %s").
ValidateFunc SingleIP();

// CRC-32 (IEEE) of the text's bytes, as a non-negative number.
int64_t HashString(const std::string& s);

// prefix + 18 UTC time digits + an 8-hex-digit process-wide counter.
std::string PrefixedUniqueId(const std::string& prefix);

}  // namespace plugin
