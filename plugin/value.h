#pragma once
// The dynamic value model shared by the codecs, planning and the resource data
// handle: null, unknown, bool, whole and fractional numbers, text, lists (also
// used for sets and tuples) and string-keyed maps (also used for objects).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace plugin {

class Value;
using ValueList = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

// A dynamically typed value. Sets are stored as lists; the schema says which.
class Value {
 public:
  enum class Kind { Null, Unknown, Bool, Int, Float, String, List, Map };

  Value() = default;  // null
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<int64_t>(i)) {}
  Value(int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(ValueList l) : v_(std::make_shared<ValueList>(std::move(l))) {}
  Value(ValueMap m) : v_(std::make_shared<ValueMap>(std::move(m))) {}

  // The null value.
  static Value Null() { return Value(); }
  // A value not known until apply.
  static Value Unknown() {
    Value v;
    v.v_ = UnknownTag{};
    return v;
  }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_unknown() const { return kind() == Kind::Unknown; }
  bool is_known() const { return !is_unknown(); }

  // Lenient accessors: the kind's zero value when the value has another kind.
  bool as_bool() const;
  int64_t as_int() const;   // Float values are truncated.
  double as_float() const;  // Int values are widened.
  // On a temporary (e.g. `d.Get("x").as_list()` in a range-for) these return
  // copies, so the result never refers into a destroyed value.
  const std::string& as_string() const&;
  std::string as_string() &&;
  const ValueList& as_list() const&;
  ValueList as_list() &&;
  const ValueMap& as_map() const&;
  ValueMap as_map() &&;

  // True when this value or anything inside it is unknown.
  bool contains_unknown() const;

  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  struct UnknownTag {};
  std::variant<std::monostate, UnknownTag, bool, int64_t, double, std::string,
               std::shared_ptr<ValueList>, std::shared_ptr<ValueMap>>
      v_;
};

// The attribute `name` of an object value; null when it is absent or `obj` is not an object.
const Value& Field(const Value& obj, const std::string& name);

}  // namespace plugin
