// Wire types, descriptor shapes and implied types.
#include "plugin/type.h"

namespace plugin {

// Turns schema descriptors into the types the host sees, and converts those types to and from
// their JSON form. For a descriptor, ShapeOf picks the wire shape, AttributeType maps that shape
// to a type, and ImpliedType gathers the attribute types into one object; the last two call each
// other to descend into nested resources. TypeToJson and TypeFromJson both recurse over the
// finished type tree. The functions keep no shared state, so they need no call order. Equality is
// structural: collections compare the element types behind their pointers, so a collection without
// an element must not get here.
bool operator==(const Type& a, const Type& b) {
  if (a.k != b.k) return false;
  if (a.is_collection()) return *a.elem == *b.elem;
  if (a.k == Type::K::Object) return a.attrs == b.attrs;
  if (a.k == Type::K::Tuple) return a.elems == b.elems;
  return true;
}

// Recurses into element, attribute and member types; a list of numbers becomes ["list","number"].
// A collection's elem is dereferenced unchecked, so build collections with Type::Collection.
nlohmann::json TypeToJson(const Type& t) {
  using K = Type::K;
  switch (t.k) {
    case K::String:
      return "string";
    case K::Number:
      return "number";
    case K::Bool:
      return "bool";
    case K::Dynamic:
      return "dynamic";
    case K::List:
      return nlohmann::json::array({"list", TypeToJson(*t.elem)});
    case K::Set:
      return nlohmann::json::array({"set", TypeToJson(*t.elem)});
    case K::Map:
      return nlohmann::json::array({"map", TypeToJson(*t.elem)});
    case K::Object: {
      nlohmann::json a = nlohmann::json::object();
      for (const auto& [n, at] : t.attrs) a[n] = TypeToJson(at);
      return nlohmann::json::array({"object", a});
    }
    case K::Tuple: {
      nlohmann::json e = nlohmann::json::array();
      for (const auto& et : t.elems) e.push_back(TypeToJson(et));
      return nlohmann::json::array({"tuple", e});
    }
  }
  return "dynamic";
}

namespace {

// Types nest no deeper than values may (the codecs stop at 64 levels).
constexpr int kMaxTypeDepth = 64;

Result<Type> TypeFromJsonAt(const nlohmann::json& j, int depth) {
  using K = Type::K;
  // The outermost type is at depth 0, so a string inside 64 lists still parses and one inside 65
  // fails. Checking before descending bounds the recursion on deeply nested input.
  if (depth > kMaxTypeDepth) return Error("type nested too deeply");
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "string") return {Type::Prim(K::String), {}};
    if (s == "number") return {Type::Prim(K::Number), {}};
    if (s == "bool") return {Type::Prim(K::Bool), {}};
    if (s == "dynamic") return {Type::Prim(K::Dynamic), {}};
    return Error("invalid type name \"" + s + "\"");
  }
  // The size check must come before the reads of j[0] and j[1], since indexing a const array past
  // its end is undefined. Elements after the second are ignored.
  if (!j.is_array() || j.size() < 2 || !j[0].is_string()) return Error("invalid type description");
  const auto& kind = j[0].get_ref<const std::string&>();
  if (kind == "list" || kind == "set" || kind == "map") {
    auto e = TypeFromJsonAt(j[1], depth + 1);
    if (!e.ok()) return e;
    K k = kind == "list" ? K::List : kind == "set" ? K::Set : K::Map;
    return {Type::Collection(k, std::move(e.value)), {}};
  }
  // An "object" whose second element is not a JSON object falls through to the general error at
  // the end, as does a "tuple" without an array.
  if (kind == "object" && j[1].is_object()) {
    std::map<std::string, Type> attrs;
    for (auto it = j[1].begin(); it != j[1].end(); ++it) {
      auto a = TypeFromJsonAt(it.value(), depth + 1);
      if (!a.ok()) return a;
      attrs.emplace(it.key(), std::move(a.value));
    }
    return {Type::Object(std::move(attrs)), {}};
  }
  if (kind == "tuple" && j[1].is_array()) {
    Type t = Type::Prim(K::Tuple);
    for (const auto& e : j[1]) {
      auto et = TypeFromJsonAt(e, depth + 1);
      if (!et.ok()) return et;
      t.elems.push_back(std::move(et.value));
    }
    return {std::move(t), {}};
  }
  return Error("invalid type description");
}

}  // namespace

Result<Type> TypeFromJson(const nlohmann::json& j) { return TypeFromJsonAt(j, 0); }

// The pointer is borrowed from the schema's shared_ptr, so it must not outlive that ownership.
const Resource* NestedResource(const Schema& s) {
  if (auto* r = std::get_if<std::shared_ptr<Resource>>(&s.elem)) return r->get();
  return nullptr;
}

Shape ShapeOf(const Schema& s) {
  switch (s.type) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::Float:
    case Kind::String:
      return Shape::Primitive;
    case Kind::Map:
      return NestedResource(s) ? Shape::ResourceMap : Shape::Collection;
    case Kind::List:
    case Kind::Set: {
      if (!NestedResource(s)) return Shape::Collection;
      // Computed lists and sets (computed-only or optional+computed) are
      // attributes: an attribute left out of the configuration may take the
      // service's value, which a block, whose count must match the
      // configuration, may not. The host still accepts block syntax for them.
      const bool as_attribute = s.nesting == Nesting::kInferred ? s.computed && !s.required
                                                                 : s.nesting == Nesting::kAttribute;
      // With inferred nesting, an optional+computed list becomes ObjectList, while one that is
      // only optional becomes BlockList.
      if (s.type == Kind::List) return as_attribute ? Shape::ObjectList : Shape::BlockList;
      return as_attribute ? Shape::ObjectSet : Shape::BlockSet;
    }
  }
  return Shape::Primitive;
}

namespace {

// Int and Float both become number, so the wire type does not tell them apart. A bare collection
// kind gets string elements, so a list whose element is Kind::Map becomes list(map(string)).
Type KindType(Kind k) {
  switch (k) {
    case Kind::Bool:
      return Type::Prim(Type::K::Bool);
    case Kind::Int:
    case Kind::Float:
      return Type::Prim(Type::K::Number);
    case Kind::String:
      return Type::Prim(Type::K::String);
    case Kind::List:
      return Type::Collection(Type::K::List, Type::Prim(Type::K::String));
    case Kind::Set:
      return Type::Collection(Type::K::Set, Type::Prim(Type::K::String));
    case Kind::Map:
      return Type::Collection(Type::K::Map, Type::Prim(Type::K::String));
  }
  return Type::Prim(Type::K::String);
}

}  // namespace

Type AttributeType(const Schema& s) {
  using K = Type::K;
  switch (ShapeOf(s)) {
    case Shape::Primitive:
      return KindType(s.type);
    case Shape::Collection: {
      // String is the fallback when the descriptor names no element kind.
      Type e = Type::Prim(K::String);
      if (auto* k = std::get_if<Kind>(&s.elem)) e = KindType(*k);
      K ck = s.type == Kind::List ? K::List : s.type == Kind::Set ? K::Set : K::Map;
      return Type::Collection(ck, std::move(e));
    }
    case Shape::ResourceMap:
      return Type::Collection(K::Map, Type::Prim(K::String));
    case Shape::BlockList:
    case Shape::ObjectList:
      // ShapeOf yields the block and object shapes only when NestedResource is non-null, so the
      // dereference holds. Nested objects get no implicit id.
      return Type::Collection(K::List, ImpliedType(NestedResource(s)->schema, false));
    case Shape::BlockSet:
    case Shape::ObjectSet:
      return Type::Collection(K::Set, ImpliedType(NestedResource(s)->schema, false));
  }
  return Type::Prim(K::String);
}

Type ImpliedType(const SchemaMap& m, bool with_id) {
  std::map<std::string, Type> attrs;
  for (const auto& [name, s] : m) attrs.emplace(name, AttributeType(s));
  // A declared "id" keeps its own type; the string one is added only when the name is free.
  if (with_id && !attrs.count("id")) attrs.emplace("id", Type::Prim(Type::K::String));
  return Type::Object(std::move(attrs));
}

// Works on a copy, leaving the caller's map unchanged. The added id is a string, matching what
// ImpliedType adds with with_id set, so both routes give the same object type.
SchemaMap WithImplicitId(const SchemaMap& m) {
  SchemaMap out = m;
  if (!out.count("id")) {
    Schema id;
    id.type = Kind::String;
    id.optional = true;
    id.computed = true;
    out.emplace("id", std::move(id));
  }
  return out;
}

}  // namespace plugin
