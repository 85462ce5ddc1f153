// The resource data handle.
#include "plugin/resource_data.h"

#include <charconv>
#include <optional>

#include "plugin/attr_value.h"
#include "plugin/timeouts.h"
#include "plugin/type.h"

namespace plugin {
namespace {

// Selects what Resolve reads. kCurrent sees values set in this operation, then the plan or the
// state; kPlanned skips the set values; kStored reads the state alone. The enum is unscoped so
// that it converts to the int parameter declared in the header.
enum Source { kCurrent = 0, kPlanned = 1, kStored = 2 };

// The result has at least one segment, so callers may index [0] unchecked: "a.0.b" gives "a", "0",
// "b", and an empty key gives one empty segment.
std::vector<std::string> SplitKey(const std::string& key) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t dot = key.find('.', start);
    // On the last segment dot is npos, and substr clamps the huge length to the end of the key.
    out.push_back(key.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return out;
}

// An unknown value falls to the default branch and is not zero, so GetOk relies on the known flag
// to reject it.
bool IsZero(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return true;
    case Value::Kind::Bool:
      return !v.as_bool();
    case Value::Kind::Int:
      return v.as_int() == 0;
    case Value::Kind::Float:
      return v.as_float() == 0.0;
    case Value::Kind::String:
      return v.as_string().empty();
    case Value::Kind::List:
      return v.as_list().empty();
    case Value::Kind::Map:
      return v.as_map().empty();
    default:
      return false;
  }
}

// The whole text must be an unsigned decimal: "1x", "-1" and an overflowing number all fail. After
// a failure *out may already be overwritten ("1x" leaves 1), so callers must not use it.
bool ParseIndex(const std::string& s, size_t* out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}


// Declared early because the two functions recurse into each other, one per attribute and one per
// object.
Value KeepWrittenInObject(const SchemaMap& m, const Value& merged, const Value& written);

// The merge keeps a null where a written value reads the same ("", 0, false, []), so that what
// the user left out stays null; computed-only attributes are never written by the user, so there
// the operation's value is the answer and replaces the null (also inside nested blocks).
Value KeepWrittenComputed(const Schema& s, const Value& merged, const Value& written) {
  if (written.is_null() || written.is_unknown()) return merged;
  if (s.computed && !s.optional && !s.required && merged.is_null()) return written;
  const Resource* r = NestedResource(s);
  if (!r || ShapeOf(s) == Shape::ResourceMap) return merged;
  if (merged.kind() != Value::Kind::List || written.kind() != Value::Kind::List) return merged;
  // The merge keeps one element per written element, in the written order.
  const ValueList& ml = merged.as_list();
  const ValueList& wl = written.as_list();
  if (ml.size() != wl.size()) return merged;
  ValueList out;
  out.reserve(ml.size());
  for (size_t i = 0; i < ml.size(); ++i)
    out.push_back(KeepWrittenInObject(r->schema, ml[i], wl[i]));
  return Value(std::move(out));
}

// Starts from the merged object and revisits just the attributes it already holds; a name missing
// from it is not added from the written value.
Value KeepWrittenInObject(const SchemaMap& m, const Value& merged, const Value& written) {
  if (merged.kind() != Value::Kind::Map || written.kind() != Value::Kind::Map) return merged;
  ValueMap out = merged.as_map();
  for (const auto& [name, s] : m) {
    auto it = out.find(name);
    if (it == out.end()) continue;
    it->second = KeepWrittenComputed(s, it->second, Field(written, name));
  }
  return Value(std::move(out));
}

// What an operation wrote over `base`, as it goes into the state.
Value WrittenOver(const Schema& s, const Value& base, const Value& written) {
  return KeepWrittenComputed(s, MergeWritten(s, base, written), written);
}

}  // namespace

ResourceData::ResourceData(const SchemaMap* schema, Value state, Value planned)
    : schema_(schema), state_(std::move(state)), planned_(std::move(planned)) {
  // The identifier comes from the plan when it is known there, else from the stored state (an
  // update that decides the identifier again starts from the stored one).
  const Value& planned_id = Field(planned_, "id");
  // An unknown planned id is not a string, so it falls back to the stored one. The members are
  // read here because the parameters have been moved from.
  const Value& id = planned_id.kind() == Value::Kind::String ? planned_id : Field(state_, "id");
  if (id.kind() == Value::Kind::String) id_ = id.as_string();
}

// The fallback is per object, not per attribute: with a plan present, an attribute that is null in
// the plan reads as null even if the state holds a value. A null in set_ likewise hides both.
Value ResourceData::Raw(const std::string& name) const {
  auto it = set_.find(name);
  if (it != set_.end()) return it->second;
  if (!planned_.is_null()) return Field(planned_, name);
  return Field(state_, name);
}

// Picks the top-level value from the source, then walks the key with `attr` as the schema of
// `cur`, and converts the result for reading. Early returns for paths that lead nowhere leave
// *set_known false.
Value ResourceData::Resolve(const std::string& key, int source, bool* set_known) const {
  *set_known = false;
  const std::vector<std::string> segs = SplitKey(key);
  const std::string& first = segs[0];
  // Handled ahead of the schema lookup, since the schema may not declare "id". The current id is
  // id_, so a SetId is seen at once.
  if (first == "id" && segs.size() == 1) {
    Value v;
    if (source == kCurrent) {
      v = Value(id_);
    } else {
      v = source == kPlanned ? (planned_.is_null() ? Field(state_, "id") : Field(planned_, "id"))
                             : Field(state_, "id");
    }
    *set_known = v.kind() == Value::Kind::String && !v.as_string().empty();
    return PresentKind(Kind::String, v);
  }
  auto sit = schema_->find(first);
  if (sit == schema_->end()) return Value::Null();

  Value cur;
  switch (source) {
    case kCurrent:
      cur = sit->second.write_only ? Field(config_, first) : Raw(first);
      break;
    case kPlanned:
      cur = planned_.is_null() ? Field(state_, first) : Field(planned_, first);
      break;
    default:
      cur = Field(state_, first);
  }

  // Walk the remaining segments: an attribute, then an element, then maybe a nested attribute.
  const Schema* attr = &sit->second;
  std::optional<Kind> elem_kind;  // set when `cur` is an element of a primitive collection
  for (size_t i = 1; i < segs.size(); ++i) {
    const std::string& seg = segs[i];
    // An element of a primitive collection has nothing below it. A map key that itself contains a
    // dot is therefore out of reach, as it is split into two segments.
    if (elem_kind || !attr) return Value::Null();
    const Shape sh = ShapeOf(*attr);
    if (sh == Shape::Primitive) return Value::Null();
    if (seg == "#") {
      if (i + 1 != segs.size()) return Value::Null();
      *set_known = cur.is_known() && !cur.is_null();
      return Value(static_cast<int64_t>(attr->type == Kind::Map
                                            ? cur.as_map().size()
                                            : PresentAttr(*attr, cur).as_list().size()));
    }
    if (cur.is_unknown()) return Value::Null();
    if (attr->type == Kind::Map) {
      auto it = cur.as_map().find(seg);
      cur = it == cur.as_map().end() ? Value::Null() : it->second;
      elem_kind = sh == Shape::ResourceMap ? Kind::String : ElemKind(*attr);
      continue;
    }
    ValueList elems;
    std::vector<std::string> keys;
    if (attr->type == Kind::Set) {
      elems = SetOrdered(*attr, cur.as_list(), true, &keys);
    } else {
      elems = cur.as_list();
    }
    // The size serves as "not found". A set element may be named by its key, which wins, or by its
    // position; lists have no keys and go straight to the position.
    size_t index = elems.size();
    for (size_t k = 0; k < keys.size(); ++k)
      if (keys[k] == seg) index = k;
    if (index == elems.size() && !ParseIndex(seg, &index)) return Value::Null();
    const Resource* nested = NestedResource(*attr);
    // Past the end, a primitive collection gives its kind's zero value and a block gives an empty
    // object when the key stops here. With no elements, "specs.0" reads as an empty object but
    // "specs.0.zone" as null.
    if (index >= elems.size()) {
      if (!nested) return ZeroValue(ElemKind(*attr));
      return i + 1 == segs.size() ? PresentObject(nested->schema, Value::Null()) : Value::Null();
    }
    cur = elems[index];
    if (!nested) {
      elem_kind = ElemKind(*attr);
      continue;
    }
    if (i + 1 == segs.size()) {
      *set_known = cur.is_known() && !cur.is_null();
      return PresentObject(nested->schema, cur);
    }
    // Takes the nested attribute's segment in the same pass. In "specs.0.zone.1", "0" selects the
    // element, this step moves to "zone", and the next pass applies "1" to it.
    ++i;
    auto nit = nested->schema.find(segs[i]);
    if (nit == nested->schema.end()) return Value::Null();
    attr = &nit->second;
    cur = Field(cur, segs[i]);
  }
  *set_known = cur.is_known() && !cur.is_null();
  if (elem_kind) return PresentKind(*elem_kind, cur);
  return PresentAttr(*attr, cur);
}

Value ResourceData::Written(const std::string& name) const {
  auto s = schema_->find(name);
  if (s != schema_->end() && s->second.write_only) return Field(config_, name);
  return Raw(name);
}

Value ResourceData::Get(const std::string& key) const {
  bool sk;
  return Resolve(key, kCurrent, &sk);
}

std::pair<Value, bool> ResourceData::GetOk(const std::string& key) const {
  bool sk;
  Value v = Resolve(key, kCurrent, &sk);
  // Must be computed before the return statement, which moves v into the pair first.
  const bool zero = IsZero(v);
  return {std::move(v), sk && !zero};
}

std::pair<Value, bool> ResourceData::GetOkExists(const std::string& key) const {
  bool sk;
  Value v = Resolve(key, kCurrent, &sk);
  return {std::move(v), sk};
}

Error ResourceData::Set(const std::string& key, const Value& v) {
  if (key.find('.') != std::string::npos)
    return Error("cannot set \"" + key + "\": only top-level attributes can be set");
  // An undeclared "id" lives in id_ alone; a declared one goes through ToWire below and is
  // recorded in both id_ and set_.
  if (key == "id" && !schema_->count("id")) {
    if (!v.is_null() && v.kind() != Value::Kind::String)
      return Error("cannot set \"id\": expected string");
    id_ = v.as_string();
    return {};
  }
  auto it = schema_->find(key);
  if (it == schema_->end()) return Error("cannot set \"" + key + "\": no such attribute");
  if (it->second.write_only)
    return Error("cannot set \"" + key + "\": write-only attributes are never stored");
  // Conversion comes before any member changes, so a refused value leaves the handle as it was.
  auto r = ToWire(it->second, v, key);
  if (!r.ok()) return r.err;
  // Has to precede the move on the next statement, which empties r.value.
  if (key == "id") id_ = r.value.as_string();
  set_[key] = std::move(r.value);
  return {};
}

bool ResourceData::HasChange(const std::string& key) const {
  if (planned_.is_null()) return false;
  if (auto it = schema_->find(SplitKey(key)[0]); it != schema_->end() && it->second.write_only)
    return false;  // never planned: only its version tells of a change
  bool pk, sk;
  // Both sides are compared as read, so an unset attribute and a stored zero value such as ""
  // count as equal.
  Value p = Resolve(key, kPlanned, &pk);
  Value s = Resolve(key, kStored, &sk);
  const std::string top = SplitKey(key)[0];
  // Tests the whole top-level attribute: asking about "specs.0.zone" gives true when another part
  // of specs is unknown.
  if (Field(planned_, top).contains_unknown()) return true;
  if (p == s) return false;
  // Another spelling of the stored value is no change for the service.
  auto it = schema_->find(top);
  // The comparison by meaning covers a whole attribute, so a nested key whose two readings differ
  // counts as changed.
  return top != key || it == schema_->end() ||
         !SameMeaning(it->second, Field(planned_, top), Field(state_, top));
}

// Each later source overrides the earlier one: 20 minutes, the type's default for this operation,
// then the user's text.
std::chrono::milliseconds ResourceData::Timeout(const std::string& which) const {
  std::chrono::milliseconds limit = std::chrono::minutes(20);
  auto it = schema_->find(kTimeoutsBlock);
  if (it == schema_->end()) return limit;
  if (const Resource* block = NestedResource(it->second)) {
    auto d = block->timeouts.find(which);
    if (d != block->timeouts.end()) limit = d->second;
  }
  // Reads the block's first element; when there is none, Resolve gives null and the limit found so
  // far stands.
  const Value v = Get(std::string(kTimeoutsBlock) + ".0." + which);
  if (v.kind() == Value::Kind::String && !v.as_string().empty()) {
    auto parsed = ParseDuration(v.as_string());
    if (parsed.ok()) limit = parsed.value;  // a bad text was refused at plan time
  }
  return limit;
}

Value ResourceData::Object() const {
  ValueMap out;
  for (const auto& [name, s] : *schema_) {
    if (name == "id") {
      out.emplace(name, id_.empty() ? Value::Null() : Value(id_));
    } else if (s.write_only) {
      out.emplace(name, Value::Null());
    } else if (auto it = set_.find(name); it != set_.end()) {
      const bool reading = planned_.is_null();
      const Value& base = reading ? Field(state_, name) : Field(planned_, name);
      // A read after an import starts from nulls that no configuration wrote: a required or
      // computed value is then the service's answer as it is, zero values included.
      if (reading && base.is_null() && (s.required || s.computed)) {
        out.emplace(name, it->second);
      } else {
        out.emplace(name, WrittenOver(s, base, it->second));
      }
    } else {
      out.emplace(name, Raw(name));
    }
  }
  return ConformObject(*schema_, Value(std::move(out)));
}

// Clearing the identifier during an operation thus turns the resulting state into null, whatever
// else was set.
Value ResourceData::State() const {
  if (id_.empty()) return Value::Null();
  return Object();
}

Value ResourceData::Learnt() const {
  if (id_.empty()) return Value::Null();
  ValueMap out;
  for (const auto& [name, s] : *schema_) {
    const Value& stored = Field(state_, name);
    if (name == "id") {
      out.emplace(name, Value(id_));
    } else if (s.write_only) {
      out.emplace(name, Value::Null());
    } else if (auto it = set_.find(name); it != set_.end()) {
      out.emplace(name, WrittenOver(s, stored, it->second));
    } else {
      out.emplace(name, stored);
    }
  }
  return ConformObject(*schema_, Value(std::move(out)));
}

}  // namespace plugin
