#pragma once
// Wire types of the host (string, number, bool, dynamic, collections, objects,
// tuples), the shape each attribute descriptor takes on the wire, and the
// implied object type of a schema map.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "plugin/schema.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

// A host wire type.
struct Type {
  enum class K { String, Number, Bool, Dynamic, List, Set, Map, Object, Tuple };
  K k = K::String;
  std::shared_ptr<const Type> elem;   // List, Set, Map
  std::map<std::string, Type> attrs;  // Object
  std::vector<Type> elems;            // Tuple

  static Type Prim(K k) { return Type{k, nullptr, {}, {}}; }
  static Type Collection(K k, Type e) {
    return Type{k, std::make_shared<const Type>(std::move(e)), {}, {}};
  }
  static Type Object(std::map<std::string, Type> a) {
    return Type{K::Object, nullptr, std::move(a), {}};
  }
  bool is_collection() const { return k == K::List || k == K::Set || k == K::Map; }
  friend bool operator==(const Type& a, const Type& b);
};

// The host's JSON text for a type, e.g. ["list","string"].
nlohmann::json TypeToJson(const Type& t);
// Parses the host's JSON type text.
Result<Type> TypeFromJson(const nlohmann::json& j);

// How an attribute descriptor appears to the host.
enum class Shape {
  Primitive,    // string, number or bool attribute
  Collection,   // list/set/map of a primitive kind
  BlockList,    // nested block, nesting LIST
  BlockSet,     // nested block, nesting SET
  ObjectList,   // computed list of nested resources: list(object) attribute
  ObjectSet,    // computed set of nested resources: set(object) attribute
  ResourceMap,  // map whose element is a resource: map(string) attribute
};

// The wire shape of a descriptor.
Shape ShapeOf(const Schema& s);
// True for shapes that are nested blocks on the wire.
inline bool IsBlock(Shape s) { return s == Shape::BlockList || s == Shape::BlockSet; }
// True for list/set(object) attributes (computed, or optional+computed).
inline bool IsObjectAttr(Shape s) { return s == Shape::ObjectList || s == Shape::ObjectSet; }
// The nested resource of a list/set/map descriptor, or null.
const Resource* NestedResource(const Schema& s);
// The wire type of one attribute descriptor.
Type AttributeType(const Schema& s);
// The implied object type of a schema map; `with_id` adds the implicit `id`.
Type ImpliedType(const SchemaMap& m, bool with_id);
// The schema map of a resource or data source with the implicit `id` added.
SchemaMap WithImplicitId(const SchemaMap& m);

}  // namespace plugin
