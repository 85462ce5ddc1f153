// The nested elements of the cluster attributes and the data sources' computed attributes.
#include "korvaneombrix/cluster/cluster_schema.h"

#include "korvaneombrix/cluster/cluster_mapping.h"
#include "korvaneombrix/cluster/cluster_validation.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::Schema;

Schema Computed(Kind k, const char* description) {
  return {.type = k, .computed = true, .description = description};
}

std::shared_ptr<plugin::Resource> RegionsConfigElement(bool writable) {
  auto r = std::make_shared<plugin::Resource>();
  if (!writable) {
    r->schema["region_name"] = Computed(Kind::String, "Region in the service's notation.");
    r->schema["electable_nodes"] = Computed(Kind::Int, "Electable nodes in the region.");
    r->schema["priority"] = Computed(Kind::Int, "Election priority of the region.");
    r->schema["read_only_nodes"] = Computed(Kind::Int, "Read-only nodes in the region.");
    r->schema["analytics_nodes"] = Computed(Kind::Int, "Analytics nodes in the region.");
    return r;
  }
  r->schema["region_name"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .same_func = SameRegion,
      .validate_func = ValidateRegion(kZoneRegionAttribute),
      .description = "Region of the nodes, such as US_EAST_1 (us-east-1 is read the same)."};
  r->schema["electable_nodes"] = {.type = Kind::Int,
                                  .optional = true,
                                  .computed = true,
                                  .description = "Electable nodes in the region."};
  r->schema["priority"] = {.type = Kind::Int,
                           .optional = true,
                           .computed = true,
                           .description = "Election priority of the region."};
  r->schema["read_only_nodes"] = {.type = Kind::Int,
                                  .optional = true,
                                  .default_value = plugin::Value(0),
                                  .description = "Read-only nodes in the region."};
  r->schema["analytics_nodes"] = {.type = Kind::Int,
                                  .optional = true,
                                  .default_value = plugin::Value(0),
                                  .description = "Analytics nodes in the region."};
  return r;
}

}  // namespace

std::shared_ptr<plugin::Resource> ReplicationSpecElement(bool writable) {
  auto r = std::make_shared<plugin::Resource>();
  if (!writable) {
    r->schema["id"] = Computed(Kind::String, "Identifier of the zone.");
    r->schema["num_shards"] = Computed(Kind::Int, "Shards in the zone.");
    r->schema["zone_name"] = Computed(Kind::String, "Name of the zone.");
    r->schema["regions_config"] = {.type = Kind::Set,
                                   .computed = true,
                                   .elem = RegionsConfigElement(false),
                                   .description = "Node counts per region of the zone."};
    return r;
  }
  r->schema["id"] = {.type = Kind::String,
                     .optional = true,
                     .computed = true,
                     .description = "Identifier of the zone, assigned by the service."};
  r->schema["num_shards"] = {
      .type = Kind::Int, .required = true, .description = "Shards in the zone."};
  r->schema["zone_name"] = {.type = Kind::String,
                            .optional = true,
                            .default_value = plugin::Value(kDefaultZoneName),
                            .description = "Name of the zone."};
  r->schema["regions_config"] = {.type = Kind::Set,
                                 .optional = true,
                                 .computed = true,
                                 .elem = RegionsConfigElement(true),
                                 .description = "Node counts per region of the zone."};
  return r;
}

std::shared_ptr<plugin::Resource> BiConnectorElement(bool writable) {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["enabled"] = {.type = Kind::String,
                          .optional = writable,
                          .computed = true,
                          .description = "Whether the BI connector runs (\"true\" or \"false\")."};
  r->schema["read_preference"] = {.type = Kind::String,
                                  .optional = writable,
                                  .computed = true,
                                  .description = "Read preference of the BI connector."};
  return r;
}

std::shared_ptr<plugin::Resource> AdvancedConfigurationElement() {
  auto r = std::make_shared<plugin::Resource>();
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

void AddClusterDataAttributes(plugin::SchemaMap& m) {
  m["auto_scaling_disk_gb_enabled"] = Computed(Kind::Bool, "Whether the disk grows automatically.");
  m["backup_enabled"] = Computed(Kind::Bool, "Whether continuous backup is on.");
  m["bi_connector"] = {.type = Kind::Map,
                       .computed = true,
                       .elem = BiConnectorElement(false),
                       .description = "BI connector settings."};
  m["cluster_type"] = Computed(Kind::String, "Type of the cluster, such as REPLICASET.");
  m["disk_size_gb"] = Computed(Kind::Float, "Disk size in gigabytes.");
  m["encryption_at_rest_provider"] =
      Computed(Kind::String, "Key-management provider used for encryption at rest.");
  m["korvane_major_version"] = Computed(Kind::String, "Major version, such as 4.0.");
  m["num_shards"] = Computed(Kind::Int, "Number of shards.");
  m["provider_backup_enabled"] = Computed(Kind::Bool, "Whether cloud-provider snapshots are on.");
  m["provider_instance_size_name"] = Computed(Kind::String, "Instance size name.");
  m["provider_name"] = Computed(Kind::String, "Cloud provider: AWS, GCP or AZURE.");
  m["backing_provider_name"] = Computed(Kind::String, "Backing cloud provider.");
  m["provider_disk_iops"] = Computed(Kind::Int, "Provisioned disk operations per second.");
  m["provider_disk_type_name"] = Computed(Kind::String, "Disk type name.");
  m["provider_encrypt_ebs_volume"] = Computed(Kind::Bool, "Whether the EBS volume is encrypted.");
  m["provider_region_name"] = Computed(Kind::String, "Region in the service's notation.");
  m["provider_volume_type"] = Computed(Kind::String, "Volume type name.");
  m["replication_factor"] = Computed(Kind::Int, "Number of replica-set members.");
  m["replication_specs"] = {.type = Kind::List,
                            .computed = true,
                            .elem = ReplicationSpecElement(false),
                            .description = "Region layout per zone."};
  m["korvane_version"] = Computed(Kind::String, "Full version of the running database.");
  m["korvane_uri"] = Computed(Kind::String, "Connection address of the cluster.");
  m["korvane_uri_updated"] = Computed(Kind::String, "When the connection address last changed.");
  m["korvane_uri_with_options"] =
      Computed(Kind::String, "Connection address with its connection options.");
  m["paused"] = Computed(Kind::Bool, "Whether the cluster is paused.");
  m["srv_address"] = Computed(Kind::String, "Connection address in service-record form.");
  m["state_name"] = Computed(Kind::String, "Lifecycle state, such as IDLE.");
}

}  // namespace korvaneombrix
