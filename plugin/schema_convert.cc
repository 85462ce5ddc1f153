// Schema conversion: kinds to wire types, nested resources to blocks.
#include "plugin/schema_convert.h"

#include "plugin/timeouts.h"
#include "plugin/type.h"

namespace plugin {
namespace {

bool HasDefault(const Schema& s) { return s.default_value.has_value() || bool(s.default_func); }

void FillBlock(const SchemaMap& m, bool resource_level, tfplugin5::Schema::Block* b);

void FillAttribute(const std::string& name, const Schema& s, bool in_resource,
                   tfplugin5::Schema::Attribute* a) {
  a->set_name(name);
  a->set_type(TypeToJson(AttributeType(s)).dump());
  a->set_description(s.description);
  a->set_sensitive(s.sensitive);
  a->set_write_only(s.write_only);
  const Shape sh = ShapeOf(s);
  if (IsObjectAttr(sh)) {
    a->set_optional(s.optional);
    a->set_computed(true);
    return;
  }
  const bool optional = PresentedOptional(s);
  a->set_required(s.required && !optional);
  a->set_optional(optional);
  // Resource attributes with a default are planned by the provider when left
  // out, which the host accepts only from computed attributes.
  a->set_computed(!a->required() && (s.computed || (in_resource && HasDefault(s))));
}

void FillBlock(const SchemaMap& m, bool in_resource, tfplugin5::Schema::Block* b) {
  for (const auto& [name, s] : m) {
    const Shape sh = ShapeOf(s);
    if (!IsBlock(sh)) {
      FillAttribute(name, s, in_resource, b->add_attributes());
      continue;
    }
    auto* nb = b->add_block_types();
    nb->set_type_name(name);
    nb->set_nesting(sh == Shape::BlockList ? tfplugin5::Schema::NestedBlock::LIST
                                           : tfplugin5::Schema::NestedBlock::SET);
    nb->set_min_items(s.required ? 1 : 0);
    nb->set_max_items(s.max_items);
    FillBlock(NestedResource(s)->schema, in_resource, nb->mutable_block());
    nb->mutable_block()->set_description(s.description);  // shown by the host and editors
  }
}

}  // namespace

bool PresentedOptional(const Schema& s) {
  if (s.required) return HasDefault(s);
  if (s.optional) return true;
  return !s.computed;  // no flag at all: let the user write it
}

tfplugin5::Schema ProviderSchemaProto(const SchemaMap& m) {
  tfplugin5::Schema out;
  out.set_version(0);
  FillBlock(m, false, out.mutable_block());
  return out;
}

tfplugin5::Schema EphemeralSchemaProto(const SchemaMap& m) {
  tfplugin5::Schema out;
  out.set_version(0);
  FillBlock(m, true, out.mutable_block());
  return out;
}

tfplugin5::Schema ResourceSchemaProto(const Resource& r) {
  tfplugin5::Schema out;
  out.set_version(r.schema_version);
  FillBlock(WithImplicitId(ServedSchema(r)), true, out.mutable_block());
  return out;
}

}  // namespace plugin
