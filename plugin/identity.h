#pragma once
// Resource identity: a small typed object naming one remote object, which the host stores beside
// the state and accepts in import blocks instead of an import identifier.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "plugin/schema.h"
#include "plugin/type.h"
#include "plugin/value.h"

namespace plugin {

// One attribute of an identity.
struct IdentityAttribute {
  std::string name{};
  Kind type = Kind::String;  // a primitive, or Kind::List of `elem`
  Kind elem = Kind::String;
  // Import blocks must give it; else it may be left out and arrives null.
  bool required_for_import = true;
  std::string description{};
};

// The identity object of an object, from its state (an object value under the type's schema);
// an error when the state lacks what the identity needs.
using IdentityFunc = std::function<Result<Value>(const Value& state)>;
// The import identifier that the type's importer parses, from an identity object given in an
// import block (attributes left out are null); an error naming the attribute that is empty or
// malformed, and the form it expects.
using IdentityImportFunc = std::function<Result<std::string>(const Value& identity)>;

// A resource type's identity.
struct ResourceIdentity {
  int64_t version = 0;  // raise it only when the shape changes
  std::vector<IdentityAttribute> attributes{};
  // Empty: each attribute is the state's attribute of the same name.
  IdentityFunc from_state{};
  // Empty: the type cannot be imported by identity.
  IdentityImportFunc import_id{};
};

// An import identity function that takes the import identifier from one attribute.
IdentityImportFunc ImportIdFromAttribute(std::string name);
// The error of an import identity function for an attribute that is empty or malformed:
// `attribute "NAME": WHY` (WHY says the form expected).
Error InvalidIdentityAttribute(const std::string& name, const std::string& why);

// The wire type of the identity object.
Type IdentityType(const ResourceIdentity& id);

// The identity of the object `state` (non-null): an object holding exactly the identity's
// attributes. Unknown values in the state stay unknown.
Result<Value> DeriveIdentity(const ResourceIdentity& id, const Value& state);

// The identity with its null attributes taken from `completion` (both objects of the identity).
Value CompleteIdentity(const ResourceIdentity& id, const Value& given, const Value& completion);

// What is wrong with the declaration, one text per fault; empty when it is sound.
std::vector<std::string> IdentityProblems(const ResourceIdentity& id);

}  // namespace plugin
