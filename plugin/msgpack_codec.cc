// msgpack codec for DynamicValue, driven by the implied type.
#include "plugin/msgpack_codec.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <msgpack.hpp>

namespace plugin {
namespace {

using K = Type::K;

// Converts between msgpack bytes and Value trees, with a Type deciding how each node is read or
// written. MsgpackDecode unpacks the input into a msgpack object tree, which Decode then walks
// beside the type; MsgpackEncode has Encode write a Value straight into a buffer. Both directions
// handle null and unknown before looking at the type, so either can stand anywhere. Dynamic values
// travel as a pair of type JSON and value. Errors carry a dotted path, and the two entry points
// turn exceptions into errors.
constexpr int kUnknownRefinedType = 12;

Error Mismatch(const std::string& path, const std::string& what) {
  return Error((path.empty() ? std::string("value") : path) + ": " + what);
}

std::string Sub(const std::string& path, const std::string& step) {
  return path.empty() ? step : path + "." + step;
}

// True when `d` converts to int64_t without loss. The upper bound is exclusive because 2^63 is one
// past INT64_MAX, while -2^63 still fits. So 3.0 passes; 0.5 and 2^63 do not.
bool IsWholeInt(double d) {
  return std::isfinite(d) && std::trunc(d) == d && d >= -9.2233720368547758e18 &&
         d < 9.2233720368547758e18;
}

// Declared ahead because DecodeDynamic and Decode call each other.
Result<Value> Decode(const msgpack::object& o, const Type& t, const std::string& path, int depth);

Result<Value> DecodeNumber(const msgpack::object& o, const std::string& path) {
  switch (o.type) {
    case msgpack::type::POSITIVE_INTEGER:
      // Integers above INT64_MAX become doubles and may be rounded: 2^64-1 is read as 2^64.
      if (o.via.u64 > static_cast<uint64_t>(INT64_MAX))
        return {Value(static_cast<double>(o.via.u64)), {}};
      return {Value(static_cast<int64_t>(o.via.u64)), {}};
    case msgpack::type::NEGATIVE_INTEGER:
      return {Value(o.via.i64), {}};
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64: {
      // msgpack-c widens a float32 to double while unpacking, so via.f64 serves both cases.
      const double d = o.via.f64;
      if (std::isnan(d)) return Mismatch(path, "NaN is not a number value");
      return {Value(d), {}};
    }
    case msgpack::type::STR: {
      auto r = ParseNumberText(std::string_view(o.via.str.ptr, o.via.str.size));
      if (!r.ok()) return Mismatch(path, r.err.message());
      return r;
    }
    default:
      return Mismatch(path, "number required");
  }
}

Result<Value> DecodeDynamic(const msgpack::object& o, const std::string& path, int depth) {
  // The type comes first and the value second, the order in which Encode writes them.
  if (o.type != msgpack::type::ARRAY || o.via.array.size != 2)
    return Mismatch(path, "dynamic value must be a [type, value] pair");
  const msgpack::object& to = o.via.array.ptr[0];
  const char* p;
  size_t n;
  if (to.type == msgpack::type::BIN) {
    p = to.via.bin.ptr;
    n = to.via.bin.size;
  } else if (to.type == msgpack::type::STR) {
    p = to.via.str.ptr;
    n = to.via.str.size;
  } else {
    return Mismatch(path, "dynamic value type must be bytes");
  }
  auto j = nlohmann::json::parse(p, p + n, nullptr, false);
  if (j.is_discarded()) return Mismatch(path, "invalid dynamic type JSON");
  auto t = TypeFromJson(j);
  if (!t.ok()) return Mismatch(path, t.err.message());
  // Encode does not produce this case, since InferType yields only concrete types.
  if (t.value.k == K::Dynamic) return Mismatch(path, "dynamic value type must be concrete");
  return Decode(o.via.array.ptr[1], t.value, path, depth + 1);
}

Result<Value> Decode(const msgpack::object& o, const Type& t, const std::string& path, int depth) {
  if (depth > 64) return Mismatch(path, "value nested too deeply");
  // Taken before the type switch, so a null under Dynamic is a bare nil without the type pair.
  if (o.type == msgpack::type::NIL) return {Value::Null(), {}};
  if (o.type == msgpack::type::EXT) {
    // Any extension of 0-1 bytes is unknown; longer ones must be refinements (type 12).
    if (o.via.ext.size <= 1 || o.via.ext.type() == kUnknownRefinedType)
      return {Value::Unknown(), {}};
    return Mismatch(path, "unsupported extension type");
  }
  switch (t.k) {
    case K::String:
      if (o.type != msgpack::type::STR) return Mismatch(path, "string required");
      return {Value(std::string(o.via.str.ptr, o.via.str.size)), {}};
    case K::Bool:
      if (o.type != msgpack::type::BOOLEAN) return Mismatch(path, "bool required");
      return {Value(o.via.boolean), {}};
    case K::Number:
      return DecodeNumber(o, path);
    case K::Dynamic:
      return DecodeDynamic(o, path, depth);
    case K::List:
    case K::Set: {
      if (o.type != msgpack::type::ARRAY) return Mismatch(path, "list required");
      ValueList out;
      // This count is already held to the input length by the limit in MsgpackDecode, so the
      // reservation stays in proportion to the input.
      out.reserve(o.via.array.size);
      for (uint32_t i = 0; i < o.via.array.size; ++i) {
        auto e = Decode(o.via.array.ptr[i], *t.elem, Sub(path, std::to_string(i)), depth + 1);
        if (!e.ok()) return e;
        out.push_back(std::move(e.value));
      }
      return {Value(std::move(out)), {}};
    }
    case K::Tuple: {
      if (o.type != msgpack::type::ARRAY || o.via.array.size != t.elems.size())
        return Mismatch(path, "tuple of " + std::to_string(t.elems.size()) + " required");
      ValueList out;
      for (uint32_t i = 0; i < o.via.array.size; ++i) {
        auto e = Decode(o.via.array.ptr[i], t.elems[i], Sub(path, std::to_string(i)), depth + 1);
        if (!e.ok()) return e;
        out.push_back(std::move(e.value));
      }
      return {Value(std::move(out)), {}};
    }
    case K::Map:
    case K::Object: {
      if (o.type != msgpack::type::MAP) return Mismatch(path, "map required");
      ValueMap out;
      for (uint32_t i = 0; i < o.via.map.size; ++i) {
        const auto& kv = o.via.map.ptr[i];
        if (kv.key.type != msgpack::type::STR) return Mismatch(path, "map keys must be strings");
        std::string key(kv.key.via.str.ptr, kv.key.via.str.size);
        const Type* et = t.elem.get();
        if (t.k == K::Object) {
          auto it = t.attrs.find(key);
          if (it == t.attrs.end()) return Mismatch(path, "unsupported attribute \"" + key + "\"");
          et = &it->second;
        }
        auto e = Decode(kv.val, *et, Sub(path, key), depth + 1);
        if (!e.ok()) return e;
        // emplace refuses a key already present, which makes a repeated key an error. The count
        // check below relies on that.
        if (!out.emplace(std::move(key), std::move(e.value)).second)
          return Mismatch(path, "duplicate key");
      }
      // The keys read are distinct attributes of the type, so equal counts mean none is missing;
      // the loop only finds the name to report. An attribute without a value has to arrive as an
      // explicit nil.
      if (t.k == K::Object && out.size() != t.attrs.size()) {
        for (const auto& [n, at] : t.attrs)
          if (!out.count(n)) return Mismatch(path, "missing attribute \"" + n + "\"");
      }
      return {Value(std::move(out)), {}};
    }
  }
  return Mismatch(path, "unsupported type");
}

using Packer = msgpack::packer<msgpack::sbuffer>;

void PackString(Packer& pk, const std::string& s) {
  pk.pack_str(static_cast<uint32_t>(s.size()));
  pk.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
}

// A float64 (0xcb, big-endian bits). Not the packer's pack_double: that one turns whole
// values into integers through a cast that is undefined for 2^64.
void PackFloat64(Packer& pk, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  char buf[9];
  buf[0] = static_cast<char>(0xcb);
  // The first shift is 56, so the highest byte goes out first: 0.5 has the bits 3fe0000000000000
  // and is written as cb 3f e0 and six zero bytes.
  for (int i = 0; i < 8; ++i) buf[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
  pk.pack_bin_body(buf, sizeof buf);  // appends the bytes as they are
}

// Given no precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale: 0.1 gives "0.1".
std::string NumberText(const Value& v) {
  if (v.kind() == Value::Kind::Int) return std::to_string(v.as_int());
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v.as_float());
  return std::string(buf, r.ptr);
}

Error Encode(Packer& pk, const Value& v, const Type& t, const std::string& path, int depth) {
  using VK = Value::Kind;
  if (depth > 64) return Mismatch(path, "value nested too deeply");
  if (v.is_null()) {
    pk.pack_nil();
    return {};
  }
  // Writes extension type 0 with a single zero byte (d4 00 00), which Decode recognises as unknown
  // by its length.
  if (v.is_unknown()) {
    pk.pack_ext(1, 0);
    pk.pack_ext_body("\0", 1);
    return {};
  }
  switch (t.k) {
    // Bools and numbers are turned into text where a string is wanted, so 8080 is written as
    // "8080"; lists and maps are refused.
    case K::String:
      switch (v.kind()) {
        case VK::String:
          PackString(pk, v.as_string());
          return {};
        case VK::Bool:
          PackString(pk, v.as_bool() ? "true" : "false");
          return {};
        case VK::Int:
        case VK::Float:
          PackString(pk, NumberText(v));
          return {};
        default:
          return Mismatch(path, "string required");
      }
    case K::Bool:
      if (v.kind() == VK::Bool) {
        v.as_bool() ? pk.pack_true() : pk.pack_false();
        return {};
      }
      // Only these exact words convert; "True" or "1" is a mismatch.
      if (v.kind() == VK::String && (v.as_string() == "true" || v.as_string() == "false")) {
        v.as_string() == "true" ? pk.pack_true() : pk.pack_false();
        return {};
      }
      return Mismatch(path, "bool required");
    case K::Number: {
      Value n = v;
      // Text is parsed before the kind checks below, so "8080" is written as an integer.
      if (v.kind() == VK::String) {
        auto r = ParseNumberText(v.as_string());
        if (!r.ok()) return Mismatch(path, "number required");
        n = r.value;
      }
      if (n.kind() == VK::Int) {
        pk.pack_int64(n.as_int());
        return {};
      }
      if (n.kind() == VK::Float) {
        const double d = n.as_float();
        if (std::isnan(d)) return Mismatch(path, "NaN is not a number value");
        // Whole doubles go out as integers, so 3.0 and 3 give the same bytes. Fractions,
        // infinities and values outside int64_t are written as float64.
        if (IsWholeInt(d)) {
          pk.pack_int64(static_cast<int64_t>(d));
        } else {
          PackFloat64(pk, d);
        }
        return {};
      }
      return Mismatch(path, "number required");
    }
    case K::Dynamic: {
      // The type is inferred from the value and written ahead of it, because the reader needs it
      // to decode what follows. A list therefore travels as a tuple and a map as an object.
      Type it = InferType(v);
      std::string tj = TypeToJson(it).dump();
      pk.pack_array(2);
      pk.pack_bin(static_cast<uint32_t>(tj.size()));
      pk.pack_bin_body(tj.data(), static_cast<uint32_t>(tj.size()));
      return Encode(pk, v, it, path, depth + 1);
    }
    case K::List:
    case K::Set: {
      if (v.kind() != VK::List) return Mismatch(path, "list required");
      const auto& l = v.as_list();
      // The header fixes the element count up front, so each pass of the loop has to write exactly
      // one complete value.
      pk.pack_array(static_cast<uint32_t>(l.size()));
      for (size_t i = 0; i < l.size(); ++i)
        if (auto e = Encode(pk, l[i], *t.elem, Sub(path, std::to_string(i)), depth + 1)) return e;
      return {};
    }
    case K::Tuple: {
      const auto& l = v.as_list();
      if (v.kind() != VK::List || l.size() != t.elems.size())
        return Mismatch(path, "tuple required");
      pk.pack_array(static_cast<uint32_t>(l.size()));
      for (size_t i = 0; i < l.size(); ++i)
        if (auto e = Encode(pk, l[i], t.elems[i], Sub(path, std::to_string(i)), depth + 1))
          return e;
      return {};
    }
    case K::Map: {
      if (v.kind() != VK::Map) return Mismatch(path, "map required");
      const auto& m = v.as_map();
      pk.pack_map(static_cast<uint32_t>(m.size()));
      for (const auto& [k, e] : m) {
        PackString(pk, k);
        if (auto err = Encode(pk, e, *t.elem, Sub(path, k), depth + 1)) return err;
      }
      return {};
    }
    case K::Object: {
      if (v.kind() != VK::Map) return Mismatch(path, "object required");
      const auto& m = v.as_map();
      // Exactly one entry per attribute of the type, nulls included.
      pk.pack_map(static_cast<uint32_t>(t.attrs.size()));
      // Walks the type, not the value: with attributes a and b, the value {a: 1, c: 2} is written
      // as a=1 and b=nil, and c is left out.
      for (const auto& [k, at] : t.attrs) {
        PackString(pk, k);
        auto it = m.find(k);
        if (auto err =
                Encode(pk, it == m.end() ? Value::Null() : it->second, at, Sub(path, k), depth + 1))
          return err;
      }
      return {};
    }
  }
  return Mismatch(path, "unsupported type");
}

}  // namespace

Result<Value> ParseNumberText(std::string_view s) {
  if (s.empty()) return Error("a number is required");
  const char* b = s.data();
  const char* e = b + s.size();
  int64_t i;
  // Integers are tried first to keep all their digits. The whole text must be consumed, so "1.5"
  // stops at the dot and goes on to the double parse, as does "9223372036854775808", which
  // overflows int64_t.
  auto ri = std::from_chars(b, e, i);
  if (ri.ec == std::errc() && ri.ptr == e) return {Value(i), {}};
  double d;
  // from_chars accepts no leading plus, so it is stepped over; "+5" fails the integer parse and
  // becomes the double 5.
  const char* start = (*b == '+') ? b + 1 : b;
  auto rd = std::from_chars(start, e, d, std::chars_format::general);
  if (rd.ec == std::errc::result_out_of_range) {
    return Error("number \"" + std::string(s) + "\" is out of range");
  }
  // Refuses leftover characters, as in "10GB", and "nan", which from_chars itself accepts.
  if (rd.ec != std::errc() || rd.ptr != e || std::isnan(d))
    return Error("\"" + std::string(s) + "\" is not a valid number");
  return {Value(d), {}};
}

// Picks a concrete type from the value alone. Lists become tuples because their elements may
// differ: [1, "a"] gives a tuple of number and string. Null and unknown reveal no type and fall to
// the default, String.
Type InferType(const Value& v) {
  using VK = Value::Kind;
  switch (v.kind()) {
    case VK::Bool:
      return Type::Prim(K::Bool);
    case VK::Int:
    case VK::Float:
      return Type::Prim(K::Number);
    case VK::List: {
      Type t = Type::Prim(K::Tuple);
      for (const auto& e : v.as_list()) t.elems.push_back(InferType(e));
      return t;
    }
    case VK::Map: {
      std::map<std::string, Type> a;
      for (const auto& [k, e] : v.as_map()) a.emplace(k, InferType(e));
      return Type::Object(std::move(a));
    }
    default:
      return Type::Prim(K::String);
  }
}

Result<Value> MsgpackDecode(std::string_view bytes, const Type& t) {
  if (bytes.empty()) return {Value::Null(), {}};
  try {
    // Every element needs at least one byte, which bounds what a header may claim.
    const size_t n = bytes.size();
    // The arguments cap array, map, string, binary and extension sizes, then nesting depth. A
    // five-byte input whose array header claims 4294967295 elements is refused.
    msgpack::unpack_limit limit(n, n, n, n, n, 128);
    size_t off = 0;
    // `oh` owns the unpacked tree, so it has to outlive the Decode call that walks it.
    msgpack::object_handle oh =
        msgpack::unpack(bytes.data(), bytes.size(), off, nullptr, nullptr, limit);
    // unpack stops after one value, so bytes left over would otherwise go unnoticed.
    if (off != bytes.size()) return Error("msgpack: trailing bytes after value");
    return Decode(oh.get(), t, "", 0);
  } catch (const std::exception& e) {
    return Error(std::string("msgpack: malformed value: ") + e.what());
  }
}

Result<std::string> MsgpackEncode(const Value& v, const Type& t) {
  try {
    msgpack::sbuffer buf;
    Packer pk(buf);
    // Encode writes as it goes, so a failure can leave part of a value in `buf`; returning here
    // discards it.
    if (auto err = Encode(pk, v, t, "", 0)) return err;
    return {std::string(buf.data(), buf.size()), {}};
  } catch (const std::exception& e) {
    return Error(std::string("msgpack: ") + e.what());
  }
}

}  // namespace plugin
