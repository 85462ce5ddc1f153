#pragma once
// The wire type of a declared kind outside schema maps (identity attributes, function
// parameters and results).

#include "plugin/schema.h"
#include "plugin/type.h"

namespace plugin {

// The wire type of kind `k`; for lists, sets and maps, of elements of kind `elem`.
inline Type KindType(Kind k, Kind elem = Kind::String) {
  switch (k) {
    case Kind::Bool:
      return Type::Prim(Type::K::Bool);
    case Kind::Int:
    case Kind::Float:
      return Type::Prim(Type::K::Number);
    case Kind::String:
      return Type::Prim(Type::K::String);
    case Kind::List:
      return Type::Collection(Type::K::List, KindType(elem));
    case Kind::Set:
      return Type::Collection(Type::K::Set, KindType(elem));
    case Kind::Map:
      return Type::Collection(Type::K::Map, KindType(elem));
  }
  return Type::Prim(Type::K::String);
}

// True for bool, number and string kinds.
inline bool IsPrimitiveKind(Kind k) {
  return k == Kind::Bool || k == Kind::Int || k == Kind::Float || k == Kind::String;
}

}  // namespace plugin
