// Expand and flatten functions of the cluster's nested settings.
#include "korvaneombrix/cluster/cluster_mapping.h"

#include <cstdio>
#include <variant>

#include "base/log.h"
#include "korvaneombrix/cluster/cluster_validation.h"
#include "korvaneombrix/common/lenient.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"

namespace korvaneombrix {
namespace {

using plugin::Value;
using plugin::ValueList;
using plugin::ValueMap;

const Value* Lookup(const ValueMap& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

Value At(const ValueMap& m, const std::string& key) {
  const Value* v = Lookup(m, key);
  return v ? *v : Value::Null();
}

// The entry `key` when it was written: present, known and, for text, not empty. Settings left
// out are not sent, so the service keeps (or applies) its own value.
const Value* Written(const ValueMap& m, const std::string& key) {
  const Value* v = Lookup(m, key);
  if (!v || v->is_null() || v->is_unknown()) return nullptr;
  if (v->kind() == Value::Kind::String && v->as_string().empty()) return nullptr;
  return v;
}

// `m` with the declared defaults of `schema` where it holds nothing, as a plan fills them in.
ValueMap WithDefaults(const plugin::SchemaMap& schema, ValueMap m) {
  for (const auto& [name, s] : schema) {
    Value& v = m[name];
    if (v.is_null() && s.default_value) v = *s.default_value;
  }
  return m;
}

// The nested schema of the list, set or map attribute `s`; null when it has none.
const plugin::SchemaMap* NestedSchema(const plugin::Schema& s) {
  const auto* r = std::get_if<std::shared_ptr<plugin::Resource>>(&s.elem);
  return r && *r ? &(*r)->schema : nullptr;
}

std::optional<bool> WrittenBool(const ValueMap& m, const std::string& key) {
  const Value* v = Written(m, key);
  return v ? std::optional<bool>(ToBool(*v)) : std::nullopt;
}

std::optional<int64_t> WrittenInt(const ValueMap& m, const std::string& key) {
  const Value* v = Written(m, key);
  return v ? std::optional<int64_t>(ToInt(*v)) : std::nullopt;
}

std::string OptionalDigits(const std::optional<int64_t>& v) {
  return v ? std::to_string(*v) : std::string();
}

std::string OptionalTruth(const std::optional<bool>& v) {
  if (!v) return "";
  return *v ? "true" : "false";
}

void SetOrWarn(plugin::ResourceData& d, const std::string& key, const Value& v,
               const std::string& logged) {
  if (base::Error e = d.Set(key, v))
    base::Log("WARN", "error setting cluster `" + logged + "`: " + e.message());
}

}  // namespace

BiConnector ExpandBiConnector(const plugin::ResourceData& d) {
  BiConnector b;
  auto [v, ok] = d.GetOk("bi_connector");
  if (!ok) return b;
  const ValueMap& m = v.as_map();
  b.enabled = WrittenBool(m, "enabled");
  b.read_preference = ToText(Written(m, "read_preference"));
  return b;
}

ValueMap FlattenBiConnector(const BiConnector& b) {
  ValueMap m;
  if (b.enabled) m["enabled"] = *b.enabled ? "true" : "false";
  if (!b.read_preference.empty()) m["read_preference"] = b.read_preference;
  return m;
}

ProviderSettings ExpandProviderSetting(const plugin::ResourceData& d) {
  ProviderSettings p;
  const std::string provider = ToText(d.Get("provider_name"));
  if (provider == "AWS") {
    // Left out, the disk gets the instance size's own IOPS.
    if (auto [v, ok] = d.GetOkExists("provider_disk_iops"); ok) p.disk_iops = ToInt(v);
    // Left out, the volume is encrypted: the provider's own default, kept for safety.
    p.encrypt_ebs_volume = true;
    if (auto [v, ok] = d.GetOkExists("provider_encrypt_ebs_volume"); ok)
      p.encrypt_ebs_volume = ToBool(v);
  }
  auto region = ValRegion(d.Get("provider_region_name"));
  if (region.ok()) p.region_name = region.value;
  p.backing_provider_name = ToText(d.Get("backing_provider_name"));
  p.instance_size_name = ToText(d.Get("provider_instance_size_name"));
  p.provider_name = provider;
  p.volume_type = ToText(d.Get("provider_volume_type"));
  p.disk_type_name = ToText(d.Get("provider_disk_type_name"));
  return p;
}

void FlattenProviderSettings(plugin::ResourceData& d, const ProviderSettings& p) {
  SetOrWarn(d, "backing_provider_name", p.backing_provider_name, "backing_provider_name");
  if (p.disk_iops && *p.disk_iops != 0)
    SetOrWarn(d, "provider_disk_iops", *p.disk_iops, "disk_iops");
  SetOrWarn(d, "provider_disk_type_name", p.disk_type_name, "disk_type_name");
  SetOrWarn(d, "provider_encrypt_ebs_volume", p.encrypt_ebs_volume.value_or(false),
            "encrypt_ebs_volume");
  SetOrWarn(d, "provider_instance_size_name", p.instance_size_name, "instance_size_name");
  SetOrWarn(d, "provider_name", p.provider_name, "provider_name");
  SetOrWarn(d, "provider_region_name", p.region_name, "region_name");
  SetOrWarn(d, "provider_volume_type", p.volume_type, "volume_type");
}

base::Result<std::vector<ReplicationSpec>> ExpandReplicationSpecs(const plugin::ResourceData& d) {
  std::vector<ReplicationSpec> specs;
  auto [v, ok] = d.GetOk("replication_specs");
  if (!ok) return {specs, {}};
  // The zones as planned, where counts the service decides are still unknown (a read would
  // give them as 0, which would then be sent).
  Value zones = At(d.Object().as_map(), "replication_specs");
  if (zones.kind() != Value::Kind::List) zones = v;
  const plugin::SchemaMap* zone_schema = NestedSchema(d.schema().at("replication_specs"));
  const plugin::SchemaMap* region_schema =
      zone_schema ? NestedSchema(zone_schema->at("regions_config")) : nullptr;
  for (const Value& e : zones.as_list()) {
    if (e.kind() != Value::Kind::Map) continue;
    const ValueMap& m = e.as_map();
    const Value regions_value = At(m, "regions_config");
    ValueList region_list;
    if (regions_value.kind() == Value::Kind::List) {
      for (const Value& r : regions_value.as_list()) {
        if (r.kind() != Value::Kind::Map) continue;
        region_list.push_back(region_schema ? WithDefaults(*region_schema, r.as_map()) : r);
      }
    }
    auto regions = ExpandRegionsConfig(region_list);
    if (!regions.ok()) return {specs, regions.err};
    ReplicationSpec s;
    s.id = ToText(Written(m, "id"));
    s.num_shards = ToInt(At(m, "num_shards"));
    s.zone_name = ToText(Written(m, "zone_name"));
    // A zone written without a name gets the declared default, as a planned default would.
    if (s.zone_name.empty()) s.zone_name = kDefaultZoneName;
    s.regions_config = std::move(regions.value);
    specs.push_back(std::move(s));
  }
  return {specs, {}};
}

base::Result<std::map<std::string, RegionsConfig>> ExpandRegionsConfig(const ValueList& regions) {
  std::map<std::string, RegionsConfig> out;
  for (const Value& e : regions) {
    if (e.kind() != Value::Kind::Map) continue;
    const ValueMap& m = e.as_map();
    const Value region = At(m, "region_name");
    auto name = ValRegion(region);
    if (!name.ok()) return {out, CheckRegion(kZoneRegionAttribute, region)};
    RegionsConfig rc;
    rc.analytics_nodes = WrittenInt(m, "analytics_nodes");
    rc.electable_nodes = WrittenInt(m, "electable_nodes");
    rc.priority = WrittenInt(m, "priority");
    rc.read_only_nodes = WrittenInt(m, "read_only_nodes");
    out[name.value] = rc;
  }
  return {out, {}};
}

ValueList FlattenReplicationSpecs(const std::vector<ReplicationSpec>& specs) {
  ValueList out;
  for (const ReplicationSpec& s : specs) {
    out.push_back(ValueMap{{"id", s.id},
                           {"num_shards", s.num_shards.value_or(0)},
                           {"zone_name", s.zone_name},
                           {"regions_config", FlattenRegionsConfig(s.regions_config)}});
  }
  return out;
}

ValueList FlattenRegionsConfig(const std::map<std::string, RegionsConfig>& regions) {
  ValueList out;
  for (const auto& [name, rc] : regions) {
    out.push_back(ValueMap{{"region_name", name},
                           {"priority", rc.priority.value_or(0)},
                           {"analytics_nodes", rc.analytics_nodes.value_or(0)},
                           {"electable_nodes", rc.electable_nodes.value_or(0)},
                           {"read_only_nodes", rc.read_only_nodes.value_or(0)}});
  }
  return out;
}

ProcessArgs ExpandProcessArgs(const ValueMap& m) {
  // Only the settings written are sent: the others keep the service's values.
  ProcessArgs p;
  p.fail_index_key_too_long = WrittenBool(m, "fail_index_key_too_long");
  p.javascript_enabled = WrittenBool(m, "javascript_enabled");
  p.minimum_enabled_tls_protocol = ToText(Written(m, "minimum_enabled_tls_protocol"));
  p.no_table_scan = WrittenBool(m, "no_table_scan");
  p.sample_size_bi_connector = WrittenInt(m, "sample_size_bi_connector");
  p.sample_refresh_interval_bi_connector = WrittenInt(m, "sample_refresh_interval_bi_connector");
  if (const auto oplog = WrittenInt(m, "oplog_size_mb")) {
    if (*oplog != 0) {
      p.oplog_size_mb = *oplog;
    } else {
      base::Log("WARN", "error setting cluster `oplog_size_mb`: " + std::to_string(*oplog));
    }
  }
  return p;
}

ValueMap FlattenProcessArgs(const ProcessArgs& p) {
  // A truth value the service left out reads as "" (not known), never as a made-up false.
  return {{"fail_index_key_too_long", OptionalTruth(p.fail_index_key_too_long)},
          {"javascript_enabled", OptionalTruth(p.javascript_enabled)},
          {"minimum_enabled_tls_protocol", p.minimum_enabled_tls_protocol},
          {"no_table_scan", OptionalTruth(p.no_table_scan)},
          {"oplog_size_mb", OptionalDigits(p.oplog_size_mb)},
          {"sample_size_bi_connector", OptionalDigits(p.sample_size_bi_connector)},
          {"sample_refresh_interval_bi_connector",
           OptionalDigits(p.sample_refresh_interval_bi_connector)}};
}

std::string FormatKorvaneMajorVersion(const Value& v) {
  const std::string text = ToText(v);
  if (text.find('.') != std::string::npos) return text;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", ToFloat(Value(text)));
  return buf;
}

std::string RegionState(const Value& v) {
  auto r = ValRegion(v);
  return r.ok() ? r.value : ToText(v);
}

ValueMap FlattenClusterAttributes(const Cluster& c) {
  ValueMap m{
      {"auto_scaling_disk_gb_enabled", c.auto_scaling.disk_gb_enabled.value_or(false)},
      {"backup_enabled", c.backup_enabled.value_or(false)},
      {"bi_connector", FlattenBiConnector(c.bi_connector)},
      {"cluster_type", c.cluster_type},
      {"disk_size_gb", c.disk_size_gb.value_or(0.0)},
      {"encryption_at_rest_provider", c.encryption_at_rest_provider},
      {"korvane_major_version", c.korvane_major_version},
      {"num_shards", c.num_shards.value_or(0)},
      {"provider_backup_enabled", c.provider_backup_enabled.value_or(false)},
      {"replication_factor", c.replication_factor.value_or(0)},
      {"replication_specs", FlattenReplicationSpecs(c.replication_specs)},
      {"korvane_version", c.korvane_version},
      {"korvane_uri", c.korvane_uri},
      {"korvane_uri_updated", c.korvane_uri_updated},
      {"korvane_uri_with_options", c.korvane_uri_with_options},
      {"paused", c.paused.value_or(false)},
      {"srv_address", c.srv_address},
      {"state_name", c.state_name},
  };
  if (const auto& p = c.provider_settings) {
    m["provider_instance_size_name"] = p->instance_size_name;
    m["provider_name"] = p->provider_name;
    m["backing_provider_name"] = p->backing_provider_name;
    m["provider_disk_iops"] = p->disk_iops.value_or(0);
    m["provider_disk_type_name"] = p->disk_type_name;
    m["provider_encrypt_ebs_volume"] = p->encrypt_ebs_volume.value_or(false);
    m["provider_region_name"] = p->region_name;
    m["provider_volume_type"] = p->volume_type;
  }
  return m;
}

}  // namespace korvaneombrix
