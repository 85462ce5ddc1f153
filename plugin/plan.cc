// Planning: written values win, defaults fill the gaps, computed values keep
// their prior value or wait for apply, and an unchanged object plans as prior.
#include "plugin/plan.h"

#include "base/log.h"
#include "plugin/attr_value.h"
#include "plugin/plan_step.h"
#include "plugin/match.h"
#include "plugin/timeouts.h"
#include "plugin/type.h"

namespace plugin {
namespace {

// Every error of one planning, each with the attribute it is about.
class PlanErrors {
 public:
  void Add(const std::string& name, Error e) { list_.push_back({AttrPath{PathStep{name}}, e}); }
  explicit operator bool() const { return !list_.empty(); }
  const std::vector<PlanError>& list() const { return list_; }

 private:
  std::vector<PlanError> list_;
};

bool HasDefault(const Schema& s) { return s.default_value.has_value() || bool(s.default_func); }
bool ComputedOnly(const Schema& s) { return s.computed && !s.optional && !s.required; }

Value PlanObject(const SchemaMap& m, const Value& cfg, const Value& prior, PlanErrors* err);

// True when two elements of a list/set(object) descriptor mean the same.
bool SameElement(const Schema& s, const Value& x, const Value& y) {
  const Schema one{.type = Kind::List, .elem = s.elem};
  return SameMeaning(one, Value(ValueList{x}), Value(ValueList{y}));
}

// Two lists holding the same elements in any order.
bool SameSet(const Value& a, const Value& b) {
  if (a.kind() != Value::Kind::List || b.kind() != Value::Kind::List) return false;
  return SameInAnyOrder(a.as_list(), b.as_list(),
                        [](const Value& x, const Value& y) { return x == y; });
}

// A set planned with the prior's elements keeps the prior's order, so an
// unchanged set plans exactly as prior.
Value KeepPriorSetOrder(const Schema& s, Value v, const Value& p) {
  if (s.type == Kind::Set && SameSet(v, p)) return p;
  return v;
}

Value PlanBlock(const Schema& s, const Value& c, const Value& p, PlanErrors* err) {
  const SchemaMap& nested = NestedResource(s)->schema;
  if (c.is_unknown()) return Value::Unknown();
  const ValueList& cl = c.as_list();
  const ValueList& pl = p.as_list();
  // Block counts follow the configuration, so blocks left out plan as none.
  if (cl.empty()) return Value(ValueList{});
  ValueList out;
  out.reserve(cl.size());
  if (s.type == Kind::List) {
    for (size_t i = 0; i < cl.size(); ++i)
      out.push_back(PlanObject(nested, cl[i], i < pl.size() ? pl[i] : Value::Null(), err));
    return Value(std::move(out));
  }
  // Sets: an element that plans as some prior element, or as another spelling of it, is that
  // element (with the written spelling).
  auto same = [&](const Value& ce, const Value& pe) {
    return SameElement(s, PlanObject(nested, ce, pe, err), pe);
  };
  const std::vector<size_t> partner = MatchUnordered(cl, pl, same);
  for (size_t i = 0; i < cl.size(); ++i)
    out.push_back(
        PlanObject(nested, cl[i], partner[i] != kNoMatch ? pl[partner[i]] : Value::Null(), err));
  return Value(std::move(out));
}

// True when the written elements read as the prior ones: each element, planned
// as a block element would be (left-out computed values kept, defaults and
// normalisers applied), equals its prior element; sets in any order.
bool ReadsAsPrior(const Schema& s, const Value& c, const Value& p, PlanErrors* err) {
  if (c.contains_unknown() || c.kind() != Value::Kind::List || p.kind() != Value::Kind::List)
    return false;
  const SchemaMap& nested = NestedResource(s)->schema;
  const ValueList& cl = c.as_list();
  const ValueList& pl = p.as_list();
  if (cl.size() != pl.size()) return false;
  auto reads_as = [&](const Value& ce, const Value& pe) {
    return ce.kind() == Value::Kind::Map && SameElement(s, PlanObject(nested, ce, pe, err), pe);
  };
  if (s.type == Kind::List) {
    for (size_t i = 0; i < cl.size(); ++i)
      if (!reads_as(cl[i], pl[i])) return false;
    return true;
  }
  return SameInAnyOrder(cl, pl, reads_as);
}

// A written map of named settings that the service completes: true when every
// written entry is in the prior map with the same value.
bool MapWithin(const Value& c, const Value& p) {
  if (c.kind() != Value::Kind::Map || p.kind() != Value::Kind::Map || c.contains_unknown())
    return false;
  const ValueMap& pm = p.as_map();
  for (const auto& [k, v] : c.as_map()) {
    auto it = pm.find(k);
    if (it == pm.end() || it->second != v) return false;
  }
  return true;
}

// A list/set(object) attribute. Its nested attributes are not computed one by
// one on the wire, so the plan is the configuration exactly, or the prior
// value when the configuration is left out (unknown on create) or reads as it.
Value PlanObjectAttr(const Schema& s, const Value& c, const Value& p, bool has_prior, PlanErrors* err) {
  if (c.is_null()) return has_prior ? p : Value::Unknown();
  if (has_prior && (SameMeaning(s, c, p) || ReadsAsPrior(s, c, p, err))) return p;
  return c;
}

// True when attribute `name` of `m` plans a change the service would see.
bool Changes(const SchemaMap& m, const std::string& name, const ValueMap& planned,
             const Value& prior) {
  auto s = m.find(name);
  auto v = planned.find(name);
  if (s == m.end() || v == planned.end()) return false;
  return !SameMeaning(s->second, v->second, Field(prior, name));
}

// In an update, computed-only values keep their prior value unless they declare that a change
// planned here may alter them: those wait for the apply. Spellings and time limits change
// nothing at the service.
void MarkRecomputed(const SchemaMap& m, const Value& prior, ValueMap* out) {
  std::vector<std::string> recomputed;
  for (const auto& [name, s] : m) {
    if (!ComputedOnly(s)) continue;
    for (const std::string& by : s.changed_by) {
      bool changed = false;
      if (by == "*") {
        for (const auto& [other, os] : m)
          if (other != kTimeoutsBlock && !ComputedOnly(os) && Changes(m, other, *out, prior))
            changed = true;
      } else {
        changed = Changes(m, by, *out, prior);
      }
      if (changed) {
        recomputed.push_back(name);
        break;
      }
    }
  }
  for (const std::string& name : recomputed) (*out)[name] = Value::Unknown();
}

Value PlanObject(const SchemaMap& m, const Value& cfg, const Value& prior, PlanErrors* err) {
  if (cfg.is_unknown()) return Value::Unknown();
  const bool has_prior = prior.kind() == Value::Kind::Map;
  ValueMap out;
  for (const auto& [name, s] : m) {
    const Value& c = Field(cfg, name);
    const Value& p = has_prior ? Field(prior, name) : Field(Value(), name);
    const Shape sh = ShapeOf(s);
    if (IsBlock(sh)) {
      out.emplace(name, KeepPriorSetOrder(s, PlanBlock(s, c, p, err), p));
      continue;
    }
    if (IsObjectAttr(sh)) {
      out.emplace(name, PlanObjectAttr(s, c, p, has_prior, err));
      continue;
    }
    // Settings the configuration leaves out keep the service's values.
    if (sh == Shape::ResourceMap && s.computed && has_prior && MapWithin(c, p)) {
      out.emplace(name, p);
      continue;
    }
    if (!c.is_null()) {
      Value v = KeepPriorSetOrder(s, Normalize(s, c), p);
      // Equal to the prior value after normalisation: keep the prior exactly.
      if (has_prior && !p.is_null() && v == p) v = p;
      out.emplace(name, std::move(v));
      continue;
    }
    if (HasDefault(s)) {
      auto d = DefaultFor(s);
      if (!d.ok()) {
        err->Add(name, Error("default of \"" + name + "\": " + d.err.message()));
      } else if (!d.value.is_null()) {
        Value v = Normalize(s, d.value);
        // A null prior reads as the zero value (an imported object's unset defaults).
        if (has_prior && (p.is_null() ? PresentAttr(s, p) == PresentAttr(s, v) : v == p)) v = p;
        out.emplace(name, std::move(v));
        continue;
      }
    }
    if (s.computed) {
      out.emplace(name, has_prior ? p : Value::Unknown());
    } else {
      out.emplace(name, Value::Null());
    }
  }
  if (has_prior) MarkRecomputed(m, prior, &out);
  return Value(std::move(out));
}

bool HasForceNew(const SchemaMap& m) {
  for (const auto& [name, s] : m) {
    if (s.force_new) return true;
    if (const Resource* r = NestedResource(s); r && ShapeOf(s) != Shape::ResourceMap)
      if (HasForceNew(r->schema)) return true;
  }
  return false;
}

bool ForceNewChanged(const Schema& s, const Value& planned, const Value& prior) {
  // Another spelling of the same value is an update, never a replacement.
  if (SameMeaning(s, planned, prior)) return false;
  if (s.force_new) return true;
  const Resource* r = NestedResource(s);
  if (!r || ShapeOf(s) == Shape::ResourceMap) return false;
  if (!HasForceNew(r->schema)) return false;
  const ValueList& pl = planned.as_list();
  const ValueList& ol = prior.as_list();
  if (planned.is_unknown() || s.type == Kind::Set || pl.size() != ol.size()) return true;
  for (size_t i = 0; i < pl.size(); ++i)
    for (const auto& [n, ns] : r->schema)
      if (ForceNewChanged(ns, Field(pl[i], n), Field(ol[i], n))) return true;
  return false;
}

Value DefaultsIn(const SchemaMap& m, const Value& cfg, PlanErrors* err) {
  if (cfg.kind() != Value::Kind::Map) return cfg;
  ValueMap out = cfg.as_map();
  for (const auto& [name, s] : m) {
    Value& v = out[name];
    if (v.is_null() && HasDefault(s)) {
      auto d = DefaultFor(s);
      if (!d.ok()) {
        err->Add(name, Error("default of \"" + name + "\": " + d.err.message()));
      } else {
        v = d.value;
      }
    }
    if (IsBlock(ShapeOf(s)) && v.kind() == Value::Kind::List) {
      ValueList l;
      for (const auto& e : v.as_list()) l.push_back(DefaultsIn(NestedResource(s)->schema, e, err));
      v = Value(std::move(l));
    }
  }
  return Value(std::move(out));
}

}  // namespace

Result<Value> DefaultFor(const Schema& s) {
  Value v;
  if (s.default_func) {
    auto r = s.default_func();
    if (!r.ok()) return r;
    v = r.value;
  } else if (s.default_value) {
    v = *s.default_value;
  }
  if (v.is_null() || v.is_unknown()) return {Value::Null(), {}};
  if (ShapeOf(s) == Shape::Primitive) return {PresentKind(s.type, v), {}};
  return {v, {}};
}

PlanResult PlanChange(const SchemaMap& schema, const Value& prior, const Value& config) {
  PlanResult r;
  if (config.is_null()) return r;  // destroy: the host plans it
  PlanErrors err;
  r.planned = PlanObject(schema, config, prior, &err);
  if (err) {
    r.errors = err.list();
    r.err = r.errors.front().err;
    return r;
  }
  if (prior.is_null()) return r;
  if (r.planned == prior) {
    r.planned = prior;
    return r;
  }
  for (const auto& [name, s] : schema) {
    if (name == "id") continue;
    if (ForceNewChanged(s, Field(r.planned, name), Field(prior, name))) {
      r.requires_replace.push_back({PathStep{name}});
      if (base::VerboseLogEnabled())
        base::Log("DEBUG", "a change of `" + name + "` replaces the object: " + ReplaceReason(s));
    }
  }
  if (!r.requires_replace.empty()) {
    r.requires_replace.push_back({PathStep{"id"}});
    // A replacement is a new object: plan it as a create.
    r.planned = PlanObject(schema, config, Value::Null(), &err);
  }
  return r;
}

bool WrittenReadsAs(const Schema& s, const Value& written, const Value& value) {
  if (written.is_null() || written.contains_unknown() || value.is_null()) return false;
  const SchemaMap m{{"v", s}};
  PlanErrors err;
  Value planned =
      PlanObject(m, Value(ValueMap{{"v", written}}), Value(ValueMap{{"v", value}}), &err);
  return !err && SameMeaning(s, Field(planned, "v"), value);
}

Result<Value> ApplyDefaults(const SchemaMap& schema, const Value& config) {
  PlanErrors err;
  Value v = DefaultsIn(schema, config, &err);
  if (err) return err.list().front().err;
  return {std::move(v), {}};
}

}  // namespace plugin
