// ko-schema-extras: prints, as JSON, what the host's `providers schema -json` cannot carry about
// the provider's types: the fields of object attributes with their descriptions (protocol 5
// gives object attributes a type only), defaults, what forces a new resource and which optional
// attributes take the service's value, and the list resources' `config` blocks (hosts without a
// query command export none). tools/docs/docs.py merges it into the host's export.
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "korvaneombrix/provider.h"
#include "plugin/ephemeral.h"
#include "plugin/list_resource.h"
#include "plugin/schema_convert.h"
#include "plugin/timeouts.h"
#include "plugin/type.h"
#include "plugin/write_only.h"

namespace {

using nlohmann::json;

std::string ShapeName(plugin::Shape s) {
  switch (s) {
    case plugin::Shape::Primitive:
      return "primitive";
    case plugin::Shape::Collection:
      return "collection";
    case plugin::Shape::ResourceMap:
      return "map";
    case plugin::Shape::BlockList:
    case plugin::Shape::BlockSet:
      return "block";
    case plugin::Shape::ObjectList:
    case plugin::Shape::ObjectSet:
      return "objects";
  }
  return "primitive";
}

json Default(const plugin::Value& v) {
  using VK = plugin::Value::Kind;
  switch (v.kind()) {
    case VK::Bool:
      return v.as_bool();
    case VK::Int:
      return v.as_int();
    case VK::Float:
      return v.as_float();
    case VK::String:
      return v.as_string();
    default:
      return nullptr;
  }
}

// One schema map: per attribute its flags as declared, and its fields when it has some.
json Attributes(const plugin::SchemaMap& m) {
  json out = json::object();
  for (const auto& [name, s] : m) {
    json a = {{"shape", ShapeName(plugin::ShapeOf(s))},
              {"type", plugin::TypeToJson(plugin::AttributeType(s))},
              {"description", s.description},
              {"required", s.required},
              {"optional", plugin::PresentedOptional(s)},
              {"computed", s.computed},
              {"force_new", s.force_new},
              {"sensitive", s.sensitive},
              {"write_only", s.write_only}};
    if (s.default_value) a["default"] = Default(*s.default_value);
    if (const plugin::Resource* nested = plugin::NestedResource(s))
      a["fields"] = Attributes(nested->schema);
    out[name] = std::move(a);
  }
  return out;
}

json Types(const std::map<std::string, std::shared_ptr<plugin::Resource>>& reg, bool resource) {
  json out = json::object();
  for (const auto& [name, r] : reg)
    if (r) out[name] = Attributes(resource ? plugin::ServedSchema(*r) : r->schema);
  return out;
}

}  // namespace

int main() {
  const auto p = korvaneombrix::Provider();
  json out = {{"write_only_hosts", plugin::kWriteOnlyHosts},
              {"provider", Attributes(p->schema)},
              {"resources", Types(p->resources, true)},
              {"data_sources", Types(p->data_sources, false)},
              {"ephemeral_resources", json::object()},
              {"list_resources", json::object()}};
  // An ephemeral type's arguments with defaults are computed only so that its result carries
  // the value used; the service fills in none of them.
  for (const auto& [name, e] : p->ephemeral_resources) {
    if (!e) continue;
    json attrs = Attributes(e->schema);
    for (auto& a : attrs)
      if (a.contains("default")) a["computed"] = false;
    out["ephemeral_resources"][name] = std::move(attrs);
  }
  // Only the list resources the plugin serves: those of a managed type with an identity.
  for (const auto& [name, l] : p->list_resources) {
    const auto managed = p->resources.find(name);
    if (l && managed != p->resources.end() && managed->second && managed->second->identity)
      out["list_resources"][name] = Attributes(l->schema);
  }
  std::cout << out.dump(1) << "\n";
  return 0;
}
