#pragma once
// JSON values (stored state and the JSON form of DynamicValue) decoded against a wire type.

#include <string_view>

#include "base/error.h"
#include "plugin/type.h"
#include "plugin/value.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

struct JsonDecodeOptions {
  // Drop object attributes the type does not have instead of failing.
  bool drop_unknown_attributes = false;
};

// Decodes JSON text under `t`: a missing object attribute is null. Never throws.
Result<Value> JsonDecode(std::string_view text, const Type& t, JsonDecodeOptions opts = {});
// Decodes an already parsed JSON value under `t`.
Result<Value> JsonDecodeValue(const nlohmann::json& j, const Type& t, JsonDecodeOptions opts = {});

}  // namespace plugin
