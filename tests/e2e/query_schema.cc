// The plugin's schema messages turned into blocks and value types for the query driver.
#include "tests/e2e/query_schema.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace query {
namespace {

using NestedBlock = tfplugin5::Schema::NestedBlock;

// Parses an attribute's JSON type text.
Result<Type> ParseType(const std::string& where, const std::string& text) {
  // The last argument turns exceptions off: malformed text yields a discarded value, which the
  // next line turns into an Error.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return Error(where + ": the type " + text + " is not JSON");
  auto t = plugin::TypeFromJson(j);
  if (!t.ok()) return Error(where + ": " + t.err.message());
  return t.value;
}

// Works for any element with a `name`, so attributes and nested blocks share it.
template <class T>
void SortByName(std::vector<T>& v) {
  std::sort(v.begin(), v.end(), [](const T& a, const T& b) { return a.name < b.name; });
}

}  // namespace

// Works depth first and stops at the first unreadable type. Each level puts its block name in
// front of the inner message, so a bad type in `ports` inside `rule` reads "block rule: attribute
// ports: ...".
Result<BlockSchema> BlockFromProto(const tfplugin5::Schema::Block& block) {
  BlockSchema out;
  for (const auto& a : block.attributes()) {
    auto t = ParseType("attribute " + a.name(), a.type());
    if (!t.ok()) return t.err;
    out.attributes.push_back({a.name(), t.value, a.required(), a.optional(), a.computed(),
                              a.sensitive(), a.deprecated()});
  }
  for (const auto& b : block.block_types()) {
    auto inner = BlockFromProto(b.block());
    if (!inner.ok()) return Error("block " + b.type_name() + ": " + inner.err.message());
    out.blocks.push_back({b.type_name(), b.nesting(), std::move(inner.value)});
  }
  SortByName(out.attributes);
  SortByName(out.blocks);
  return out;
}

Result<BlockSchema> IdentityFromProto(const tfplugin5::ResourceIdentitySchema& schema) {
  BlockSchema out;
  for (const auto& a : schema.identity_attributes()) {
    auto t = ParseType("identity attribute " + a.name(), a.type());
    if (!t.ok()) return t.err;
    AttributeSchema attr{.name = a.name(), .type = t.value};
    attr.required = a.required_for_import();
    // The negation makes each identity attribute either required or optional, never both; the
    // other flags stay false and `blocks` stays empty.
    attr.optional = !a.required_for_import();
    out.attributes.push_back(std::move(attr));
  }
  SortByName(out.attributes);
  return out;
}

// Only names, types and nesting matter here; the flags are not consulted. Attributes go in first
// and emplace keeps an existing key, so an attribute would win over a block of the same name.
Type ImpliedType(const BlockSchema& block) {
  std::map<std::string, Type> attrs;
  for (const auto& a : block.attributes) attrs.emplace(a.name, a.type);
  for (const auto& b : block.blocks) {
    Type inner = ImpliedType(b.block);
    // The nesting mode decides what wraps the inner object: a LIST block `rule` with a number
    // `priority` becomes a list of objects with that one attribute.
    switch (b.nesting) {
      case NestedBlock::LIST:
        attrs.emplace(b.name, Type::Collection(Type::K::List, std::move(inner)));
        break;
      case NestedBlock::SET:
        attrs.emplace(b.name, Type::Collection(Type::K::Set, std::move(inner)));
        break;
      case NestedBlock::MAP:
        attrs.emplace(b.name, Type::Collection(Type::K::Map, std::move(inner)));
        break;
      default:  // SINGLE and GROUP: the object itself
        attrs.emplace(b.name, std::move(inner));
        break;
    }
  }
  return Type::Object(std::move(attrs));
}

}  // namespace query
