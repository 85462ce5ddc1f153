// Identity and function declarations as host messages.
#include "plugin/feature_schemas.h"

#include "plugin/kind_type.h"

namespace plugin {

tfplugin5::ResourceIdentitySchema IdentitySchemaProto(const ResourceIdentity& id) {
  tfplugin5::ResourceIdentitySchema out;
  out.set_version(id.version);
  for (const auto& a : id.attributes) {
    // The message owns the added entry; `pa` just points into it.
    auto* pa = out.add_identity_attributes();
    pa->set_name(a.name);
    pa->set_type(TypeToJson(KindType(a.type, a.elem)).dump());
    // The two import flags are exact opposites, so the host sees each attribute as either required
    // or optional for import.
    pa->set_required_for_import(a.required_for_import);
    pa->set_optional_for_import(!a.required_for_import);
    pa->set_description(a.description);
  }
  return out;
}

tfplugin5::Function FunctionProto(const Function& f) {
  tfplugin5::Function out;
  // Declaration order must be kept, since arguments are matched by position and not by name.
  for (const auto& p : f.parameters) {
    auto* pp = out.add_parameters();
    pp->set_name(p.name);
    pp->set_type(TypeToJson(KindType(p.type, p.elem)).dump());
    pp->set_allow_null_value(p.allow_null);
    pp->set_allow_unknown_values(false);
    pp->set_description(p.description);
  }
  // Protobuf appends the underscore because `return` is a C++ keyword.
  out.mutable_return_()->set_type(TypeToJson(KindType(f.return_type, f.return_elem)).dump());
  out.set_summary(f.summary);
  out.set_description(f.description);
  return out;
}

}  // namespace plugin
