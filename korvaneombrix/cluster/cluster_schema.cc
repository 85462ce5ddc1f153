// The nested elements of the cluster attributes.
#include "korvaneombrix/cluster/cluster_schema.h"

#include "korvaneombrix/cluster/cluster_mapping.h"
#include "korvaneombrix/cluster/cluster_validation.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "plugin/plan_step.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::Schema;

// Takes the schema by value, attaches the plan steps to that copy and returns it, so a field with
// steps can be written as a single expression inside the element builders below.
Schema WithSteps(Schema s, const std::vector<plugin::PlanStep>& steps) {
  plugin::ApplyPlanSteps(s, steps);
  return s;
}

// Two of the counts are optional and computed, so a value left out is settled by the service; the
// other two carry a default of 0 and are planned as 0 when left out.
std::shared_ptr<plugin::Resource> RegionsConfigElement() {
  auto r = std::make_shared<plugin::Resource>();
  // Validation accepts more than one spelling of a region, so SameRegion compares the regions
  // rather than their text. Without this step, a state holding US_EAST_1 and a configuration
  // saying us-east-1 would plan as a change.
  r->schema["region_name"] = WithSteps(
      {.type = Kind::String,
       .optional = true,
       .computed = true,
       .validate_func = ValidateRegion(kZoneRegionAttribute),
       .description = "Region of the nodes, such as US_EAST_1 (us-east-1 is read the same)."},
      {plugin::KeepStateSpelling(SameRegion)});
  r->schema["electable_nodes"] = {.type = Kind::Int,
                                  .optional = true,
                                  .computed = true,
                                  .description = "Electable nodes in the region."};
  r->schema["priority"] = {.type = Kind::Int,
                           .optional = true,
                           .computed = true,
                           .description = "Election priority of the region."};
  r->schema["read_only_nodes"] = WithSteps(
      {.type = Kind::Int, .optional = true, .description = "Read-only nodes in the region."},
      {plugin::Default(plugin::Value(0))});
  r->schema["analytics_nodes"] = WithSteps(
      {.type = Kind::Int, .optional = true, .description = "Analytics nodes in the region."},
      {plugin::Default(plugin::Value(0))});
  return r;
}

}  // namespace

std::shared_ptr<plugin::Resource> ReplicationSpecElement() {
  // Built once, on the first call, and shared by all callers afterwards. A change made through the
  // returned pointer would therefore show up everywhere the zone element is used, unlike the two
  // builders below, which make a new object per call.
  static const std::shared_ptr<plugin::Resource> zone = [] {
    auto r = std::make_shared<plugin::Resource>();
    r->schema["id"] = {.type = Kind::String,
                       .optional = true,
                       .computed = true,
                       .description = "Identifier of the zone, assigned by the service."};
    r->schema["num_shards"] = {
        .type = Kind::Int, .required = true, .description = "Shards in the zone."};
    // The default is the same constant the mapping uses for a zone sent without a name, so the
    // planned name and the sent name agree.
    r->schema["zone_name"] =
        WithSteps({.type = Kind::String, .optional = true, .description = "Name of the zone."},
                  {plugin::Default(plugin::Value(kDefaultZoneName))});
    // A set, so the order in which the regions of a zone are written carries no meaning.
    r->schema["regions_config"] = {.type = Kind::Set,
                                   .optional = true,
                                   .elem = RegionsConfigElement(),
                                   .description = "Node counts per region of the zone.",
                                   .nesting = plugin::Nesting::kBlock};
    return r;
  }();
  return zone;
}

// These keys must match kBiConnectorKeys in the cluster validation: a key added here alone would
// be rejected there as an unknown setting. `enabled` is text, and its wording is checked there
// too.
std::shared_ptr<plugin::Resource> BiConnectorElement() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["enabled"] = {.type = Kind::String,
                          .optional = true,
                          .computed = true,
                          .description = "Whether the BI connector runs (\"true\" or \"false\")."};
  r->schema["read_preference"] = {.type = Kind::String,
                                  .optional = true,
                                  .computed = true,
                                  .description = "Read preference of the BI connector."};
  return r;
}

std::shared_ptr<plugin::Resource> AdvancedConfigurationElement() {
  auto r = std::make_shared<plugin::Resource>();
  // Gives all settings the same optional and computed form, so one left out of the configuration
  // can take the service's value. Names added here also belong in kAdvancedKeys of the cluster
  // validation.
  auto key = [&](const char* name, Kind k, const char* description) {
    r->schema[name] = {.type = k, .optional = true, .computed = true, .description = description};
  };
  key("fail_index_key_too_long", Kind::Bool, "Whether over-long index keys fail the write.");
  key("javascript_enabled", Kind::Bool, "Whether server-side JavaScript runs.");
  key("minimum_enabled_tls_protocol", Kind::String, "Lowest TLS version accepted.");
  key("no_table_scan", Kind::Bool, "Whether queries that need a collection scan are refused.");
  key("oplog_size_mb", Kind::Int, "Size of the operation log in megabytes.");
  key("sample_size_bi_connector", Kind::Int, "Documents the BI connector samples per collection.");
  key("sample_refresh_interval_bi_connector", Kind::Int,
      "Seconds between the BI connector's samplings.");
  return r;
}

}  // namespace korvaneombrix
