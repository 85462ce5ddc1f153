// The dynamic value model: accessors, unknown detection and equality.
#include "plugin/value.h"

#include <cmath>

namespace plugin {

// Reads, searches and compares values whose kind is known only at run time. The accessors do not
// fail on a different kind but return a zero or empty value, so callers that must tell the cases
// apart check kind() first. kind() casts the index of the variant, so the enumerators of Kind and
// the alternatives of v_ have to stay in the same order. Lists and maps sit behind shared
// pointers, so copies of a value share their contents.
bool Value::as_bool() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  return false;
}

int64_t Value::as_int() const {
  if (auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (auto* d = std::get_if<double>(&v_)) {
    // Casting a double that int64_t cannot represent is undefined, so these cases are settled
    // first: NaN and infinities give 0, and values at or beyond 2^63 in size are clamped. The rest
    // is cut towards zero, so -2.9 gives -2.
    if (!std::isfinite(*d)) return 0;
    if (*d >= 9.2233720368547758e18) return INT64_MAX;
    if (*d <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<int64_t>(*d);
  }
  return 0;
}

double Value::as_float() const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  if (auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  return 0.0;
}

const std::string& Value::as_string() const& {
  // A static empty string gives the returned reference something lasting to refer to when the kind
  // differs.
  static const std::string kEmpty;
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  return kEmpty;
}

const ValueList& Value::as_list() const& {
  static const ValueList kEmpty;
  if (auto* l = std::get_if<std::shared_ptr<ValueList>>(&v_)) return **l;
  return kEmpty;
}

const ValueMap& Value::as_map() const& {
  static const ValueMap kEmpty;
  if (auto* m = std::get_if<std::shared_ptr<ValueMap>>(&v_)) return **m;
  return kEmpty;
}

std::string Value::as_string() && {
  if (auto* s = std::get_if<std::string>(&v_)) return std::move(*s);
  return {};
}

ValueList Value::as_list() && {
  if (auto* l = std::get_if<std::shared_ptr<ValueList>>(&v_)) {
    // Only a sole owner may give its list away. If another value shares the list, moving from it
    // would empty that value too, so it is copied instead.
    if (l->use_count() == 1) return std::move(**l);
    return **l;
  }
  return {};
}

ValueMap Value::as_map() && {
  if (auto* m = std::get_if<std::shared_ptr<ValueMap>>(&v_)) {
    if (m->use_count() == 1) return std::move(**m);
    return **m;
  }
  return {};
}

bool Value::contains_unknown() const {
  switch (kind()) {
    case Kind::Unknown:
      return true;
    case Kind::List:
      for (const auto& e : as_list())
        if (e.contains_unknown()) return true;
      return false;
    case Kind::Map:
      for (const auto& [k, e] : as_map())
        if (e.contains_unknown()) return true;
      return false;
    default:
      return false;
  }
}

bool operator==(const Value& a, const Value& b) {
  using K = Value::Kind;
  const K ka = a.kind(), kb = b.kind();
  const bool na = ka == K::Int || ka == K::Float, nb = kb == K::Int || kb == K::Float;
  if (na && nb) {
    if (ka == K::Int && kb == K::Int) return a.as_int() == b.as_int();
    if (ka == K::Float && kb == K::Float) return a.as_float() == b.as_float();
    // Mixed: equal only when the float is exactly that whole number.
    const int64_t i = ka == K::Int ? a.as_int() : b.as_int();
    const double d = ka == K::Float ? a.as_float() : b.as_float();
    if (!std::isfinite(d) || std::trunc(d) != d) return false;
    // The lower limit -2^63 fits int64_t but 2^63 does not, hence the uneven comparison. Comparing
    // as integers matters for large numbers: 9007199254740993 would round to 9007199254740992 as a
    // double and falsely match it.
    if (d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) return false;
    return static_cast<int64_t>(d) == i;
  }
  if (ka != kb) return false;
  switch (ka) {
    case K::Null:
    case K::Unknown:
      // Two unknowns count as equal because they are in the same state; this says nothing about
      // the values they will later have.
      return true;
    case K::Bool:
      return a.as_bool() == b.as_bool();
    case K::String:
      return a.as_string() == b.as_string();
    case K::List: {
      const auto &la = a.as_list(), &lb = b.as_list();
      // Copies share one list, so equal addresses settle the question without walking the
      // elements.
      if (&la == &lb) return true;
      return la == lb;
    }
    case K::Map: {
      const auto &ma = a.as_map(), &mb = b.as_map();
      if (&ma == &mb) return true;
      return ma == mb;
    }
    default:
      return false;
  }
}

const Value& Field(const Value& obj, const std::string& name) {
  // The result refers either into the map of obj or to this static null, so a found attribute must
  // not be used after that map is gone.
  static const Value kNull;
  const auto& m = obj.as_map();
  auto it = m.find(name);
  return it == m.end() ? kNull : it->second;
}

}  // namespace plugin
