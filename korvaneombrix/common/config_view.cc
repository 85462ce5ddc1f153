// Attribute views over a configuration value or a resource data handle.
#include "korvaneombrix/common/config_view.h"

#include "base/quote.h"
#include "korvaneombrix/common/lenient.h"
#include "plugin/plan.h"

namespace korvaneombrix {
namespace {

using plugin::Value;

Seen SeenOf(const Value& v) {
  if (v.is_null()) return {};
  if (v.is_unknown()) return {Seen::State::kUnknown, {}};
  return {Seen::State::kKnown, v};
}

// An unknown parent is returned itself, so a name below it reads as Unknown and not as Absent;
// other parents that are not maps give null. kNull is static because the result is a reference.
const Value& Member(const Value& obj, const std::string& name) {
  static const Value kNull;
  if (obj.kind() != Value::Kind::Map) return obj.is_unknown() ? obj : kNull;
  const auto& m = obj.as_map();
  auto it = m.find(name);
  return it == m.end() ? kNull : it->second;
}

}  // namespace

bool Seen::set() const {
  if (!known()) return false;
  switch (value.kind()) {
    case Value::Kind::String:
      return !value.as_string().empty();
    case Value::Kind::Int:
      return value.as_int() != 0;
    case Value::Kind::Float:
      return value.as_float() != 0.0;
    case Value::Kind::Bool:
      return value.as_bool();
    case Value::Kind::List:
      return !value.as_list().empty();
    case Value::Kind::Map:
      return !value.as_map().empty();
    default:
      return false;
  }
}

std::string Seen::shown() const {
  if (state == State::kUnknown) return "(known after apply)";
  if (!known()) return "null";
  if (value.kind() == Value::Kind::String) return base::QuoteString(value.as_string());
  return ToText(value);
}

ConfigView ViewConfig(const plugin::SchemaMap& schema, const Value& config) {
  auto filled = plugin::ApplyDefaults(schema, config);
  Value obj = filled.ok() ? filled.value : config;
  return [obj = std::move(obj)](const std::string& name) {
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return SeenOf(Member(obj, name));
    return SeenOf(Member(Member(obj, name.substr(0, dot)), name.substr(dot + 1)));
  };
}

ConfigView ViewData(const plugin::ResourceData& d) {
  return [&d](const std::string& name) {
    auto [v, ok] = d.GetOkExists(name);
    return ok ? Seen{Seen::State::kKnown, v} : Seen{};
  };
}

plugin::ValidationResult AsValidation(const std::vector<std::string>& errors) {
  plugin::ValidationResult r;
  for (const auto& e : errors) r.errors.emplace_back(e);
  return r;
}

std::string NameList(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += i + 1 == names.size() ? " and " : ", ";
    out += "`" + names[i] + "`";
  }
  return out;
}

}  // namespace korvaneombrix
