// Cluster rules: provider-specific settings, zones, and the keys of the two settings maps.
#include "korvaneombrix/cluster/cluster_validation.h"

#include <algorithm>
#include <cctype>

#include "base/quote.h"
#include "korvaneombrix/common/lenient.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"

namespace korvaneombrix {
namespace {

using plugin::Value;

// The accepted spellings, compared exactly: "True" passes, while "tRUE", "yes" or " true" does
// not.
const char* const kTruthTexts[] = {"1", "t", "T", "TRUE",  "true",  "True",
                                   "0", "f", "F", "FALSE", "false", "False"};

bool IsTruthText(const std::string& s) {
  return std::any_of(std::begin(kTruthTexts), std::end(kTruthTexts),
                     [&](const char* t) { return s == t; });
}

// A whole number as the lenient reading takes it: optional sign, then decimal digits, "0x"
// and hexadecimal digits, or "0" and octal digits.
bool IsIntegerText(const std::string& s) {
  // Skips at most one sign, so "+-5" fails later at its second sign.
  size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  // Rejects "" and a lone sign, which also guarantees that s[i] below exists.
  if (i == s.size()) return false;
  // An empty run of digits counts as a failure, which is what makes "0x" with nothing after it
  // invalid.
  auto all = [&](size_t from, auto digit) {
    if (from >= s.size()) return false;
    for (size_t k = from; k < s.size(); ++k)
      if (!digit(static_cast<unsigned char>(s[k]))) return false;
    return true;
  };
  // Has to come before the octal test, since "0x1F" also starts with 0 and would fail there at the
  // x. For "-0x1F" the sign sets i to 1 and the digits are read from position 3.
  if (s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0)
    return all(i + 2, [](unsigned char c) { return std::isxdigit(c) != 0; });
  // A leading 0 selects octal: "0" and "017" pass, "08" does not.
  if (s[i] == '0')
    return s.size() == i + 1 || all(i + 1, [](unsigned char c) { return c >= '0' && c <= '7'; });
  return all(i, [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Selects the test CheckMapKeys applies to a value; kText values get none, only their key is
// checked.
enum class KeyKind { kTruth, kInteger, kText };

struct MapKey {
  const char* name;
  KeyKind kind;
};

// The complete list of accepted keys. The message about an unknown key prints the names in this
// order.
const MapKey kAdvancedKeys[] = {{"fail_index_key_too_long", KeyKind::kTruth},
                                {"javascript_enabled", KeyKind::kTruth},
                                {"minimum_enabled_tls_protocol", KeyKind::kText},
                                {"no_table_scan", KeyKind::kTruth},
                                {"oplog_size_mb", KeyKind::kInteger},
                                {"sample_size_bi_connector", KeyKind::kInteger},
                                {"sample_refresh_interval_bi_connector", KeyKind::kInteger}};
const MapKey kBiConnectorKeys[] = {{"enabled", KeyKind::kTruth},
                                   {"read_preference", KeyKind::kText}};

// `message` about the top-level attribute `name`.
base::Error At(const std::string& name, const std::string& message) {
  return plugin::AtAttribute(base::Error(message), name);
}

// Takes the table by reference to an array, so its length N comes with it and a table can grow
// without another edit. A map that is not known yet, or a value of another kind, yields no errors.
template <size_t N>
void CheckMapKeys(const std::string& attribute, const Seen& seen, const MapKey (&keys)[N],
                  std::vector<base::Error>* out) {
  if (!seen.known() || seen.value.kind() != Value::Kind::Map) return;
  for (const auto& [key, v] : seen.value.as_map()) {
    const MapKey* k = std::find_if(std::begin(keys), std::end(keys),
                                   [&](const MapKey& m) { return key == m.name; });
    // Reports the unknown key along with the valid names, then moves on, because k points past the
    // table here and must not be read.
    if (k == std::end(keys)) {
      std::string names;
      for (const MapKey& m : keys) names += std::string(names.empty() ? "" : ", ") + m.name;
      out->push_back(At(attribute, "`" + attribute + "` has no setting " + base::QuoteString(key) +
                                       " (its settings: " + names + ")"));
      continue;
    }
    // An empty text counts as not written, and values that are not text are left alone.
    if (v.kind() != Value::Kind::String || v.as_string().empty()) continue;
    const std::string& text = v.as_string();
    const std::string name = attribute + "." + key;
    if (k->kind == KeyKind::kTruth && !IsTruthText(text))
      out->push_back(At(attribute, "`" + name + "` = " + base::QuoteString(text) +
                                       " is not \"true\" or \"false\""));
    // oplog_size_mb is exempt because ClusterRuleErrors tests it through ToInt and reports it with
    // its own message.
    if (k->kind == KeyKind::kInteger && !IsIntegerText(text) && key != "oplog_size_mb")
      out->push_back(
          At(attribute, "`" + name + "` = " + base::QuoteString(text) + " is not a whole number"));
  }
}

// A known region of the table that is not one of `provider`'s clouds: the provider's region
// and every zone's regions (each at its zone's element).
void CheckRegionClouds(const std::string& provider, const std::string& which, const ConfigView& at,
                       std::vector<base::Error>* out) {
  // Only these three names match what RegionClouds returns. Under another provider name no region
  // could ever match, so all of them would be reported as foreign.
  if (provider != "AWS" && provider != "GCP" && provider != "AZURE") return;
  // Appends to *clouds just when it returns true, so the caller must pass an empty string. With
  // provider AZURE, US_WEST_2 gives "AWS or GCP"; with GCP it is accepted, since one matching
  // cloud is enough.
  auto foreign = [&](const Value& v, std::string* clouds) {
    if (v.kind() != Value::Kind::String || v.as_string().empty()) return false;
    auto region = ValRegion(v);
    if (!region.ok()) return false;  // the region check names it
    const std::vector<std::string> in = RegionClouds(region.value);
    if (in.empty() || std::find(in.begin(), in.end(), provider) != in.end()) return false;
    for (const std::string& c : in) *clouds += (clouds->empty() ? "" : " or ") + c;
    return true;
  };
  std::string clouds;
  if (const Seen r = at("provider_region_name"); r.known() && foreign(r.value, &clouds))
    out->push_back(At("provider_region_name", "`provider_region_name` = " + r.shown() +
                                                  " is a region of " + clouds + ", not of " +
                                                  provider + which));
  const Seen zones = at("replication_specs");
  if (!zones.known() || zones.value.kind() != Value::Kind::List) return;
  const plugin::ValueList& list = zones.value.as_list();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].kind() != Value::Kind::Map) continue;
    auto regions = list[i].as_map().find("regions_config");
    if (regions == list[i].as_map().end() || regions->second.kind() != Value::Kind::List) continue;
    for (const Value& region : regions->second.as_list()) {
      if (region.kind() != Value::Kind::Map) continue;
      auto name = region.as_map().find("region_name");
      // Drops the clouds of the previous foreign region, which would otherwise run into this one's
      // message.
      clouds.clear();
      if (name == region.as_map().end() || !foreign(name->second, &clouds)) continue;
      // The path names the zone by its position and stops at `regions_config`: that is a set, so
      // its regions have no position to point to. A region in the second zone is reported at index
      // 1.
      out->push_back(plugin::AtAttribute(
          base::Error("`" + std::string(kZoneRegionAttribute) +
                      "` = " + base::QuoteString(name->second.as_string()) + " is a region of " +
                      clouds + ", not of " + provider + which),
          plugin::AttrPath{
              {"replication_specs"}, {"", static_cast<int64_t>(i)}, {"regions_config"}}));
    }
  }
}

}  // namespace

std::vector<std::string> RegionClouds(const std::string& region) {
  // The region table lists AWS regions, then Azure regions from "AZURE", then GCP regions from
  // "CENTRAL_US"; a name may stand in two parts (US_WEST_2 names an AWS and a GCP region).
  std::vector<std::string> out;
  // Holds the cloud of the part being walked, so the result depends on the order of the table: a
  // new row must go into its own cloud's part. The switch happens before the comparison, so a
  // marker row belongs to the part it opens.
  const char* cloud = "AWS";
  for (const char* row : kRegions) {
    if (std::string(row) == "AZURE") cloud = "AZURE";
    if (std::string(row) == "CENTRAL_US") cloud = "GCP";
    // The second condition keeps a cloud from being listed twice when a name is repeated within
    // its part.
    if (region == row && std::find(out.begin(), out.end(), cloud) == out.end())
      out.push_back(cloud);
  }
  return out;
}

// Reads attributes solely through `at`, so the same rules serve the plan, over the configuration,
// and create, over the resource data. Errors are collected rather than returned at the first one,
// so a user sees them together.
std::vector<base::Error> ClusterRuleErrors(const ConfigView& at) {
  std::vector<base::Error> out;
  if (at("replication_specs").set()) {
    if (at("cluster_type").missing())
      out.push_back(At("cluster_type",
                       "`cluster_type` should be set when `replication_specs` is set (REPLICASET, "
                       "SHARDED or GEOSHARDED)"));
    if (const Seen shards = at("num_shards"); shards.missing())
      out.push_back(At("num_shards", "`num_shards` = " + shards.shown() +
                                         " should be set when `replication_specs` is set (1 or "
                                         "more)"));
  }

  const Seen provider = at("provider_name");
  // The provider rules wait until the name is known; before that, no setting can be called wrong
  // for it. For "GCP", both `provider_volume_type` and `provider_disk_type_name` are refused; for
  // "AZURE", `provider_volume_type` and `disk_size_gb` are.
  if (provider.known()) {
    const std::string name = ToText(provider.value);
    const std::string which = " (`provider_name` = " + provider.shown() + ")";
    if (name != "AWS") {
      for (const char* attr :
           {"provider_disk_iops", "provider_encrypt_ebs_volume", "provider_volume_type"}) {
        if (const Seen v = at(attr); v.set())
          out.push_back(At(attr, "`" + std::string(attr) + "` = " + v.shown() +
                                     " shouldn't be set when provider name is `GCP` or `AZURE`" +
                                     which));
      }
    }
    if (name != "AZURE") {
      if (const Seen v = at("provider_disk_type_name"); v.set())
        out.push_back(At("provider_disk_type_name",
                         "`provider_disk_type_name` = " + v.shown() +
                             " shouldn't be set when provider name is `GCP` or `AWS`" + which));
    }
    if (name == "AZURE") {
      if (const Seen v = at("disk_size_gb"); v.set())
        out.push_back(At("disk_size_gb", "`disk_size_gb` = " + v.shown() +
                                             " cannot be used with Azure clusters (their "
                                             "instance size sets the disk)"));
    }
    CheckRegionClouds(name, which, at, &out);
  }

  const Seen oplog = at("advanced_configuration.oplog_size_mb");
  // set() is tested first so that ToInt is not asked about an absent value. 0 and -5 are reported,
  // 1 passes.
  if (oplog.set() && ToInt(oplog.value) < 1)
    out.push_back(
        At("advanced_configuration", "`advanced_configuration.oplog_size_mb` = " + oplog.shown() +
                                         " cannot be <= 0 (a size in megabytes, 1 or more)"));
  CheckMapKeys("advanced_configuration", at("advanced_configuration"), kAdvancedKeys, &out);
  CheckMapKeys("bi_connector", at("bi_connector"), kBiConnectorKeys, &out);
  return out;
}

plugin::ObjectValidateFunc ValidateClusterConfig(const plugin::SchemaMap* schema) {
  // Captures the pointer, not a copy of the schema, and builds a new view for each object checked.
  return [schema](const Value& obj) {
    plugin::ValidationResult r;
    r.errors = ClusterRuleErrors(ViewConfig(*schema, obj));
    return r;
  };
}

// Complements CheckRegionClouds, which passes over names it cannot resolve; those are reported
// here. Returns bare messages, without attribute paths.
std::vector<std::string> ClusterRegionErrors(const plugin::ResourceData& d) {
  std::vector<std::string> out;
  if (auto [v, ok] = d.GetOk("provider_region_name"); ok)
    if (base::Error e = CheckRegion("provider_region_name", v)) out.push_back(e.message());
  auto [specs, ok] = d.GetOk("replication_specs");
  if (!ok) return out;
  for (const Value& zone : specs.as_list()) {
    if (zone.kind() != Value::Kind::Map) continue;
    auto regions = zone.as_map().find("regions_config");
    if (regions == zone.as_map().end() || regions->second.kind() != Value::Kind::List) continue;
    for (const Value& region : regions->second.as_list()) {
      if (region.kind() != Value::Kind::Map) continue;
      auto name = region.as_map().find("region_name");
      // A region without a name is passed on as a null value, leaving the verdict to CheckRegion
      // instead of skipping the entry.
      const Value written = name == region.as_map().end() ? Value() : name->second;
      if (base::Error e = CheckRegion(kZoneRegionAttribute, written)) out.push_back(e.message());
    }
  }
  return out;
}

// Joins the messages with "; " into one error, so two broken rules read as "first; second". Only
// the text survives, not the attribute paths. With nothing broken, the result is the empty error,
// meaning success.
base::Error ClusterCreateChecks(const plugin::ResourceData& d) {
  std::vector<std::string> all;
  for (const base::Error& e : ClusterRuleErrors(ViewData(d))) all.push_back(e.message());
  for (std::string& e : ClusterRegionErrors(d)) all.push_back(std::move(e));
  std::string message;
  for (const std::string& e : all) message += (message.empty() ? "" : "; ") + e;
  return message.empty() ? base::Error() : base::Error(message);
}

}  // namespace korvaneombrix
