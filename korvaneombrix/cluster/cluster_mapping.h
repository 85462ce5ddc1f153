#pragma once
// Conversions between the cluster's nested attribute values (in their wire form) and the cluster
// service's records: the BI connector, the provider settings, the zones with their regions, and
// the process arguments.

#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "client/korvaneombrix/clusters.h"
#include "plugin/resource_data.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The zone name sent when a zone's `zone_name` is left out.
inline constexpr const char* kDefaultZoneName = "ZoneName managed by Ostrell";

// The `bi_connector` setting as a record with the keys written; empty when nothing is written.
BiConnector ExpandBiConnector(const plugin::Value& written);
// The `bi_connector` map of a record: "enabled" when present, "read_preference" when not empty.
plugin::ValueMap FlattenBiConnector(const BiConnector& b);

// The zones of a written `replication_specs` list: counts left out are not sent, except those
// with a declared default; fails on a region that is not in the region table.
base::Result<std::vector<ReplicationSpec>> ExpandReplicationSpecs(const plugin::Value& written);
// The regions of one zone's `regions_config`, keyed by the service's region name; counts left out
// are not sent. Fails on a region that is not in the region table.
base::Result<std::map<std::string, RegionsConfig>> ExpandRegionsConfig(
    const plugin::ValueList& regions);
// The `replication_specs` value of a record's zones.
plugin::ValueList FlattenReplicationSpecs(const std::vector<ReplicationSpec>& specs);
// What a cluster's importer (and a listing) records before the read: the service's zones. The
// read keeps the zones of a state only where it holds some, and a configuration that writes
// them then plans them as they are.
base::Error RecordImportedZones(plugin::ResourceData& d, const Cluster& c);
// The `regions_config` value of one zone's regions.
plugin::ValueList FlattenRegionsConfig(const std::map<std::string, RegionsConfig>& regions);
// What tells zones apart when they are paired: the identifier ("" when there is none) and the
// name (`named` false when it is not known yet).
struct ZoneKey {
  std::string id;
  std::string name;
  bool named = true;
};
// A zone that stands for no zone of the other list.
inline constexpr size_t kNoZone = static_cast<size_t>(-1);
// For each zone of `wanted`, the zone of `known` it stands for, each taken once: for a zone with
// an identifier the zone of that identifier; for one without, the zone of the same name, else the
// zone at the same position (a renamed zone); kNoZone where none is left (a new zone).
std::vector<size_t> MatchZones(const std::vector<ZoneKey>& wanted,
                               const std::vector<ZoneKey>& known);
// Gives each zone about to be sent without an identifier the identifier of the service's zone it
// stands for (MatchZones).
void KeepZoneIds(std::vector<ReplicationSpec>& sent, const std::vector<ReplicationSpec>& service);
// The service's zones as the state keeps them beside `written`, the zones of the plan or of the
// state (their wire value): none when it holds none (the layout is left to the service), and no
// regions in a zone written without any. Null `written` (an import) keeps every zone.
void KeepUnwrittenLayout(std::vector<ReplicationSpec>& service, const plugin::Value& written);

// The process arguments of the settings written in an `advanced_configuration` map.
ProcessArgs ExpandProcessArgs(const plugin::ValueMap& m);
// The `advanced_configuration` map of process arguments (text values).
plugin::ValueMap FlattenProcessArgs(const ProcessArgs& p);

// The major version as the service writes it: "4" gives "4.0"; text with a full stop stays.
std::string FormatKorvaneMajorVersion(const plugin::Value& v);
// The state normaliser of region attributes: the service's form, or the text as written when
// the region table does not know it.
std::string RegionState(const plugin::Value& v);

}  // namespace korvaneombrix
