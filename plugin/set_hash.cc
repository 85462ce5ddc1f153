// Set element hashing.
#include "plugin/set_hash.h"

#include <charconv>
#include <cmath>

#include <zlib.h>

namespace plugin {
namespace {

// Builds the identity of a set element in two steps: the value is written out as text, and that
// text is hashed with CRC-32. Serialize calls itself for nested values and appends to one string,
// so a list of 1 and "a" becomes [1;a;]. Null and unknown add no text. SetKey then turns a hash
// into the decimal text used as a key.
void Serialize(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::Null:
    case Value::Kind::Unknown:
      break;
    case Value::Kind::Bool:
      out += v.as_bool() ? "true" : "false";
      break;
    case Value::Kind::Int:
      out += std::to_string(v.as_int());
      break;
    case Value::Kind::Float: {
      const double d = v.as_float();
      // Whole floats are written as integers, so 3.0 and the integer 3 give the same text and
      // hash. The bound keeps the cast inside the range of int64_t. Other values, such as 0.5, get
      // the shortest text that reads back as the same double.
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) {
        out += std::to_string(static_cast<int64_t>(d));
      } else {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        out.append(buf, r.ptr);
      }
      break;
    }
    case Value::Kind::String:
      out += v.as_string();
      break;
    case Value::Kind::List:
      out += '[';
      for (const auto& e : v.as_list()) {
        Serialize(e, out);
        out += ';';
      }
      out += ']';
      break;
    case Value::Kind::Map:
      out += '{';
      for (const auto& [k, e] : v.as_map()) {
        out += k;
        out += '=';
        Serialize(e, out);
        out += ';';
      }
      out += '}';
      break;
  }
}

}  // namespace

int64_t DefaultSetHash(const Value& element) {
  std::string s;
  Serialize(element, s);
  return static_cast<int64_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

std::string SetKey(int64_t hash) {
  // Negating as unsigned keeps INT64_MIN well defined: its key is 9223372036854775808, which
  // int64_t cannot hold.
  const uint64_t a = hash < 0 ? 0 - static_cast<uint64_t>(hash) : static_cast<uint64_t>(hash);
  return std::to_string(a);
}

}  // namespace plugin
