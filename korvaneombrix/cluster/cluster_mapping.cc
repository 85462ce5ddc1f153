// Expand and flatten functions of the cluster's nested settings.
#include "korvaneombrix/cluster/cluster_mapping.h"

#include <cstdio>
#include <variant>

#include "base/log.h"
#include "korvaneombrix/cluster/cluster_schema.h"
#include "korvaneombrix/cluster/cluster_validation.h"
#include "korvaneombrix/common/lenient.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"

namespace korvaneombrix {
namespace {

using plugin::Value;
using plugin::ValueList;
using plugin::ValueMap;

// Returns a pointer into `m`, valid only while the map lives and the entry stays; null means the
// key is absent.
const Value* Lookup(const ValueMap& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

// Returns a copy, and null for an absent key, so callers need not tell a missing entry from a null
// one.
Value At(const ValueMap& m, const std::string& key) {
  const Value* v = Lookup(m, key);
  return v ? *v : Value::Null();
}

// The entry `key` when it was written: present, known and, for text, not empty. Settings left
// out are not sent, so the service keeps (or applies) its own value.
const Value* Written(const ValueMap& m, const std::string& key) {
  // A false or a 0 counts as written and is passed on; only a null, an unknown or an empty text is
  // treated as left out.
  const Value* v = Lookup(m, key);
  if (!v || v->is_null() || v->is_unknown()) return nullptr;
  if (v->kind() == Value::Kind::String && v->as_string().empty()) return nullptr;
  return v;
}

// `m` with the declared defaults of the element `schema` where it holds nothing: a written
// object value is sent as the plan gives it, and the plan leaves its nulls.
ValueMap DeclaredDefaults(const plugin::SchemaMap& schema, ValueMap m) {
  for (const auto& [name, s] : schema) {
    // `m` is a copy, so the caller's map stays as it was. Indexing adds the names the map lacks,
    // and the result has an entry for every attribute of the schema, whether or not it declares a
    // default.
    Value& v = m[name];
    if (v.is_null() && s.default_value) v = *s.default_value;
  }
  return m;
}

// The element schema of the nested attribute `name` of `m`.
const plugin::SchemaMap& NestedSchema(const plugin::SchemaMap& m, const std::string& name) {
  // `name` must be an attribute whose element is a nested resource: at() throws for an unknown
  // name and std::get for another kind of element.
  return std::get<std::shared_ptr<plugin::Resource>>(m.at(name).elem)->schema;
}

// Keeps three cases apart: true, false and not written, the last as an empty optional that leaves
// the request without the setting.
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

}  // namespace

BiConnector ExpandBiConnector(const Value& written) {
  BiConnector b;
  if (written.kind() != Value::Kind::Map || written.as_map().empty()) return b;
  const ValueMap& m = written.as_map();
  b.enabled = WrittenBool(m, "enabled");
  b.read_preference = ToText(Written(m, "read_preference"));
  return b;
}

// Unset settings get no key at all, and the flag is given as the text "true" or "false", so both
// entries of the map are texts.
ValueMap FlattenBiConnector(const BiConnector& b) {
  ValueMap m;
  if (b.enabled) m["enabled"] = *b.enabled ? "true" : "false";
  if (!b.read_preference.empty()) m["read_preference"] = b.read_preference;
  return m;
}

// Stops at the first region that is not recognised. The result then holds the error together with
// the zones expanded before it, so a caller must test ok() before using the value.
base::Result<std::vector<ReplicationSpec>> ExpandReplicationSpecs(const Value& written) {
  std::vector<ReplicationSpec> specs;
  if (written.kind() != Value::Kind::List) return {specs, {}};
  const plugin::SchemaMap& zone_schema = ReplicationSpecElement()->schema;
  const plugin::SchemaMap& region_schema = NestedSchema(zone_schema, "regions_config");
  for (const Value& e : written.as_list()) {
    if (e.kind() != Value::Kind::Map) continue;
    // Defaults are filled in at both levels, here for the zone and below for each of its regions,
    // before any setting is read.
    const ValueMap m = DeclaredDefaults(zone_schema, e.as_map());
    const Value regions_value = At(m, "regions_config");
    ValueList region_list;
    if (regions_value.kind() == Value::Kind::List) {
      for (const Value& r : regions_value.as_list())
        if (r.kind() == Value::Kind::Map)
          region_list.push_back(DeclaredDefaults(region_schema, r.as_map()));
    }
    auto regions = ExpandRegionsConfig(region_list);
    if (!regions.ok()) return {specs, regions.err};
    ReplicationSpec s;
    s.id = ToText(Written(m, "id"));
    // Set for every zone, whereas the node counts of a region stay unset when they were not
    // written.
    s.num_shards = ToInt(At(m, "num_shards"));
    s.zone_name = ToText(Written(m, "zone_name"));
    s.regions_config = std::move(regions.value);
    specs.push_back(std::move(s));
  }
  return {specs, {}};
}

// The result is keyed by the region name as ValRegion returns it, so the order in which the
// regions were written is lost.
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
    // A region listed twice keeps only its last entry; us-east-1 and US_EAST_1 name the same
    // region and so share one key.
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

// The regions come out sorted by name, as the map holds them: US_EAST_1 precedes US_WEST_2 however
// they were written. Unset counts read as 0.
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

// Gives for each wanted zone the index of its known zone, or kNoZone; no known zone is used twice.
// With known zones z1 and z2 and wanted zones "new" and "z2", both named and without identifiers,
// the name pass pairs "z2" with index 1, then the position pass gives "new" index 0.
std::vector<size_t> MatchZones(const std::vector<ZoneKey>& wanted,
                               const std::vector<ZoneKey>& known) {
  std::vector<size_t> partner(wanted.size(), kNoZone);
  std::vector<bool> taken(known.size(), false);
  // Takes the first free known zone that satisfies `same`; if there is none, the partner stays
  // kNoZone.
  auto take = [&](size_t w, auto same) {
    for (size_t k = 0; k < known.size(); ++k)
      if (!taken[k] && same(known[k])) {
        taken[k] = true;
        partner[w] = k;
        return;
      }
  };
  // Identifiers go first, so that no name or position can claim a zone that another entry
  // identifies. An identifier that matches nothing stays unpaired, since the later passes skip
  // entries that have one.
  for (size_t w = 0; w < wanted.size(); ++w)
    if (!wanted[w].id.empty()) take(w, [&](const ZoneKey& k) { return k.id == wanted[w].id; });
  // Names go before positions, so zones that merely changed places keep their own partners.
  for (size_t w = 0; w < wanted.size(); ++w)
    if (wanted[w].id.empty() && wanted[w].named)
      take(w, [&](const ZoneKey& k) { return k.name == wanted[w].name; });
  // A zone renamed: the zone at its position.
  for (size_t w = 0; w < wanted.size() && w < known.size(); ++w)
    if (wanted[w].id.empty() && partner[w] == kNoZone && !taken[w]) {
      taken[w] = true;
      partner[w] = w;
    }
  return partner;
}

// Fills in missing identifiers only; a zone that has one already, or finds no partner, is left as
// it is.
void KeepZoneIds(std::vector<ReplicationSpec>& sent, const std::vector<ReplicationSpec>& service) {
  auto keys = [](const std::vector<ReplicationSpec>& zones) {
    std::vector<ZoneKey> out;
    for (const ReplicationSpec& z : zones) out.push_back({z.id, z.zone_name});
    return out;
  };
  // The keys have the order and length of their lists, so the indices returned apply directly to
  // `sent` and `service`.
  const std::vector<size_t> partner = MatchZones(keys(sent), keys(service));
  for (size_t i = 0; i < sent.size(); ++i)
    if (sent[i].id.empty() && partner[i] != kNoZone) sent[i].id = service[partner[i]].id;
}

// Changes the service's zones in place so that an empty list that was written reads back as empty.
// A value that is not a list, such as null, leaves them all as reported.
void KeepUnwrittenLayout(std::vector<ReplicationSpec>& service, const Value& written) {
  if (written.kind() != Value::Kind::List) return;
  const ValueList& zones = written.as_list();
  if (zones.empty()) {
    service.clear();
    return;
  }
  // Zones are paired by position and the loop ends with the shorter list, so both lists must be in
  // the same order.
  for (size_t i = 0; i < zones.size() && i < service.size(); ++i) {
    const Value regions = zones[i].kind() == Value::Kind::Map
                              ? At(zones[i].as_map(), "regions_config")
                              : Value::Null();
    // Only a list written as empty clears the regions; a null keeps those the service reported.
    if (regions.kind() == Value::Kind::List && regions.as_list().empty())
      service[i].regions_config.clear();
  }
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
    // A written 0 is not sent; it is logged as a warning and the other arguments still go out.
    if (*oplog != 0) {
      p.oplog_size_mb = *oplog;
    } else {
      base::Log("WARN", "error setting cluster `oplog_size_mb`: " + std::to_string(*oplog));
    }
  }
  return p;
}

// All seven keys are present in every result, unlike in FlattenBiConnector; an unset number
// becomes an empty text.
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
  // Text with a dot is returned unchanged and not checked to be a number: "4.2" stays "4.2", while
  // "4" is formatted as "4.0" below.
  if (text.find('.') != std::string::npos) return text;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", ToFloat(Value(text)));
  return buf;
}

// A region that is not recognised falls back to the text as given, so it is kept rather than lost.
std::string RegionState(const Value& v) {
  auto r = ValRegion(v);
  return r.ok() ? r.value : ToText(v);
}

// Stores the zones exactly as the record holds them, identifiers included, without going through
// KeepUnwrittenLayout; the cluster's name goes into the label passed to SetFields.
base::Error RecordImportedZones(plugin::ResourceData& d, const Cluster& c) {
  return SetFields(
      d, "Korvane Cluster (" + c.name + ")",
      {{"replication_specs", plugin::Value(FlattenReplicationSpecs(c.replication_specs))}});
}

}  // namespace korvaneombrix
