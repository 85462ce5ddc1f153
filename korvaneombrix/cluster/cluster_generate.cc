// The configuration generated for a cluster: the schema's default, less what the service
// assigns or leaves unset and a user never writes.
#include "korvaneombrix/cluster/cluster_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/generate_config.h"

namespace korvaneombrix {

using plugin::Value;
using plugin::ValueMap;

base::Result<Value> GenerateClusterConfig(const Value& state) {
  static const plugin::SchemaMap kSchema = ClusterResourceSchema();
  Value generated = plugin::GenerateConfig(kSchema, state);
  if (generated.kind() != Value::Kind::Map) return generated;
  ValueMap cfg = generated.as_map();
  // Process arguments the service reports no value for read as "": left out, they keep the
  // service's value, as written empty they would be noise.
  if (const Value& args = cfg["advanced_configuration"]; args.kind() == Value::Kind::Map) {
    ValueMap set;
    for (const auto& [key, v] : args.as_map())
      if (!v.is_null() && !(v.kind() == Value::Kind::String && v.as_string().empty()))
        set.emplace(key, v);
    cfg["advanced_configuration"] = set.empty() ? Value::Null() : Value(std::move(set));
  }
  // Zone identifiers are the service's: a zone written without one keeps the one it has.
  if (const Value& zones = cfg["replication_specs"]; zones.kind() == Value::Kind::List) {
    plugin::ValueList out;
    for (const Value& z : zones.as_list()) {
      if (z.kind() != Value::Kind::Map) {
        out.push_back(z);
        continue;
      }
      ValueMap zone = z.as_map();
      zone["id"] = Value::Null();
      out.push_back(Value(std::move(zone)));
    }
    cfg["replication_specs"] = Value(std::move(out));
  }
  return Value(std::move(cfg));
}

}  // namespace korvaneombrix
