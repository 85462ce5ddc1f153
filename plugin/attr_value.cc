// Conversions between wire values and the values operations read and write.
#include "plugin/attr_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <set>

#include "plugin/match.h"
#include "plugin/msgpack_codec.h"
#include "plugin/set_hash.h"
#include "plugin/type.h"

namespace plugin {
namespace {

// Converts attribute values between the wire form and the form operations use, steered by each
// attribute's Schema. PresentAttr turns wire values into typed ones, with zero values for null and
// unknown; ToWire goes the other way, checks kinds and reports what does not fit. ConformObject
// brings an object to the shape of its schema, and MergeWritten decides, attribute by attribute,
// whether an earlier value or the newly written one is kept. Sets travel as lists, which
// SetOrdered sorts by a key computed from each element, so that equal sets end up in the same
// order.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::Bool:
      return "bool";
    case Kind::Int:
      return "int";
    case Kind::Float:
      return "float";
    case Kind::String:
      return "string";
    case Kind::List:
      return "list";
    case Kind::Map:
      return "map";
    case Kind::Set:
      return "set";
  }
  return "value";
}

const char* ValueKindName(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Unknown:
      return "unknown";
    case Value::Kind::Bool:
      return "bool";
    case Value::Kind::Int:
      return "int";
    case Value::Kind::Float:
      return "float";
    case Value::Kind::String:
      return "string";
    case Value::Kind::List:
      return "list";
    case Value::Kind::Map:
      return "map";
  }
  return "value";
}

Error Unfit(const std::string& name, const char* want, const Value& got) {
  return Error("cannot set \"" + name + "\": expected " + want + ", got " + ValueKindName(got));
}

std::string NumberText(const Value& v) {
  if (v.kind() == Value::Kind::Int) return std::to_string(v.as_int());
  const double d = v.as_float();
  // Whole floats print like integers, so 3.0 gives "3". The bound stays just below 2^63 (about
  // 9.223e18), since casting a double beyond the int64_t range is undefined behaviour.
  if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18)
    return std::to_string(static_cast<int64_t>(d));
  char buf[64];
  // Without a format argument to_chars writes the shortest text that reads back as the same
  // double, so 0.1 gives "0.1".
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

bool IsWhole(double d) { return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18; }

// A primitive value checked against a kind (for values operations write).
Result<Value> FitKind(Kind k, const Value& v, const std::string& name) {
  using VK = Value::Kind;
  // Null fits every kind. A caller that cannot accept null has to refuse it first, as ToWire does
  // for list and set elements.
  if (v.is_null()) return {v, {}};
  switch (k) {
    case Kind::String:
      if (v.kind() == VK::String) return {v, {}};
      return Unfit(name, "string", v);
    case Kind::Bool:
      if (v.kind() == VK::Bool) return {v, {}};
      return Unfit(name, "bool", v);
    case Kind::Int:
      if (v.kind() == VK::Int) return {v, {}};
      // A float passes as an int only when nothing is lost: 3.0 is accepted, 3.5 is refused.
      if (v.kind() == VK::Float && IsWhole(v.as_float())) return {Value(v.as_int()), {}};
      return Unfit(name, "whole number", v);
    case Kind::Float:
      if (v.kind() == VK::Float) return {v, {}};
      if (v.kind() == VK::Int) return {Value(static_cast<double>(v.as_int())), {}};
      return Unfit(name, "number", v);
    case Kind::List:
    case Kind::Set:
    case Kind::Map:
      break;
  }
  // Container kinds end here whatever the value is, because ToWire walks containers itself and
  // passes down single elements.
  return Unfit(name, KindName(k), v);
}

bool IsSetShaped(const Schema& s) { return s.type == Kind::Set; }

}  // namespace

Value ZeroValue(Kind k) {
  switch (k) {
    case Kind::Bool:
      return Value(false);
    case Kind::Int:
      return Value(int64_t{0});
    case Kind::Float:
      return Value(0.0);
    case Kind::String:
      return Value(std::string());
    case Kind::List:
    case Kind::Set:
      return Value(ValueList{});
    case Kind::Map:
      return Value(ValueMap{});
  }
  return Value();
}

// Falls back to String when elem does not hold a Kind, for example when it holds a nested
// resource.
Kind ElemKind(const Schema& s) {
  if (auto* k = std::get_if<Kind>(&s.elem)) return *k;
  return Kind::String;
}

// Has no error path: null, unknown and number text that does not parse all become the zero value
// of the kind. Code that must tell unset from zero has to look at the wire value instead.
Value PresentKind(Kind k, const Value& wire) {
  using VK = Value::Kind;
  if (wire.is_null() || wire.is_unknown()) return ZeroValue(k);
  switch (k) {
    case Kind::Bool:
      // Text other than "true" and "1" reads as false.
      if (wire.kind() == VK::String)
        return Value(wire.as_string() == "true" || wire.as_string() == "1");
      return Value(wire.as_bool());
    case Kind::Int:
      if (wire.kind() == VK::String) {
        auto r = ParseNumberText(wire.as_string());
        return Value(r.ok() ? r.value.as_int() : int64_t{0});
      }
      return Value(wire.as_int());
    case Kind::Float:
      if (wire.kind() == VK::String) {
        auto r = ParseNumberText(wire.as_string());
        return Value(r.ok() ? r.value.as_float() : 0.0);
      }
      return Value(wire.as_float());
    case Kind::String:
      switch (wire.kind()) {
        case VK::String:
          return wire;
        case VK::Bool:
          return Value(wire.as_bool() ? "true" : "false");
        case VK::Int:
        case VK::Float:
          return Value(NumberText(wire));
        default:
          return Value(std::string());
      }
    case Kind::List:
    case Kind::Set: {
      // Just the container's kind is known here, not its element type, so elements are read as
      // strings. PresentAttr handles collections itself to apply the declared element kind.
      ValueList out;
      for (const auto& e : wire.as_list()) out.push_back(PresentKind(Kind::String, e));
      return Value(std::move(out));
    }
    case Kind::Map: {
      ValueMap out;
      for (const auto& [key, e] : wire.as_map()) out.emplace(key, PresentKind(Kind::String, e));
      return Value(std::move(out));
    }
  }
  return wire;
}

// Expects elements already presented, and returns the keys in the same order, so that keys[i]
// belongs to presented[i]. A schema's own set_func takes precedence over the default hash.
std::vector<std::string> SetKeys(const Schema& s, const ValueList& presented) {
  std::vector<std::string> keys;
  keys.reserve(presented.size());
  for (const auto& e : presented)
    keys.push_back(SetKey(s.set_func ? s.set_func(e) : DefaultSetHash(e)));
  return keys;
}

// Sorts by key but returns the original elements, so nulls inside them survive. With dedupe the
// first element of each key wins: keys b, a, b give the elements at 1 and then 0. keys_out, when
// given, is refilled to match the returned order.
ValueList SetOrdered(const Schema& s, const ValueList& elems, bool dedupe,
                     std::vector<std::string>* keys_out) {
  const Resource* r = NestedResource(s);
  ValueList presented;
  presented.reserve(elems.size());
  // Keys are computed from presented copies, so an element with a null attribute gets the same key
  // as one with the zero value there.
  for (const auto& e : elems)
    presented.push_back(r ? PresentObject(r->schema, e) : PresentKind(ElemKind(s), e));
  const std::vector<std::string> keys = SetKeys(s, presented);
  std::vector<size_t> idx;
  std::set<std::string> seen;
  for (size_t i = 0; i < keys.size(); ++i)
    if (!dedupe || seen.insert(keys[i]).second) idx.push_back(i);
  // Without dedupe equal keys can remain; the stable sort keeps those elements in their input
  // order.
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  ValueList out;
  out.reserve(idx.size());
  if (keys_out) keys_out->clear();
  for (size_t i : idx) {
    out.push_back(elems[i]);
    if (keys_out) keys_out->push_back(keys[i]);
  }
  return out;
}

// The schema drives the loop: an attribute missing from the wire value is presented as null, and
// wire names the schema lacks are dropped.
Value PresentObject(const SchemaMap& m, const Value& wire) {
  ValueMap out;
  for (const auto& [name, s] : m) {
    auto it = wire.as_map().find(name);
    out.emplace(name, PresentAttr(s, it == wire.as_map().end() ? Value::Null() : it->second));
  }
  return Value(std::move(out));
}

Value PresentAttr(const Schema& s, const Value& wire) {
  switch (ShapeOf(s)) {
    case Shape::Primitive:
      return PresentKind(s.type, wire);
    case Shape::ResourceMap: {
      ValueMap out;
      for (const auto& [k, e] : wire.as_map()) out.emplace(k, PresentKind(Kind::String, e));
      return Value(std::move(out));
    }
    case Shape::Collection: {
      const Kind ek = ElemKind(s);
      if (s.type == Kind::Map) {
        ValueMap out;
        for (const auto& [k, e] : wire.as_map()) out.emplace(k, PresentKind(ek, e));
        return Value(std::move(out));
      }
      ValueList out;
      for (const auto& e : wire.as_list()) out.push_back(PresentKind(ek, e));
      // Ordering comes after conversion because conversion can make elements equal: in a set of
      // strings, null and "" both become "" and are reduced to one.
      if (IsSetShaped(s)) out = SetOrdered(s, out, true);
      return Value(std::move(out));
    }
    case Shape::BlockList:
    case Shape::BlockSet:
    case Shape::ObjectList:
    case Shape::ObjectSet: {
      const SchemaMap& nested = NestedResource(s)->schema;
      ValueList out;
      for (const auto& e : wire.as_list()) out.push_back(PresentObject(nested, e));
      if (IsSetShaped(s)) out = SetOrdered(s, out, true);
      return Value(std::move(out));
    }
  }
  return wire;
}

// Passes a known primitive through state_func and parses the resulting text back into the
// attribute's kind. Text that does not parse, such as "yes" for a bool, leaves the value
// unchanged.
Value Normalize(const Schema& s, const Value& v) {
  if (!s.state_func || v.is_null() || v.is_unknown() || ShapeOf(s) != Shape::Primitive) return v;
  const std::string text = s.state_func(v);
  switch (s.type) {
    case Kind::String:
      return Value(text);
    case Kind::Bool:
      if (text == "true" || text == "1") return Value(true);
      if (text == "false" || text == "0") return Value(false);
      return v;
    case Kind::Int:
    case Kind::Float: {
      auto r = ParseNumberText(text);
      if (!r.ok()) return v;
      return s.type == Kind::Int ? Value(r.value.as_int()) : Value(r.value.as_float());
    }
    default:
      return v;
  }
}

// Stops at the first problem. The name grows with each level, as in "rules.0.port", so that the
// error points at the exact part that does not fit.
Result<Value> ToWire(const Schema& s, const Value& v, const std::string& name) {
  if (v.is_null()) return {Value::Null(), {}};
  if (v.contains_unknown()) return Error("cannot set \"" + name + "\" to an unknown value");
  switch (ShapeOf(s)) {
    case Shape::Primitive: {
      auto r = FitKind(s.type, v, name);
      if (!r.ok()) return r;
      // Fitting comes first, so state_func sees the attribute's own kind: an int written to a
      // float attribute is already a double here.
      return {Normalize(s, r.value), {}};
    }
    case Shape::ResourceMap: {
      if (v.kind() != Value::Kind::Map) return Unfit(name, "map", v);
      ValueMap out;
      for (const auto& [k, e] : v.as_map()) {
        switch (e.kind()) {
          case Value::Kind::Null:
            // A null entry is left out of the map, whereas the map branch of Collection below
            // keeps it, since FitKind accepts null.
            continue;
          case Value::Kind::String:
          case Value::Kind::Bool:
          case Value::Kind::Int:
          case Value::Kind::Float:
            out.emplace(k, PresentKind(Kind::String, e));
            continue;
          default:
            return Unfit(name + "." + k, "text", e);
        }
      }
      return {Value(std::move(out)), {}};
    }
    case Shape::Collection: {
      const Kind ek = ElemKind(s);
      if (s.type == Kind::Map) {
        if (v.kind() != Value::Kind::Map) return Unfit(name, "map", v);
        ValueMap out;
        for (const auto& [k, e] : v.as_map()) {
          auto r = FitKind(ek, e, name + "." + k);
          if (!r.ok()) return r;
          out.emplace(k, std::move(r.value));
        }
        return {Value(std::move(out)), {}};
      }
      if (v.kind() != Value::Kind::List) return Unfit(name, KindName(s.type), v);
      ValueList out;
      for (size_t i = 0; i < v.as_list().size(); ++i) {
        const Value& e = v.as_list()[i];
        // Checked here because FitKind would let the null through.
        if (e.is_null()) return Error("cannot set \"" + name + "\": null element");
        auto r = FitKind(ek, e, name + "." + std::to_string(i));
        if (!r.ok()) return r;
        out.push_back(std::move(r.value));
      }
      if (IsSetShaped(s)) out = SetOrdered(s, out, true);
      return {Value(std::move(out)), {}};
    }
    case Shape::BlockList:
    case Shape::BlockSet:
    case Shape::ObjectList:
    case Shape::ObjectSet: {
      if (v.kind() != Value::Kind::List) return Unfit(name, "list of maps", v);
      const SchemaMap& nested = NestedResource(s)->schema;
      ValueList out;
      for (size_t i = 0; i < v.as_list().size(); ++i) {
        const Value& e = v.as_list()[i];
        const std::string en = name + "." + std::to_string(i);
        if (e.kind() != Value::Kind::Map) return Unfit(en, "map", e);
        ValueMap obj;
        // Walks the schema rather than the given map: a missing attribute is written as null, and
        // a key the schema does not know is dropped without an error.
        for (const auto& [an, as] : nested) {
          auto it = e.as_map().find(an);
          auto r = ToWire(as, it == e.as_map().end() ? Value::Null() : it->second, en + "." + an);
          if (!r.ok()) return r;
          // An unset nested block is written as an empty list, the same form ConformObject gives
          // it.
          if (r.value.is_null() && IsBlock(ShapeOf(as))) r.value = Value(ValueList{});
          obj.emplace(an, std::move(r.value));
        }
        out.push_back(Value(std::move(obj)));
      }
      if (IsSetShaped(s)) out = SetOrdered(s, out, true);
      return {Value(std::move(out)), {}};
    }
  }
  return Unfit(name, KindName(s.type), v);
}

// The result has exactly the schema's attributes: extra ones are dropped, missing ones become
// null, and null blocks become empty lists. Anything other than a map is returned as it is.
Value ConformObject(const SchemaMap& m, const Value& obj) {
  if (obj.kind() != Value::Kind::Map) return obj;
  ValueMap out;
  const auto& in = obj.as_map();
  for (const auto& [name, s] : m) {
    auto it = in.find(name);
    Value v = it == in.end() ? Value::Null() : it->second;
    const Shape sh = ShapeOf(s);
    if (IsBlock(sh) && v.is_null()) v = Value(ValueList{});
    if ((IsBlock(sh) || sh == Shape::ObjectList || sh == Shape::ObjectSet) &&
        v.kind() == Value::Kind::List) {
      const SchemaMap& nested = NestedResource(s)->schema;
      ValueList l;
      for (const auto& e : v.as_list()) l.push_back(ConformObject(nested, e));
      v = Value(std::move(l));
    }
    // A set that still holds an unknown keeps its given order, because the unknown would be keyed
    // as a zero value and the key could change once it is known. Duplicates stay, so the number of
    // elements does not change.
    if (IsSetShaped(s) && v.kind() == Value::Kind::List && !v.contains_unknown())
      v = Value(SetOrdered(s, v.as_list(), false));
    out.emplace(name, std::move(v));
  }
  return Value(std::move(out));
}

namespace {

// Merges one attribute at a time, so a single changed attribute does not discard the earlier form
// of the others. If either side is not a map, the written value wins whole.
Value MergeObject(const SchemaMap& m, const Value& base, const Value& written) {
  if (base.kind() != Value::Kind::Map || written.kind() != Value::Kind::Map) return written;
  ValueMap out;
  for (const auto& [name, s] : m) {
    auto b = base.as_map().find(name);
    auto w = written.as_map().find(name);
    const Value bv = b == base.as_map().end() ? Value::Null() : b->second;
    const Value wv = w == written.as_map().end() ? Value::Null() : w->second;
    out.emplace(name, MergeWritten(s, bv, wv));
  }
  return Value(std::move(out));
}

// True when every known attribute of `base` reads as in `written`.
bool Compatible(const SchemaMap& m, const Value& base, const Value& written) {
  for (const auto& [name, s] : m) {
    auto b = base.as_map().find(name);
    auto w = written.as_map().find(name);
    const Value bv = b == base.as_map().end() ? Value::Null() : b->second;
    const Value wv = w == written.as_map().end() ? Value::Null() : w->second;
    // An unknown in the base matches whatever was written, so a planned element with a still
    // unknown attribute can be paired with its finished counterpart.
    if (bv.is_unknown()) continue;
    if (const Resource* r = NestedResource(s); r && ShapeOf(s) != Shape::ResourceMap) {
      if (bv.as_list().size() != wv.as_list().size()) return false;
      // Going through a list by position applies the skip for unknowns at deeper levels too.
      // Nested sets get the count check here and are then compared as a whole below.
      if (s.type == Kind::List) {
        for (size_t i = 0; i < bv.as_list().size(); ++i)
          if (!Compatible(r->schema, bv.as_list()[i], wv.as_list()[i])) return false;
        continue;
      }
    }
    if (PresentAttr(s, bv) != PresentAttr(s, wv) && !SameMeaning(s, bv, wv)) return false;
  }
  return true;
}

}  // namespace

// Keeps the base's own form wherever the written value reads the same. For a string without a
// default, a null base and a written "" give null; with a default, the same pair gives "".
Value MergeWritten(const Schema& s, const Value& base, const Value& written) {
  if (base.is_unknown() || written.is_unknown()) return written;
  // A plan never holds null for an attribute with a default: a null base is an empty prior
  // state (an import), and what the operation read is the value.
  if (base.is_null() && (s.default_value || s.default_func)) return written;
  // An unknown inside `base` reads as a zero value but must not be kept.
  // A read that means what the base says (another spelling of it) keeps the base too.
  if (!base.contains_unknown() &&
      (PresentAttr(s, base) == PresentAttr(s, written) || SameMeaning(s, base, written)))
    return base;
  const Resource* r = NestedResource(s);
  // Without nested objects to merge one by one, a differing value is taken whole.
  if (!r || ShapeOf(s) == Shape::ResourceMap) return written;
  const ValueList& bl = base.as_list();
  const ValueList& wl = written.as_list();
  ValueList out;
  out.reserve(wl.size());
  if (s.type == Kind::List) {
    // The written list sets the length: with two base elements and three written, the third is
    // taken as written, and base elements beyond the written length are dropped.
    for (size_t i = 0; i < wl.size(); ++i)
      out.push_back(i < bl.size() ? MergeObject(r->schema, bl[i], wl[i]) : wl[i]);
    return Value(std::move(out));
  }
  // Set elements have no fixed position, so each written element is paired with a compatible base
  // element first. The callback receives the written element first, while Compatible takes the
  // base first.
  const std::vector<size_t> partner = MatchUnordered(
      wl, bl, [&](const Value& we, const Value& be) { return Compatible(r->schema, be, we); });
  for (size_t i = 0; i < wl.size(); ++i)
    out.push_back(partner[i] != kNoMatch ? MergeObject(r->schema, bl[partner[i]], wl[i]) : wl[i]);
  return Value(std::move(out));
}

namespace {

// Compares just the attributes the schema lists; two values that are not both maps must be equal
// outright.
bool SameObject(const SchemaMap& m, const Value& a, const Value& b) {
  if (a.kind() != Value::Kind::Map || b.kind() != Value::Kind::Map) return a == b;
  for (const auto& [name, s] : m)
    if (!SameMeaning(s, Field(a, name), Field(b, name))) return false;
  return true;
}

// Two maps of a resource's entries: the same keys, each entry the same by its descriptor.
bool SameEntries(const SchemaMap& m, const Value& a, const Value& b) {
  if (a.kind() != Value::Kind::Map || b.kind() != Value::Kind::Map) return false;
  const ValueMap& am = a.as_map();
  const ValueMap& bm = b.as_map();
  // With equal sizes, finding every key of one map in the other is enough to prove that the key
  // sets match.
  if (am.size() != bm.size()) return false;
  for (const auto& [k, v] : am) {
    auto it = bm.find(k);
    if (it == bm.end()) return false;
    if (v == it->second) continue;
    // Entries that differ can still match, but only through a same_func in their descriptor, and
    // only when both are non-null and free of unknowns.
    auto es = m.find(k);
    if (es == m.end() || !es->second.same_func || v.contains_unknown() ||
        it->second.contains_unknown() || v.is_null() || it->second.is_null() ||
        !es->second.same_func(v, it->second))
      return false;
  }
  return true;
}

}  // namespace

// Stricter than the comparison in MergeWritten: null and "" differ here, because the values are
// not presented first.
bool SameMeaning(const Schema& s, const Value& a, const Value& b) {
  if (a == b) return true;
  if (a.is_null() || b.is_null() || a.is_unknown() || b.is_unknown()) return false;
  const Resource* r = NestedResource(s);
  switch (ShapeOf(s)) {
    case Shape::Primitive:
      return s.same_func && s.same_func(a, b);
    case Shape::Collection:
      // Collections had their one chance in the equality test at the top; same_func is not
      // consulted for them.
      return false;
    case Shape::ResourceMap:
      return SameEntries(r->schema, a, b);
    default:
      break;
  }
  if (a.kind() != Value::Kind::List || b.kind() != Value::Kind::List) return false;
  auto same = [&](const Value& x, const Value& y) { return SameObject(r->schema, x, y); };
  const ValueList& al = a.as_list();
  const ValueList& bl = b.as_list();
  // Sets match in any order, while lists need equal lengths and a match at each position.
  if (s.type == Kind::Set) return SameInAnyOrder(al, bl, same);
  if (al.size() != bl.size()) return false;
  for (size_t i = 0; i < al.size(); ++i)
    if (!same(al[i], bl[i])) return false;
  return true;
}

// Replaces unknowns by null at every depth. List lengths and map keys stay the same, and a
// container without unknowns is returned without being rebuilt.
Value StripUnknowns(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Unknown:
      return Value::Null();
    case Value::Kind::List: {
      if (!v.contains_unknown()) return v;
      ValueList out;
      for (const auto& e : v.as_list()) out.push_back(StripUnknowns(e));
      return Value(std::move(out));
    }
    case Value::Kind::Map: {
      if (!v.contains_unknown()) return v;
      ValueMap out;
      for (const auto& [k, e] : v.as_map()) out.emplace(k, StripUnknowns(e));
      return Value(std::move(out));
    }
    default:
      return v;
  }
}

namespace {

// True when a known primitive wire value is a whole number an int64 holds.
bool FitsInt64(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Int:
      return true;
    case Value::Kind::Float: {
      const double d = v.as_float();
      // The upper bound is exclusive because the largest int64, 2^63 - 1, has no exact double and
      // would round up to 2^63. The lower bound, -2^63, is exact and allowed. NaN fails the
      // comparisons.
      return d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::trunc(d) == d;
    }
    case Value::Kind::String: {
      // Number text is held to the same limits after parsing; text that does not parse does not
      // fit.
      auto r = ParseNumberText(v.as_string());
      return r.ok() && FitsInt64(r.value);
    }
    default:
      return true;  // null, unknown, or a kind the codecs already refuse
  }
}

// Text is returned just as it came, so the error message shows the input itself.
std::string Text(const Value& v) {
  if (v.kind() == Value::Kind::String) return v.as_string();
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v.as_float());
  return std::string(buf, r.ptr);
}

}  // namespace

// Returns the message for the first value that does not fit, or an empty string when there is
// nothing to report. It looks at int attributes and at collections of ints; nested objects are not
// searched. PresentKind would turn unreadable number text into 0 without a word, so this check has
// to look at the wire value.
std::string IntRangeError(const Schema& s, const Value& wire) {
  const Shape sh = ShapeOf(s);
  std::vector<Value> values;
  if (sh == Shape::Primitive && s.type == Kind::Int) {
    values.push_back(wire);
  } else if (sh == Shape::Collection && ElemKind(s) == Kind::Int) {
    if (s.type == Kind::Map) {
      for (const auto& [k, e] : wire.as_map()) values.push_back(e);
    } else {
      values = wire.as_list();
    }
  }
  for (const Value& v : values)
    if (!FitsInt64(v)) return "expected a whole number within 64 bits, got " + Text(v);
  return "";
}

}  // namespace plugin
