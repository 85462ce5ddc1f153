// The host's values: msgpack and JSON decoded against wire types (objects, collections,
// dynamic values, refined unknowns), then encoded and decoded again unchanged.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugin/json_codec.h"
#include "plugin/msgpack_codec.h"
#include "plugin/type.h"

using plugin::Type;

namespace {

const Type& TypeFor(uint8_t which) {
  static const std::array<Type, 5> kTypes = [] {
    auto t = [](const char* json) {
      return plugin::TypeFromJson(nlohmann::json::parse(json)).value;
    };
    return std::array<Type, 5>{
        t(R"(["object",{"id":"string","name":"string","size":"number","on":"bool",
              "tags":["set","string"],"meta":["map","string"],
              "rule":["list",["object",{"port":"number","cidr":"string"}]],
              "any":"dynamic"}])"),
        t(R"("dynamic")"),
        t(R"(["list",["tuple",["string","number","bool"]]])"),
        t(R"(["map",["set","number"]])"),
        t(R"("number")"),
    };
  }();
  return kTypes[which % 5];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Type& t = TypeFor(data[0] >> 1);
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  auto v = (data[0] & 1) ? plugin::JsonDecode(body, t, {.drop_unknown_attributes = true})
                         : plugin::MsgpackDecode(body, t);
  if (!v.ok()) return 0;
  auto packed = plugin::MsgpackEncode(v.value, t);
  if (!packed.ok()) return 0;  // e.g. a set of values the wire cannot carry: an error, no crash
  auto again = plugin::MsgpackDecode(packed.value, t);
  if (!again.ok()) abort();  // what we encode must decode
  auto repacked = plugin::MsgpackEncode(again.value, t);
  if (!repacked.ok() || repacked.value != packed.value) abort();
  return 0;
}
