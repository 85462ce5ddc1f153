// The data-source view of a binding's descriptors.
#include "plugin/binding.h"

namespace plugin {

Schema ComputedCopy(const Schema& s) {
  // Fields not named here, such as `required`, `optional` and `write_only`, fall back to their
  // defaults.
  Schema c{.type = s.type,
           .computed = true,
           .sensitive = s.sensitive,
           .elem = s.elem,
           .set_func = s.set_func,
           .description = s.description};
  if (const auto* nested = std::get_if<std::shared_ptr<Resource>>(&s.elem); nested && *nested) {
    // The copy goes into a fresh Resource because `elem` is a shared pointer: editing it in place
    // would change the resource's own schema.
    auto r = std::make_shared<Resource>();
    for (const auto& [name, ns] : (*nested)->schema)
      if (!ns.write_only) r->schema[name] = ComputedCopy(ns);
    c.elem = r;
    if (s.type != Kind::Map) c.nesting = Nesting::kAttribute;
  }
  return c;
}

}  // namespace plugin
