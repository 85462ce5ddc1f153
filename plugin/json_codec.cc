// JSON decoding of values under a wire type.
#include "plugin/json_codec.h"

#include "plugin/msgpack_codec.h"

namespace plugin {
namespace {

using K = Type::K;

// Turns JSON into a Value by walking it together with a wire type. JsonDecode parses the text and
// hands over to JsonDecodeValue, which starts the recursive Decode and turns exceptions into
// errors. Decode extends a dotted path at each step, so a failure names its place, such as
// `disks.0.size`, and the first failure ends the whole decode.
Error At(const std::string& path, const std::string& what) {
  return Error((path.empty() ? std::string("value") : path) + ": " + what);
}

std::string Sub(const std::string& path, const std::string& step) {
  return path.empty() ? step : path + "." + step;
}

Result<Value> Decode(const nlohmann::json& j, const Type& t, const JsonDecodeOptions& o,
                     const std::string& path, int depth) {
  // Bounds the recursion: the top value has depth 0, and up to 64 levels below it are accepted.
  if (depth > 64) return At(path, "value nested too deeply");
  // Null is valid under every type, so it is taken before the type checks, which would refuse it.
  if (j.is_null()) return {Value::Null(), {}};
  switch (t.k) {
    case K::String:
      if (!j.is_string()) return At(path, "string required");
      return {Value(j.get<std::string>()), {}};
    case K::Bool:
      if (!j.is_boolean()) return At(path, "bool required");
      return {Value(j.get<bool>()), {}};
    case K::Number:
      // is_number_integer is also true for unsigned values, so these are tested first.
      // 9223372036854775807 stays an integer; one more no longer fits int64_t and becomes a
      // double.
      if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return {Value(static_cast<double>(u)), {}};
        return {Value(static_cast<int64_t>(u)), {}};
      }
      if (j.is_number_integer()) return {Value(j.get<int64_t>()), {}};
      if (j.is_number_float()) return {Value(j.get<double>()), {}};
      // Numbers written as strings are accepted too: "42" decodes like 42.
      if (j.is_string()) {
        auto r = ParseNumberText(j.get_ref<const std::string&>());
        if (!r.ok()) return At(path, r.err.message());
        return r;
      }
      return At(path, "number required");
    case K::Dynamic: {
      if (!j.is_object() || !j.contains("type") || !j.contains("value"))
        return At(path, "dynamic value must have \"value\" and \"type\"");
      auto dt = TypeFromJson(j["type"]);
      if (!dt.ok()) return At(path, dt.err.message());
      if (dt.value.k == K::Dynamic) return At(path, "dynamic value type must be concrete");
      return Decode(j["value"], dt.value, o, path, depth + 1);
    }
    case K::List:
    case K::Set:
    case K::Tuple: {
      if (!j.is_array()) return At(path, "list required");
      if (t.k == K::Tuple && j.size() != t.elems.size())
        return At(path, "tuple of " + std::to_string(t.elems.size()) + " required");
      ValueList out;
      out.reserve(j.size());
      for (size_t i = 0; i < j.size(); ++i) {
        // A tuple has one type per position; the size check above keeps this index in range.
        const Type& et = t.k == K::Tuple ? t.elems[i] : *t.elem;
        auto e = Decode(j[i], et, o, Sub(path, std::to_string(i)), depth + 1);
        if (!e.ok()) return e;
        out.push_back(std::move(e.value));
      }
      return {Value(std::move(out)), {}};
    }
    case K::Map:
    case K::Object: {
      if (!j.is_object()) return At(path, "object required");
      ValueMap out;
      for (auto it = j.begin(); it != j.end(); ++it) {
        const Type* et = t.elem.get();
        if (t.k == K::Object) {
          auto at = t.attrs.find(it.key());
          if (at == t.attrs.end()) {
            if (o.drop_unknown_attributes) continue;
            return At(path, "unsupported attribute \"" + it.key() + "\"");
          }
          et = &at->second;
        }
        auto e = Decode(it.value(), *et, o, Sub(path, it.key()), depth + 1);
        if (!e.ok()) return e;
        out.emplace(it.key(), std::move(e.value));
      }
      // emplace leaves present keys alone, so this fills only the gaps: with a and b in the type,
      // {"a":1} gives a=1 and b=null.
      if (t.k == K::Object)
        for (const auto& [n, at] : t.attrs) out.emplace(n, Value::Null());
      return {Value(std::move(out)), {}};
    }
  }
  return At(path, "unsupported type");
}

}  // namespace

Result<Value> JsonDecodeValue(const nlohmann::json& j, const Type& t, JsonDecodeOptions opts) {
  try {
    return Decode(j, t, opts, "", 0);
  } catch (const std::exception& e) {
    return Error(std::string("json: ") + e.what());
  }
}

Result<Value> JsonDecode(std::string_view text, const Type& t, JsonDecodeOptions opts) {
  // Empty text stands for null, while text that is not valid JSON is an error.
  if (text.empty()) return {Value::Null(), {}};
  auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return Error("json: malformed value");
  return JsonDecodeValue(j, t, opts);
}

}  // namespace plugin
