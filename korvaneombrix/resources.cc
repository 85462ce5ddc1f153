// Descriptor builders shared by the resource definitions.
#include "korvaneombrix/resources.h"

#include "base/log.h"

namespace korvaneombrix {

void markGone(plugin::ResourceData& d, const std::string& what) {
  base::Log("WARN", what + " (" + d.Id() +
                        ") was not found at the service: removing it from the state so that it "
                        "is planned for creation again");
  d.SetId("");
}

base::Error answerMismatch(const std::string& what, const std::string& id,
                           const std::string& detail) {
  return base::Error("the service's answer for " + what + " (" + id +
                     ") did not describe it: " + detail);
}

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
