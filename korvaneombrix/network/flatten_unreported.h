#pragma once
// Read-back of containers and connections: the service reports only the members of the
// object's own provider, so a text the user may write that the answer leaves empty keeps the
// value held before (a region or peer field of another provider, which the create never sent).

#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "plugin/binding.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {

// binding.Flatten(rec, d, what), keeping the held value of every text attribute the user writes
// that the answer reports as "".
template <class T>
base::Error FlattenKeepingUnreported(const plugin::Binding<T>& binding, const T& rec,
                                     plugin::ResourceData& d, const std::string& what) {
  std::vector<std::pair<std::string, plugin::Value>> kept;
  for (const auto& a : binding.attributes()) {
    if (!a.get || plugin::binding_detail::ComputedOnly(a.schema) ||
        a.schema.type != plugin::Kind::String)
      continue;
    const plugin::Value v = a.get(rec);
    if (v.kind() == plugin::Value::Kind::String && v.as_string().empty())
      kept.emplace_back(a.name, plugin::Value(d.Get(a.name).as_string()));
  }
  if (base::Error e = binding.Flatten(rec, d, what)) return e;
  for (const auto& [name, v] : kept)
    if (base::Error e = d.Set(name, v))
      return base::Error("error setting `" + name + "` for " + what + ": " + e.message());
  return {};
}

}  // namespace korvaneombrix
