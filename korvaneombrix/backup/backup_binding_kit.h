#pragma once
// Small helpers of the backup bindings, whose records extend the service's records with the
// cluster that holds the object.

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "plugin/binding.h"

namespace korvaneombrix {

// An attribute held by member `m` of the service record that `R` extends.
template <class R, class Base, class M>
plugin::Attribute<R> RecordMember(std::string name, M Base::*m, plugin::Schema s,
                                  std::vector<plugin::PlanStep> steps = {}) {
  static_assert(std::is_base_of_v<Base, R>);
  return plugin::Member<R, M>(std::move(name), static_cast<M R::*>(m), std::move(s),
                              std::move(steps));
}

// A computed text attribute.
inline plugin::Schema ComputedText(const char* description) {
  return {.type = plugin::Kind::String, .computed = true, .description = description};
}

}  // namespace korvaneombrix
