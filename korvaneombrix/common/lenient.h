#pragma once
// Lenient conversions of attribute values: a value that does not convert gives the kind's zero
// value instead of an error. Map-valued settings (`bi_connector`, `advanced_configuration`)
// arrive as text, so these decide how "true", "0x400" or "4" are read.

#include <cstdint>
#include <string>

#include "plugin/value.h"

namespace korvaneombrix {

// true for true, a non-zero number, or "1", "t", "T", "TRUE", "true", "True"; else false.
bool ToBool(const plugin::Value& v);
// Integers as they are, floats cut toward zero, booleans 1/0, text read as a signed 64-bit
// integer with a "0x"/"0X" (hexadecimal) or "0" (octal) prefix; anything else 0.
int64_t ToInt(const plugin::Value& v);
// Text as it is, booleans "true"/"false", numbers in decimal digits; null gives "".
std::string ToText(const plugin::Value& v);
// Absent reference gives "", else ToText of the value.
std::string ToText(const plugin::Value* v);
// Numbers as they are, booleans 1/0, text read as a 32-bit float; anything else 0.
double ToFloat(const plugin::Value& v);

}  // namespace korvaneombrix
