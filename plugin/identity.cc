// Identity types, derivation from state and the declaration check.
#include "plugin/identity.h"

#include <regex>
#include <set>

#include "plugin/kind_type.h"

namespace plugin {

// Builds identity objects from state or import data and checks their declarations. DeriveIdentity
// and CompleteIdentity both walk the declared attributes, so their results have the same keys as
// the object type from IdentityType. The import function made here goes the other way, reducing an
// identity to one string.
IdentityImportFunc ImportIdFromAttribute(std::string name) {
  return [name = std::move(name)](const Value& identity) -> Result<std::string> {
    const Value& v = Field(identity, name);
    // The kind is tested first, so as_string() is read only from a string; null fails here too.
    if (v.kind() != Value::Kind::String || v.as_string().empty())
      return InvalidIdentityAttribute(name, "a non-empty string is required");
    return v.as_string();
  };
}

Error InvalidIdentityAttribute(const std::string& name, const std::string& why) {
  return Error("attribute \"" + name + "\": " + why);
}

Type IdentityType(const ResourceIdentity& id) {
  std::map<std::string, Type> attrs;
  // For a name declared twice, emplace keeps the first type; IdentityProblems reports such
  // repeats.
  for (const auto& a : id.attributes) attrs.emplace(a.name, KindType(a.type, a.elem));
  return Type::Object(std::move(attrs));
}

Result<Value> DeriveIdentity(const ResourceIdentity& id, const Value& state) {
  Value derived;
  if (id.from_state) {
    auto r = id.from_state(state);
    if (!r.ok()) return r.err;
    derived = std::move(r.value);
  } else {
    ValueMap m;
    for (const auto& a : id.attributes) m.emplace(a.name, Field(state, a.name));
    derived = Value(std::move(m));
  }
  if (derived.kind() != Value::Kind::Map) return Error("the identity is not an object");
  ValueMap out;
  for (const auto& a : id.attributes) out.emplace(a.name, Field(derived, a.name));
  // `out` holds declared names only, so an extra key from from_state is an error instead of being
  // silently dropped: with `id` declared, {id, zone} fails on `zone`.
  for (const auto& [name, v] : derived.as_map())
    if (!out.count(name)) return Error("the identity has no attribute \"" + name + "\"");
  return Value(std::move(out));
}

Value CompleteIdentity(const ResourceIdentity& id, const Value& given, const Value& completion) {
  ValueMap out;
  for (const auto& a : id.attributes) {
    const Value& g = Field(given, a.name);
    // Only null gives way to the completion; a given empty string stays.
    out.emplace(a.name, g.is_null() ? Field(completion, a.name) : g);
  }
  return Value(std::move(out));
}

std::vector<std::string> IdentityProblems(const ResourceIdentity& id) {
  static const std::regex kName("^[a-z_][a-z0-9_]*$");
  static const std::set<std::string> kReserved = {
      "connection", "count", "depends_on", "for_each", "lifecycle", "provider", "provisioner"};
  std::vector<std::string> out;
  if (id.version < 0) out.push_back("the version is negative");
  if (id.attributes.empty()) out.push_back("there are no attributes");
  std::set<std::string> seen;
  for (const auto& a : id.attributes) {
    if (!std::regex_match(a.name, kName) || kReserved.count(a.name))
      out.push_back("\"" + a.name + "\": not a valid attribute name");
    // Each repeat is reported: three declarations of one name give two messages.
    if (!seen.insert(a.name).second) out.push_back("\"" + a.name + "\": declared twice");
    // KindType receives one element kind, so a list of lists could not keep its inner kind.
    const bool list_of_prim = a.type == Kind::List && IsPrimitiveKind(a.elem);
    if (!IsPrimitiveKind(a.type) && !list_of_prim)
      out.push_back("\"" + a.name + "\": a primitive or a list of a primitive is required");
  }
  return out;
}

}  // namespace plugin
