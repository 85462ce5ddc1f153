// Expand and flatten functions of the cluster's nested settings.
#include "korvaneombrix/cluster/cluster_mapping.h"

#include <cstdio>

#include "base/log.h"
#include "korvaneombrix/common/lenient.h"
#include "korvaneombrix/common/region.h"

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

BiConnector expandBiConnector(const plugin::ResourceData& d) {
  BiConnector b;
  auto [v, ok] = d.GetOk("bi_connector");
  if (!ok) return b;
  const ValueMap& m = v.as_map();
  b.Enabled = toBool(At(m, "enabled"));
  b.ReadPreference = toText(Lookup(m, "read_preference"));
  return b;
}

ValueMap flattenBiConnector(const BiConnector& b) {
  ValueMap m;
  if (b.Enabled) m["enabled"] = *b.Enabled ? "true" : "false";
  if (!b.ReadPreference.empty()) m["read_preference"] = b.ReadPreference;
  return m;
}

ProviderSettings expandProviderSetting(const plugin::ResourceData& d) {
  ProviderSettings p;
  const std::string provider = toText(d.Get("provider_name"));
  if (provider == "AWS") {
    p.DiskIOPS = toInt(d.GetOk("provider_disk_iops").first);
    p.EncryptEBSVolume = true;
    if (auto [v, ok] = d.GetOkExists("provider_encrypt_ebs_volume"); ok)
      p.EncryptEBSVolume = toBool(v);
  }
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
  if (p.DiskIOPS && *p.DiskIOPS != 0) SetOrWarn(d, "provider_disk_iops", *p.DiskIOPS, "disk_iops");
  SetOrWarn(d, "provider_disk_type_name", p.DiskTypeName, "disk_type_name");
  SetOrWarn(d, "provider_encrypt_ebs_volume", p.EncryptEBSVolume.value_or(false),
            "encrypt_ebs_volume");
  SetOrWarn(d, "provider_instance_size_name", p.InstanceSizeName, "instance_size_name");
  SetOrWarn(d, "provider_name", p.ProviderName, "provider_name");
  SetOrWarn(d, "provider_region_name", p.RegionName, "region_name");
  SetOrWarn(d, "provider_volume_type", p.VolumeType, "volume_type");
}

base::Result<std::vector<ReplicationSpec>> expandReplicationSpecs(const plugin::ResourceData& d) {
  std::vector<ReplicationSpec> specs;
  auto [v, ok] = d.GetOk("replication_specs");
  if (!ok) return {specs, {}};
  for (const Value& e : v.as_list()) {
    const ValueMap& m = e.as_map();
    auto regions = expandRegionsConfig(At(m, "regions_config").as_list());
    if (!regions.ok()) return {specs, regions.err};
    ReplicationSpec s;
    s.ID = toText(Lookup(m, "id"));
    s.NumShards = toInt(At(m, "num_shards"));
    s.ZoneName = toText(Lookup(m, "zone_name"));
    // A zone written without a name gets the declared default, as a planned default would.
    if (s.ZoneName.empty()) s.ZoneName = kDefaultZoneName;
    s.RegionsConfig = std::move(regions.value);
    specs.push_back(std::move(s));
  }
  return {specs, {}};
}

base::Result<std::map<std::string, RegionsConfig>> expandRegionsConfig(const ValueList& regions) {
  std::map<std::string, RegionsConfig> out;
  for (const Value& e : regions) {
    const ValueMap& m = e.as_map();
    auto name = valRegion(At(m, "region_name"));
    if (!name.ok()) return {out, name.err};
    RegionsConfig rc;
    rc.AnalyticsNodes = toInt(At(m, "analytics_nodes"));
    rc.ElectableNodes = toInt(At(m, "electable_nodes"));
    rc.Priority = toInt(At(m, "priority"));
    rc.ReadOnlyNodes = toInt(At(m, "read_only_nodes"));
    out[name.value] = rc;
  }
  return {out, {}};
}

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
  ProcessArgs p;
  p.FailIndexKeyTooLong = toBool(At(m, "fail_index_key_too_long"));
  p.JavascriptEnabled = toBool(At(m, "javascript_enabled"));
  p.MinimumEnabledTLSProtocol = toText(Lookup(m, "minimum_enabled_tls_protocol"));
  p.NoTableScan = toBool(At(m, "no_table_scan"));
  p.SampleSizeBIConnector = toInt(At(m, "sample_size_bi_connector"));
  p.SampleRefreshIntervalBIConnector = toInt(At(m, "sample_refresh_interval_bi_connector"));
  const int64_t oplog = toInt(At(m, "oplog_size_mb"));
  if (oplog != 0) {
    p.OplogSizeMB = oplog;
  } else {
    base::Log("WARN", "error setting cluster `oplog_size_mb`: " + std::to_string(oplog));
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

std::string formatKorvaneMajorVersion(const Value& v) {
  const std::string text = toText(v);
  if (text.find('.') != std::string::npos) return text;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", toFloat(Value(text)));
  return buf;
}

std::string regionState(const Value& v) {
  auto r = valRegion(v);
  return r.ok() ? r.value : toText(v);
}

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
