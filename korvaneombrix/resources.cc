// Descriptor builders shared by the resource definitions.
#include "korvaneombrix/resources.h"

namespace korvaneombrix {

plugin::Schema schemaAttr(plugin::Kind kind, bool required, bool optional, bool computed,
                          bool force_new) {
  plugin::Schema s;
  s.type = kind;
  s.required = required;
  s.optional = optional;
  s.computed = computed;
  s.force_new = force_new;
  return s;
}

plugin::Schema schemaBlocks(plugin::Kind kind, std::shared_ptr<plugin::Resource> elem,
                            bool required, bool optional, bool computed) {
  plugin::Schema s = schemaAttr(kind, required, optional, computed);
  s.elem = std::move(elem);
  return s;
}

}  // namespace korvaneombrix
