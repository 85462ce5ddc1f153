#pragma once
// One declaration per record: a binding lists each attribute of a resource type once (its
// descriptor, its plan steps and where it lives in the service's record) and derives from that
// table the resource schema, the data-source schema of the same record, expand (the written
// values into a request record), the update body (only what changed) and flatten (an answer
// into state). A new attribute is one line; no separate list can forget it.
//
//   Binding<Project> b({
//       Member("name", &Project::name,
//              {.type = Kind::String, .required = true, .description = "..."},
//              {RequiresReplace("the service cannot rename a project")}),
//       Member("cluster_count", &Project::cluster_count,
//              {.type = Kind::Int, .computed = true, .description = "..."}),
//   });

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "plugin/attr_value.h"
#include "plugin/plan.h"
#include "plugin/plan_step.h"
#include "plugin/resource_data.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace plugin {

// One attribute of a record type T.
template <class T>
struct Attribute {
  std::string name{};
  Schema schema{};
  // Flatten: the attribute's value in an answer; empty when the service does not return it
  // (secrets, arguments it keeps to itself).
  std::function<Value(const T&)> get{};
  // Expand: writes a known, non-null value into a request record; empty when it is never sent
  // (computed attributes).
  std::function<base::Error(T&, const Value&)> set{};
  // Attributes sent together: a change of one sends every written one of the same group.
  std::string group{};
  // Flatten keeps the written value where it reads as the answer (nested values the service
  // completes, settings it adds to a written map).
  bool keep_written = false;
};

namespace binding_detail {

template <class M>
struct is_optional : std::false_type {};
template <class M>
struct is_optional<std::optional<M>> : std::true_type {};

// A record member's value as an attribute value; an absent optional reads as its zero value,
// so computed attributes hold "", 0 and false where the service said nothing, never null.
template <class M>
Value ToValue(const M& m) {
  if constexpr (is_optional<M>::value) {
    return m ? ToValue(*m) : ToValue(typename M::value_type{});
  } else if constexpr (std::is_same_v<M, bool>) {
    return Value(m);
  } else if constexpr (std::is_integral_v<M>) {
    return Value(static_cast<int64_t>(m));
  } else if constexpr (std::is_floating_point_v<M>) {
    return Value(static_cast<double>(m));
  } else if constexpr (std::is_same_v<M, std::string>) {
    return Value(m);
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    ValueList l(m.begin(), m.end());
    return Value(std::move(l));
  } else {
    static_assert(sizeof(M) == 0, "bind this member with Accessor");
  }
}

// An attribute value written into a record member; a value of another kind is an error.
template <class M>
base::Error FromValue(const Value& v, M* m) {
  if constexpr (is_optional<M>::value) {
    typename M::value_type inner{};
    if (base::Error e = FromValue(v, &inner)) return e;
    *m = std::move(inner);
    return {};
  } else if constexpr (std::is_same_v<M, bool>) {
    if (v.kind() != Value::Kind::Bool) return base::Error("expected a bool");
    *m = v.as_bool();
    return {};
  } else if constexpr (std::is_integral_v<M>) {
    if (v.kind() != Value::Kind::Int && v.kind() != Value::Kind::Float)
      return base::Error("expected a number");
    *m = static_cast<M>(v.as_int());
    return {};
  } else if constexpr (std::is_floating_point_v<M>) {
    if (v.kind() != Value::Kind::Int && v.kind() != Value::Kind::Float)
      return base::Error("expected a number");
    *m = static_cast<M>(v.as_float());
    return {};
  } else if constexpr (std::is_same_v<M, std::string>) {
    if (v.kind() != Value::Kind::String) return base::Error("expected a string");
    *m = v.as_string();
    return {};
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    if (v.kind() != Value::Kind::List) return base::Error("expected a list");
    m->clear();
    for (const Value& e : v.as_list()) {
      if (e.kind() != Value::Kind::String) return base::Error("expected a list of strings");
      m->push_back(e.as_string());
    }
    return {};
  } else {
    static_assert(sizeof(M) == 0, "bind this member with Accessor");
  }
}

// True for an attribute that only the service sets.
inline bool ComputedOnly(const Schema& s) { return s.computed && !s.optional && !s.required; }

}  // namespace binding_detail

// An attribute held by member `m` of the record: read back and sent as it is (computed-only
// attributes are never sent).
template <class T, class M>
Attribute<T> Member(std::string name, M T::*m, Schema s, std::vector<PlanStep> steps = {}) {
  ApplyPlanSteps(s, steps);
  Attribute<T> a;
  a.name = std::move(name);
  a.schema = std::move(s);
  a.get = [m](const T& rec) { return binding_detail::ToValue(rec.*m); };
  if (!binding_detail::ComputedOnly(a.schema))
    a.set = [m](T& rec, const Value& v) { return binding_detail::FromValue(v, &(rec.*m)); };
  return a;
}

// An attribute with its own getter and setter (either may be empty: not read back, not sent).
template <class T>
Attribute<T> Accessor(std::string name, std::function<Value(const T&)> get,
                      std::function<base::Error(T&, const Value&)> set, Schema s,
                      std::vector<PlanStep> steps = {}) {
  ApplyPlanSteps(s, steps);
  Attribute<T> a;
  a.name = std::move(name);
  a.schema = std::move(s);
  a.get = std::move(get);
  a.set = std::move(set);
  return a;
}

// `a` sent together with the other attributes of `group`.
template <class T>
Attribute<T> InGroup(std::string group, Attribute<T> a) {
  a.group = std::move(group);
  return a;
}

// `a` read back keeping the written value where it reads as the answer.
template <class T>
Attribute<T> KeepWritten(Attribute<T> a) {
  a.keep_written = true;
  return a;
}

// A descriptor as a data source shows it: computed, with nested descriptors likewise.
Schema ComputedCopy(const Schema& s);

// The attributes of a record type, declared once.
template <class T>
class Binding {
 public:
  explicit Binding(std::vector<Attribute<T>> attrs) : attrs_(std::move(attrs)) {}

  // Every attribute, in declaration order.
  const std::vector<Attribute<T>>& attributes() const { return attrs_; }

  // The resource schema.
  SchemaMap ResourceSchema() const {
    SchemaMap m;
    for (const auto& a : attrs_) m[a.name] = a.schema;
    return m;
  }

  // The schema of a data source of the same record: every attribute computed (write-only ones
  // left out), then the data source's own lookup arguments, which replace attributes of the
  // same name.
  SchemaMap DataSourceSchema(const SchemaMap& lookup = {}) const {
    SchemaMap m;
    for (const auto& a : attrs_)
      if (!a.schema.write_only) m[a.name] = ComputedCopy(a.schema);
    for (const auto& [name, s] : lookup) m[name] = s;
    return m;
  }

  // A request record holding every written attribute: values not written (null) or not known
  // yet are not sent, so the service keeps or applies its own.
  base::Result<T> Expand(const ResourceData& d) const { return ExpandWhere(d, nullptr); }

  // The update body: only the attributes whose planned value changed (and the written members
  // of their groups). `changed` gets the names sent; empty means there is nothing to send.
  base::Result<T> ExpandChanged(const ResourceData& d, std::vector<std::string>* changed) const {
    std::vector<std::string> groups;
    for (const auto& a : attrs_)
      if (a.set && !a.group.empty() && d.HasChange(a.name)) groups.push_back(a.group);
    auto wanted = [&](const Attribute<T>& a) {
      if (d.HasChange(a.name)) return true;
      for (const auto& g : groups)
        if (g == a.group) return true;
      return false;
    };
    std::vector<std::string> sent;
    auto rec = ExpandWhere(d, wanted, &sent);
    if (changed) *changed = std::move(sent);
    return rec;
  }

  // Writes every attribute the service returns into the handle; `what` names the object in
  // errors, e.g. "project (5a0a1e7e)".
  base::Error Flatten(const T& rec, ResourceData& d, const std::string& what) const {
    for (const auto& a : attrs_) {
      if (!a.get) continue;
      Value v = a.get(rec);
      if (a.keep_written && ReadsAsWritten(d, a, v)) continue;
      if (base::Error e = d.Set(a.name, v))
        return base::Error("error setting `" + a.name + "` for " + what + ": " + e.message(),
                           e.detail());
    }
    return {};
  }

  // The record as an object value of the data-source schema (an element of a list data source).
  ValueMap FlattenObject(const T& rec) const {
    ValueMap m;
    for (const auto& a : attrs_)
      if (a.get && !a.schema.write_only) m[a.name] = a.get(rec);
    return m;
  }

 private:
  template <class Pred>
  base::Result<T> ExpandWhere(const ResourceData& d, Pred wanted,
                              std::vector<std::string>* sent = nullptr) const {
    T rec{};
    for (const auto& a : attrs_) {
      if (!a.set) continue;
      if constexpr (!std::is_same_v<Pred, std::nullptr_t>) {
        if (!wanted(a)) continue;
      }
      Value v = d.Written(a.name);
      if (v.is_null() || v.is_unknown()) continue;
      if (base::Error e = a.set(rec, v))
        return base::Error("`" + a.name + "`: " + e.message(), e.detail());
      if (sent) sent->push_back(a.name);
    }
    return rec;
  }

  static bool ReadsAsWritten(const ResourceData& d, const Attribute<T>& a, const Value& v) {
    auto wire = ToWire(a.schema, v, a.name);
    if (!wire.ok()) return false;
    return WrittenReadsAs(a.schema, d.Written(a.name), wire.value);
  }

  std::vector<Attribute<T>> attrs_;
};

}  // namespace plugin
