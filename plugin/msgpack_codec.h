#pragma once
// DynamicValue msgpack: decoding and encoding against a wire type.

#include <string>
#include <string_view>

#include "base/error.h"
#include "plugin/type.h"
#include "plugin/value.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

// Decodes msgpack bytes under `t`. Empty input is null. Never throws.
Result<Value> MsgpackDecode(std::string_view bytes, const Type& t);
// Encodes `v` under `t`; unknowns are written as d4 00 00. Never throws.
Result<std::string> MsgpackEncode(const Value& v, const Type& t);

// Parses a decimal number text: whole numbers that fit int64 become Int, others Float.
Result<Value> ParseNumberText(std::string_view s);
// The wire type of a value decoded without a schema (for dynamic values).
Type InferType(const Value& v);

}  // namespace plugin
