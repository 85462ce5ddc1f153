#pragma once
// One declaration per JSON record: each record type lists its fields once
// (member, JSON key, omission rule) and gets an encoder and a decoder from it.
//
//   struct Link { std::string Rel, Href; };
//   template <> struct JsonRecord<Link> {
//     static constexpr auto fields = std::make_tuple(
//         Field{"rel", &Link::Rel, kOmitEmpty}, Field{"href", &Link::Href, kOmitEmpty});
//   };
//
// Encoding writes members in declaration order. kOmitEmpty leaves out "", 0,
// false, empty lists and empty maps; std::optional members are left out when
// absent and written when present (also false or 0); nested records held by
// value are always written ({} when empty); map keys come out in ascending
// byte order. Decoding matches keys without regard to case (an exact match
// wins), ignores unknown keys and leaves absent members untouched.

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/error.h"

namespace korvaneombrix {

using OrderedJson = nlohmann::ordered_json;

// How a field is left out of the encoded JSON.
enum Omit { kNever, kOmitEmpty };

// One field of a record: its JSON key, the member and the omission rule.
template <class T, class M>
struct Field {
  const char* key;
  M T::*member;
  Omit omit;
};
template <class T, class M>
Field(const char*, M T::*, Omit) -> Field<T, M>;

// Specialise with `static constexpr auto fields = std::make_tuple(Field{...}, ...);`
// and `static constexpr const char* name = "Record";` (used in decode errors).
template <class T>
struct JsonRecord;

namespace json_detail {

template <class T, class = void>
struct is_record : std::false_type {};
template <class T>
struct is_record<T, std::void_t<decltype(JsonRecord<T>::fields)>> : std::true_type {};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_map : std::false_type {};
template <class T>
struct is_map<std::map<std::string, T>> : std::true_type {};

template <class M>
bool IsEmpty(const M& v) {
  if constexpr (std::is_same_v<M, std::string>) {
    return v.empty();
  } else if constexpr (std::is_same_v<M, bool>) {
    return !v;
  } else if constexpr (std::is_arithmetic_v<M>) {
    return v == 0;
  } else if constexpr (is_vector<M>::value || is_map<M>::value) {
    return v.empty();
  } else if constexpr (std::is_same_v<M, nlohmann::json>) {
    return v.is_null();
  } else {
    return false;  // records held by value are never left out
  }
}

template <class M>
OrderedJson EncodeValue(const M& v);

template <class T>
OrderedJson EncodeRecord(const T& rec) {
  OrderedJson out = OrderedJson::object();
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& v = rec.*(f.member);
              using M = std::decay_t<decltype(v)>;
              if constexpr (is_optional<M>::value) {
                if (v.has_value()) out[f.key] = EncodeValue(*v);
              } else {
                if (f.omit == kOmitEmpty && IsEmpty(v)) return;
                out[f.key] = EncodeValue(v);
              }
            }(),
            ...);
      },
      JsonRecord<T>::fields);
  return out;
}

template <class M>
OrderedJson EncodeValue(const M& v) {
  if constexpr (is_record<M>::value) {
    return EncodeRecord(v);
  } else if constexpr (is_optional<M>::value) {
    return v ? EncodeValue(*v) : OrderedJson();
  } else if constexpr (is_vector<M>::value) {
    OrderedJson a = OrderedJson::array();
    for (const auto& e : v) a.push_back(EncodeValue(e));
    return a;
  } else if constexpr (is_map<M>::value) {
    OrderedJson o = OrderedJson::object();
    for (const auto& [k, e] : v) o[k] = EncodeValue(e);  // std::map: ascending byte order
    return o;
  } else if constexpr (std::is_same_v<M, nlohmann::json>) {
    return OrderedJson::parse(v.dump());
  } else if constexpr (std::is_floating_point_v<M>) {
    // Whole numbers are written without a fraction (10, not 10.0), as the service's own
    // encoder writes them.
    if (v > -1e15 && v < 1e15 && v == static_cast<M>(static_cast<int64_t>(v))) {
      return OrderedJson(static_cast<int64_t>(v));
    }
    return OrderedJson(v);
  } else {
    return OrderedJson(v);
  }
}

using base::EqualFold;

inline const char* TypeName(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::boolean:
      return "bool";
    case nlohmann::json::value_t::array:
      return "array";
    case nlohmann::json::value_t::object:
      return "object";
    default:
      return "number";
  }
}

inline base::Error Mismatch(const nlohmann::json& j, const std::string& where, const char* want) {
  return base::Error("json: cannot unmarshal " + std::string(TypeName(j)) + " into field " + where +
                     " of type " + want);
}

template <class M>
base::Error DecodeValue(const nlohmann::json& j, M& out, const std::string& where);

template <class T>
base::Error DecodeRecord(const nlohmann::json& j, T& rec, const std::string& where) {
  if (j.is_null()) return {};
  if (!j.is_object()) return Mismatch(j, where, JsonRecord<T>::name);
  base::Error err;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if (err) return;
              auto it = j.find(f.key);
              if (it == j.end()) {
                for (auto i = j.begin(); i != j.end(); ++i) {
                  if (EqualFold(i.key(), f.key)) {
                    it = i;
                    break;
                  }
                }
              }
              if (it == j.end()) return;
              err =
                  DecodeValue(*it, rec.*(f.member), std::string(JsonRecord<T>::name) + "." + f.key);
            }(),
            ...);
      },
      JsonRecord<T>::fields);
  return err;
}

template <class M>
base::Error DecodeValue(const nlohmann::json& j, M& out, const std::string& where) {
  if constexpr (is_record<M>::value) {
    return DecodeRecord(j, out, where);
  } else if constexpr (is_optional<M>::value) {
    if (j.is_null()) {
      out.reset();
      return {};
    }
    typename M::value_type v{};
    if (auto e = DecodeValue(j, v, where)) return e;
    out = std::move(v);
    return {};
  } else if constexpr (is_vector<M>::value) {
    if (j.is_null()) {
      out.clear();
      return {};
    }
    if (!j.is_array()) return Mismatch(j, where, "list");
    M v;
    v.reserve(j.size());
    for (const auto& e : j) {
      typename M::value_type x{};
      if (auto err = DecodeValue(e, x, where)) return err;
      v.push_back(std::move(x));
    }
    out = std::move(v);
    return {};
  } else if constexpr (is_map<M>::value) {
    if (j.is_null()) {
      out.clear();
      return {};
    }
    if (!j.is_object()) return Mismatch(j, where, "map");
    M v;
    for (auto it = j.begin(); it != j.end(); ++it) {
      typename M::mapped_type x{};
      if (auto err = DecodeValue(it.value(), x, where)) return err;
      v.emplace(it.key(), std::move(x));
    }
    out = std::move(v);
    return {};
  } else if constexpr (std::is_same_v<M, nlohmann::json>) {
    out = j;
    return {};
  } else if constexpr (std::is_same_v<M, std::string>) {
    if (j.is_null()) return {};
    if (!j.is_string()) return Mismatch(j, where, "string");
    out = j.get<std::string>();
    return {};
  } else if constexpr (std::is_same_v<M, bool>) {
    if (j.is_null()) return {};
    if (!j.is_boolean()) return Mismatch(j, where, "bool");
    out = j.get<bool>();
    return {};
  } else if constexpr (std::is_integral_v<M>) {
    if (j.is_null()) return {};
    if (!j.is_number()) return Mismatch(j, where, "int");
    // A number the member cannot hold exactly is an error, never a wrapped value.
    auto fits = [&]() -> bool {
      if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (!std::in_range<M>(u)) return false;
        out = static_cast<M>(u);
        return true;
      }
      if (j.is_number_integer()) {
        const int64_t i = j.get<int64_t>();
        if (!std::in_range<M>(i)) return false;
        out = static_cast<M>(i);
        return true;
      }
      const double d = j.get<double>();
      // [-2^63, 2^63) holds every whole double an int64 can take.
      if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d)
        return false;
      const int64_t i = static_cast<int64_t>(d);
      if (!std::in_range<M>(i)) return false;
      out = static_cast<M>(i);
      return true;
    };
    if (fits()) return {};
    return base::Error("json: cannot unmarshal number " + j.dump() + " into field " + where +
                       " of type " + (sizeof(M) == 8 ? "int64" : "int"));
  } else if constexpr (std::is_floating_point_v<M>) {
    if (j.is_null()) return {};
    if (!j.is_number()) return Mismatch(j, where, "float64");
    out = j.get<M>();
    return {};
  } else {
    static_assert(sizeof(M) == 0, "unsupported JSON member type");
  }
}

}  // namespace json_detail

// Encodes a record (or a list of records) as ordered JSON.
template <class T>
OrderedJson ToJson(const T& v) {
  return json_detail::EncodeValue(v);
}

// Decodes parsed JSON into a record (or a list of records).
template <class T>
base::Error FromJson(const nlohmann::json& j, T& out) {
  return json_detail::DecodeValue(j, out, "value");
}

// Writes the JSON text of a request body: <, > and & escaped as \u003c,
// \u003e and \u0026, followed by a line feed.
std::string EncodeBody(const OrderedJson& body);

}  // namespace korvaneombrix
