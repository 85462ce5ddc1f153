// Generated configuration: what a user writes, derived from the schema and a state.
#include "plugin/generate_config.h"

#include "plugin/attr_value.h"
#include "plugin/plan.h"
#include "plugin/schema_convert.h"
#include "plugin/timeouts.h"
#include "plugin/type.h"

namespace plugin {
namespace {

Value GenerateObject(const SchemaMap& m, const Value& obj, bool top);

// The elements of a nested list or set, each generated under the nested schema.
Value GenerateElements(const Schema& s, const Value& v) {
  if (v.kind() != Value::Kind::List) return v;
  ValueList out;
  for (const auto& e : v.as_list())
    out.push_back(GenerateObject(NestedResource(s)->schema, e, false));
  return Value(std::move(out));
}

// True when the written value would plan the same as leaving the attribute out.
bool ReadsAsUnset(const Schema& s, const Value& v) {
  if (v.is_null()) return true;
  auto def = DefaultFor(s);
  const Value unset = def.ok() ? def.value : Value::Null();
  return PresentAttr(s, v) == PresentAttr(s, unset);
}

Value GenerateAttr(const std::string& name, const Schema& s, const Value& v, bool top) {
  if (top && (name == "id" || name == kTimeoutsBlock)) return Value::Null();
  if (s.write_only || s.sensitive) return Value::Null();
  const bool writable = s.required || PresentedOptional(s);
  if (!writable || v.is_null() || v.is_unknown()) return Value::Null();
  const Shape sh = ShapeOf(s);
  if (IsBlock(sh)) return GenerateElements(s, v);
  if (s.required) return IsObjectAttr(sh) ? GenerateElements(s, v) : v;
  if (IsObjectAttr(sh)) return v.as_list().empty() ? Value::Null() : GenerateElements(s, v);
  return ReadsAsUnset(s, v) ? Value::Null() : v;
}

Value GenerateObject(const SchemaMap& m, const Value& obj, bool top) {
  if (obj.kind() != Value::Kind::Map) return obj;
  ValueMap out;
  for (const auto& [name, s] : m) out.emplace(name, GenerateAttr(name, s, Field(obj, name), top));
  return ConformObject(m, Value(std::move(out)));
}

}  // namespace

Value GenerateConfig(const SchemaMap& schema, const Value& state) {
  return GenerateObject(schema, state, true);
}

}  // namespace plugin
