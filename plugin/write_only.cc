// Write-only declarations checked, values nulled, and the refusal for hosts that cannot send them.
#include "plugin/write_only.h"

#include "plugin/type.h"

namespace plugin {
namespace {

// The reason a write-only declaration is refused; "" when it is sound.
std::string Problem(const Schema& s, bool managed) {
  // The checks run in this order and the first match is returned, so an attribute gets one text
  // even when it breaks several rules: one that is both nested and required hears only about its
  // place.
  if (!managed) return "write-only attributes belong only at the top level of a resource type";
  if (s.required) return "a write-only attribute must be optional, not required";
  if (s.computed) return "a write-only attribute cannot be computed";
  if (s.default_value || s.default_func) return "a write-only attribute cannot have a default";
  if (s.force_new)
    return "a write-only attribute never changes a plan, so it cannot force replacement";
  if (s.type == Kind::Set) return "a write-only attribute cannot be a set";
  if (ShapeOf(s) != Shape::Primitive && ShapeOf(s) != Shape::Collection &&
      ShapeOf(s) != Shape::ResourceMap)
    return "a write-only attribute cannot hold nested blocks or objects";
  return "";
}

// Appends to the caller's `out`, parents before their nested attributes. Each level adds its name
// and a dot to the prefix, so a write-only `key` inside `auth` is reported as "auth.key: ...".
void Collect(const SchemaMap& m, bool managed, const std::string& prefix,
             std::vector<std::string>* out) {
  for (const auto& [name, s] : m) {
    if (s.write_only) {
      std::string why = Problem(s, managed);
      if (!why.empty()) out->push_back(prefix + name + ": " + why);
    }
    // Nested declarations are checked as well; none of them may be write-only.
    if (const Resource* r = NestedResource(s)) Collect(r->schema, false, prefix + name + ".", out);
  }
}

}  // namespace

std::vector<std::string> WriteOnlyProblems(const SchemaMap& m, bool managed) {
  std::vector<std::string> out;
  Collect(m, managed, "", &out);
  return out;
}

// Only top-level names are looked up, which is enough for a schema that WriteOnlyProblems accepts,
// since it refuses write-only attributes any deeper.
Value WithoutWriteOnly(const SchemaMap& m, const Value& obj) {
  if (obj.kind() != Value::Kind::Map) return obj;
  ValueMap out = obj.as_map();
  for (auto& [name, v] : out) {
    auto it = m.find(name);
    // The key stays, with a null value, so the object keeps its set of attributes; names not in
    // the schema are left alone.
    if (it != m.end() && it->second.write_only) v = Value::Null();
  }
  return Value(std::move(out));
}

void RefuseWriteOnly(const SchemaMap& m, const Value& config, Diagnostics* diags) {
  if (config.kind() != Value::Kind::Map) return;
  for (const auto& [name, v] : config.as_map()) {
    auto it = m.find(name);
    // A null counts as not set, so a configuration that merely carries the attribute's name
    // passes.
    if (it == m.end() || !it->second.write_only || v.is_null()) continue;
    AddError(diags, "Write-only attribute not supported by this host",
             "\"" + name +
                 "\" is write-only: its value is sent to the service and never stored. This "
                 "host did not say it can send write-only values, so it would keep the value "
                 "in the plan and the state. Write-only attributes need " +
                 kWriteOnlyHosts + "; upgrade the host, or leave \"" + name + "\" out.",
             {{name}});
  }
}

}  // namespace plugin
