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

// The base of the map readers in this file. Null here means that the key is missing, while an
// entry that holds a null value still gives a pointer; At treats both alike, and Written also
// rejects unknown values and empty text. The pointer leads into m, so it must not be used after m
// is gone.
const Value* Lookup(const ValueMap& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

// Returns a copy, so the result stays valid when m belongs to a temporary, as with d.Object() in
// expandReplicationSpecs.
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

// An entry written as false gives an optional holding false, which differs from nullopt for one
// left out. The senders depend on that difference to leave unwritten settings out.
std::optional<bool> WrittenBool(const ValueMap& m, const std::string& key) {
  const Value* v = Written(m, key);
  return v ? std::optional<bool>(toBool(*v)) : std::nullopt;
}

// Zero counts as written: 0 gives an optional holding 0, while a missing, unknown or empty entry
// gives nullopt.
std::optional<int64_t> WrittenInt(const ValueMap& m, const std::string& key) {
  const Value* v = Written(m, key);
  return v ? std::optional<int64_t>(toInt(*v)) : std::nullopt;
}

std::string OptionalDigits(const std::optional<int64_t>& v) {
  return v ? std::to_string(*v) : std::string();
}

// Three outcomes are kept apart: unset gives "", and a set value gives "true" or "false".
std::string OptionalTruth(const std::optional<bool>& v) {
  if (!v) return "";
  return *v ? "true" : "false";
}

// A failed set does not stop the caller, which goes on with its next attribute. The name in the
// log is passed separately and may be shorter than the key, such as disk_iops for
// provider_disk_iops.
void SetOrWarn(plugin::ResourceData& d, const std::string& key, const Value& v,
               const std::string& logged) {
  if (base::Error e = d.Set(key, v))
    base::Log("WARN", "error setting cluster `" + logged + "`: " + e.message());
}

}  // namespace

BiConnector expandBiConnector(const plugin::ResourceData& d) {
  BiConnector b;
  auto [v, ok] = d.GetOk("bi_connector");
  if (!ok) return b;
  const ValueMap& m = v.as_map();
  b.Enabled = WrittenBool(m, "enabled");
  b.ReadPreference = toText(Written(m, "read_preference"));
  return b;
}

ValueMap flattenBiConnector(const BiConnector& b) {
  ValueMap m;
  // The first test asks whether the flag is present, the second what it holds, so a present false
  // is kept as the text "false".
  if (b.Enabled) m["enabled"] = *b.Enabled ? "true" : "false";
  if (!b.ReadPreference.empty()) m["read_preference"] = b.ReadPreference;
  return m;
}

ProviderSettings expandProviderSetting(const plugin::ResourceData& d) {
  ProviderSettings p;
  const std::string provider = toText(d.Get("provider_name"));
  // For other providers the IOPS and encryption attributes are not read at all, even when they are
  // written. The match is exact, capitals included.
  if (provider == "AWS") {
    // Left out, the disk gets the instance size's own IOPS.
    if (auto [v, ok] = d.GetOkExists("provider_disk_iops"); ok) p.DiskIOPS = toInt(v);
    // Left out, the volume is encrypted: the provider's own default, kept for safety.
    p.EncryptEBSVolume = true;
    // Must follow the assignment of true, which it overrides when the attribute exists, so that a
    // written false is kept.
    if (auto [v, ok] = d.GetOkExists("provider_encrypt_ebs_volume"); ok)
      p.EncryptEBSVolume = toBool(v);
  }
  // An unrecognised region raises no error here and leaves RegionName as it was, whereas
  // expandRegionsConfig stops on one.
  auto region = valRegion(d.Get("provider_region_name"));
  if (region.ok()) p.RegionName = region.value;
  p.BackingProviderName = toText(d.Get("backing_provider_name"));
  p.InstanceSizeName = toText(d.Get("provider_instance_size_name"));
  p.ProviderName = provider;
  p.VolumeType = toText(d.Get("provider_volume_type"));
  p.DiskTypeName = toText(d.Get("provider_disk_type_name"));
  return p;
}

void flattenProviderSettings(plugin::ResourceData& d, const ProviderSettings& p) {
  SetOrWarn(d, "backing_provider_name", p.BackingProviderName, "backing_provider_name");
  // When the IOPS are missing or zero the attribute is not touched, so d keeps what it held. The
  // other seven attributes are set in every case.
  if (p.DiskIOPS && *p.DiskIOPS != 0) SetOrWarn(d, "provider_disk_iops", *p.DiskIOPS, "disk_iops");
  SetOrWarn(d, "provider_disk_type_name", p.DiskTypeName, "disk_type_name");
  SetOrWarn(d, "provider_encrypt_ebs_volume", p.EncryptEBSVolume.value_or(false),
            "encrypt_ebs_volume");
  SetOrWarn(d, "provider_instance_size_name", p.InstanceSizeName, "instance_size_name");
  SetOrWarn(d, "provider_name", p.ProviderName, "provider_name");
  SetOrWarn(d, "provider_region_name", p.RegionName, "region_name");
  SetOrWarn(d, "provider_volume_type", p.VolumeType, "volume_type");
}

// Takes each zone from the planned object, fills the declared defaults into its regions, has
// expandRegionsConfig convert them, and then builds the record. Elements that are not maps are
// skipped, for zones and regions alike.
base::Result<std::vector<ReplicationSpec>> expandReplicationSpecs(const plugin::ResourceData& d) {
  std::vector<ReplicationSpec> specs;
  auto [v, ok] = d.GetOk("replication_specs");
  if (!ok) return {specs, {}};
  // The zones as planned, where counts the service decides are still unknown (a read would
  // give them as 0, which would then be sent).
  Value zones = At(d.Object().as_map(), "replication_specs");
  // Falls back to the value that GetOk gave when the object holds no list under this key.
  if (zones.kind() != Value::Kind::List) zones = v;
  // The nested schemas are fetched for the defaults of the region entries. If either level has
  // none, region_schema is null and the regions are used as written.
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
        // Defaults replace only null entries. A count that is still unknown stays unknown, and
        // WrittenInt then leaves it out of the request.
        region_list.push_back(region_schema ? WithDefaults(*region_schema, r.as_map()) : r);
      }
    }
    auto regions = expandRegionsConfig(region_list);
    // The zones converted so far come back along with the error, so the list is complete only when
    // the result is ok.
    if (!regions.ok()) return {specs, regions.err};
    ReplicationSpec s;
    s.ID = toText(Written(m, "id"));
    // Read with At and not WrittenInt, so the field is assigned even for a zone without
    // num_shards, unlike the region counts.
    s.NumShards = toInt(At(m, "num_shards"));
    s.ZoneName = toText(Written(m, "zone_name"));
    // A zone written without a name gets the declared default, as a planned default would.
    if (s.ZoneName.empty()) s.ZoneName = kDefaultZoneName;
    s.RegionsConfig = std::move(regions.value);
    specs.push_back(std::move(s));
  }
  return {specs, {}};
}

// The result is keyed by the name valRegion returns, so it is ordered by that name and not as
// written. The first unrecognised region ends the conversion.
base::Result<std::map<std::string, RegionsConfig>> expandRegionsConfig(const ValueList& regions) {
  std::map<std::string, RegionsConfig> out;
  for (const Value& e : regions) {
    if (e.kind() != Value::Kind::Map) continue;
    const ValueMap& m = e.as_map();
    const Value region = At(m, "region_name");
    auto name = valRegion(region);
    // valRegion decides that the region is wrong; checkRegion is then called with the original
    // value for the error to return.
    if (!name.ok()) return {out, checkRegion(kZoneRegionAttribute, region)};
    RegionsConfig rc;
    rc.AnalyticsNodes = WrittenInt(m, "analytics_nodes");
    rc.ElectableNodes = WrittenInt(m, "electable_nodes");
    rc.Priority = WrittenInt(m, "priority");
    rc.ReadOnlyNodes = WrittenInt(m, "read_only_nodes");
    // If two entries resolve to the same name, the later one replaces the earlier as a whole;
    // their counts are not added up.
    out[name.value] = rc;
  }
  return {out, {}};
}

// Keeps the order of the zones. A missing shard count is shown as 0, so a reader of the list
// cannot tell it from a real 0.
ValueList flattenReplicationSpecs(const std::vector<ReplicationSpec>& specs) {
  ValueList out;
  for (const ReplicationSpec& s : specs) {
    out.push_back(ValueMap{{"id", s.ID},
                           {"num_shards", s.NumShards.value_or(0)},
                           {"zone_name", s.ZoneName},
                           {"regions_config", flattenRegionsConfig(s.RegionsConfig)}});
  }
  return out;
}

// Elements come out in name order because the record holds a sorted map: regions written as
// US_EAST_1, EU_WEST_1 come back with EU_WEST_1 first. Missing counts become 0.
ValueList flattenRegionsConfig(const std::map<std::string, RegionsConfig>& regions) {
  ValueList out;
  for (const auto& [name, rc] : regions) {
    out.push_back(ValueMap{{"region_name", name},
                           {"priority", rc.Priority.value_or(0)},
                           {"analytics_nodes", rc.AnalyticsNodes.value_or(0)},
                           {"electable_nodes", rc.ElectableNodes.value_or(0)},
                           {"read_only_nodes", rc.ReadOnlyNodes.value_or(0)}});
  }
  return out;
}

ProcessArgs expandProcessArgs(const ValueMap& m) {
  // Only the settings written are sent: the others keep the service's values.
  ProcessArgs p;
  p.FailIndexKeyTooLong = WrittenBool(m, "fail_index_key_too_long");
  p.JavascriptEnabled = WrittenBool(m, "javascript_enabled");
  p.MinimumEnabledTLSProtocol = toText(Written(m, "minimum_enabled_tls_protocol"));
  p.NoTableScan = WrittenBool(m, "no_table_scan");
  p.SampleSizeBIConnector = WrittenInt(m, "sample_size_bi_connector");
  p.SampleRefreshIntervalBIConnector = WrittenInt(m, "sample_refresh_interval_bi_connector");
  // Three cases: left out, nothing happens; 0 is logged as a warning and not passed on; any other
  // number, such as 1024, is stored.
  if (const auto oplog = WrittenInt(m, "oplog_size_mb")) {
    if (*oplog != 0) {
      p.OplogSizeMB = *oplog;
    } else {
      base::Log("WARN", "error setting cluster `oplog_size_mb`: " + std::to_string(*oplog));
    }
  }
  return p;
}

ValueMap flattenProcessArgs(const ProcessArgs& p) {
  // A truth value the service left out reads as "" (not known), never as a made-up false.
  return {
      {"fail_index_key_too_long", OptionalTruth(p.FailIndexKeyTooLong)},
      {"javascript_enabled", OptionalTruth(p.JavascriptEnabled)},
      {"minimum_enabled_tls_protocol", p.MinimumEnabledTLSProtocol},
      {"no_table_scan", OptionalTruth(p.NoTableScan)},
      {"oplog_size_mb", OptionalDigits(p.OplogSizeMB)},
      {"sample_size_bi_connector", OptionalDigits(p.SampleSizeBIConnector)},
      {"sample_refresh_interval_bi_connector", OptionalDigits(p.SampleRefreshIntervalBIConnector)}};
}

// Only text without a full stop is parsed as a number, so "4.2.8" comes back whole instead of
// being cut to one decimal.
std::string formatKorvaneMajorVersion(const Value& v) {
  const std::string text = toText(v);
  if (text.find('.') != std::string::npos) return text;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", toFloat(Value(text)));
  return buf;
}

// Never reports an error, so a region outside the table stays visible as it was written. Rejecting
// one is left to other functions, such as expandRegionsConfig for zones.
std::string regionState(const Value& v) {
  auto r = valRegion(v);
  return r.ok() ? r.value : toText(v);
}

// Eighteen entries are present for every record, and the eight provider entries are added below.
// Optional members are replaced by false or zero, so the result does not show whether the service
// sent them.
ValueMap flattenClusterAttributes(const Cluster& c) {
  ValueMap m{
      {"auto_scaling_disk_gb_enabled", c.AutoScaling.DiskGBEnabled.value_or(false)},
      {"backup_enabled", c.BackupEnabled.value_or(false)},
      {"bi_connector", flattenBiConnector(c.BiConnector)},
      {"cluster_type", c.ClusterType},
      {"disk_size_gb", c.DiskSizeGB.value_or(0.0)},
      {"encryption_at_rest_provider", c.EncryptionAtRestProvider},
      {"korvane_major_version", c.KorvaneMajorVersion},
      {"num_shards", c.NumShards.value_or(0)},
      {"provider_backup_enabled", c.ProviderBackupEnabled.value_or(false)},
      {"replication_factor", c.ReplicationFactor.value_or(0)},
      {"replication_specs", flattenReplicationSpecs(c.ReplicationSpecs)},
      {"korvane_version", c.KorvaneVersion},
      {"korvane_uri", c.KorvaneURI},
      {"korvane_uri_updated", c.KorvaneURIUpdated},
      {"korvane_uri_with_options", c.KorvaneURIWithOptions},
      {"paused", c.Paused.value_or(false)},
      {"srv_address", c.SrvAddress},
      {"state_name", c.StateName},
  };
  // Without provider settings these keys are missing from the map, not empty. Unlike in
  // flattenProviderSettings, missing or zero IOPS are written here as 0.
  if (const auto& p = c.ProviderSettings) {
    m["provider_instance_size_name"] = p->InstanceSizeName;
    m["provider_name"] = p->ProviderName;
    m["backing_provider_name"] = p->BackingProviderName;
    m["provider_disk_iops"] = p->DiskIOPS.value_or(0);
    m["provider_disk_type_name"] = p->DiskTypeName;
    m["provider_encrypt_ebs_volume"] = p->EncryptEBSVolume.value_or(false);
    m["provider_region_name"] = p->RegionName;
    m["provider_volume_type"] = p->VolumeType;
  }
  return m;
}

}  // namespace korvaneombrix
