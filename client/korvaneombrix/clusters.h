/*
 * Defines the data and the interface for working with a project's clusters. The plain structs hold
 * the values, and a JsonRecord specialization for each struct ties its members to JSON keys.
 * Cluster nests the smaller structs, so its mapping relies on theirs. Callers program against the
 * abstract service, whose implementation forwards to a Client that it does not own. The same
 * Cluster type serves as request and answer, which is why many members can be left unset.
 */
#pragma once
// The clusters of a project and their process arguments.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/korvaneombrix/json_record.h"
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix {

// Automatic scaling settings of a cluster.
struct AutoScaling {
  // An optional separates "not given" from an explicit false, which a plain bool could not do.
  std::optional<bool> disk_gb_enabled;
};

// BI connector settings of a cluster.
struct BiConnector {
  std::optional<bool> enabled;
  // Strings in these structs have no separate unset state: an empty string is also what a
  // default-constructed object holds.
  std::string read_preference;
};

// Cloud provider, instance size, region and disk settings of a cluster.
struct ProviderSettings {
  std::string backing_provider_name;
  // Left as nullopt until given, so a default-constructed object does not claim a value of 0.
  std::optional<int64_t> disk_iops;
  std::string disk_type_name;
  std::optional<bool> encrypt_ebs_volume;
  std::string instance_size_name;
  std::string provider_name;
  std::string region_name;
  std::string volume_type;
};

// Node counts of one region.
struct RegionsConfig {
  std::optional<int64_t> analytics_nodes;
  // Zero is a value of its own here: an engaged 0 asks for no nodes, while nullopt says nothing
  // about them.
  std::optional<int64_t> electable_nodes;
  std::optional<int64_t> priority;
  std::optional<int64_t> read_only_nodes;
};

// The layout of one zone.
struct ReplicationSpec {
  std::string id;
  std::optional<int64_t> num_shards;
  std::string zone_name;
  // A std::map keeps its keys unique and sorted, so the order in which entries were added is lost.
  // Assigning to an existing key replaces that entry's counts.
  std::map<std::string, korvaneombrix::RegionsConfig> regions_config;
};

// One cluster, as sent in create and modify requests and returned by reads.
struct Cluster {
  // A plain member, unlike provider_settings, so it exists in each Cluster. Leave its inner
  // optional empty to express that no setting was given.
  korvaneombrix::AutoScaling auto_scaling;
  std::optional<bool> backup_enabled;
  korvaneombrix::BiConnector bi_connector;
  std::string cluster_type;
  // The only fractional quantity in the struct; the shard and replication counts are whole
  // numbers.
  std::optional<double> disk_size_gb;
  std::string encryption_at_rest_provider;
  std::string id;
  std::string group_id;
  std::string korvane_version;
  std::string korvane_major_version;
  std::string korvane_uri;
  std::string korvane_uri_updated;
  std::string korvane_uri_with_options;
  std::string name;
  // ReplicationSpec has a num_shards of its own. The two are independent members, and setting one
  // does not change the other.
  std::optional<int64_t> num_shards;
  // To resume a cluster, store false here. Resetting the optional removes the value instead of
  // stating false.
  std::optional<bool> paused;
  std::optional<bool> provider_backup_enabled;
  // Optional as a whole, so test it before reaching for a member; dereferencing an empty optional
  // is undefined.
  std::optional<korvaneombrix::ProviderSettings> provider_settings;
  std::optional<int64_t> replication_factor;
  // Easily confused with replication_specs below: this one is a map straight to node counts and
  // uses the JSON key "replicationSpec".
  std::map<std::string, korvaneombrix::RegionsConfig> replication_spec;
  // The plural form is a list of zones, each with its own regions_config map, under the JSON key
  // "replicationSpecs". Nothing here keeps it in step with replication_spec, so code that fills
  // one must not expect the other to follow.
  std::vector<korvaneombrix::ReplicationSpec> replication_specs;
  std::string srv_address;
  std::string state_name;
};

// The process arguments of a cluster.
struct ProcessArgs {
  std::optional<bool> fail_index_key_too_long;
  std::optional<bool> javascript_enabled;
  std::string minimum_enabled_tls_protocol;
  std::optional<bool> no_table_scan;
  // The unit is in the name and in the JSON key "oplogSizeMB", so 1024 means 1024 MB and not
  // bytes.
  std::optional<int64_t> oplog_size_mb;
  std::optional<int64_t> sample_size_bi_connector;
  std::optional<int64_t> sample_refresh_interval_bi_connector;
};

// The specializations below must be visible before any code first uses JsonRecord for these types.
// A new struct nested in Cluster needs one of its own as well.
template <>
struct JsonRecord<AutoScaling> {
  static constexpr const char* name = "AutoScaling";
  // Each entry pairs a JSON key with a pointer to the member that holds its value. Keys must match
  // the service's spelling exactly, including capitals such as the GB here, which the C++ name
  // does not show.
  static constexpr auto fields =
      std::make_tuple(Field{"diskGBEnabled", &AutoScaling::disk_gb_enabled, kOmitEmpty});
};

template <>
struct JsonRecord<BiConnector> {
  static constexpr const char* name = "BiConnector";
  static constexpr auto fields =
      std::make_tuple(Field{"enabled", &BiConnector::enabled, kOmitEmpty},
                      Field{"readPreference", &BiConnector::read_preference, kOmitEmpty});
};

template <>
struct JsonRecord<ProviderSettings> {
  static constexpr const char* name = "ProviderSettings";
  // A tuple can hold entries for members of different types, here strings, integers and booleans,
  // which an array of one element type could not. Being constexpr, the table is also implicitly
  // inline, so several source files can include this header.
  static constexpr auto fields = std::make_tuple(
      Field{"backingProviderName", &ProviderSettings::backing_provider_name, kOmitEmpty},
      Field{"diskIOPS", &ProviderSettings::disk_iops, kOmitEmpty},
      Field{"diskTypeName", &ProviderSettings::disk_type_name, kOmitEmpty},
      Field{"encryptEBSVolume", &ProviderSettings::encrypt_ebs_volume, kOmitEmpty},
      Field{"instanceSizeName", &ProviderSettings::instance_size_name, kOmitEmpty},
      Field{"providerName", &ProviderSettings::provider_name, kOmitEmpty},
      Field{"regionName", &ProviderSettings::region_name, kOmitEmpty},
      Field{"volumeType", &ProviderSettings::volume_type, kOmitEmpty});
};

template <>
struct JsonRecord<RegionsConfig> {
  static constexpr const char* name = "RegionsConfig";
  static constexpr auto fields =
      std::make_tuple(Field{"analyticsNodes", &RegionsConfig::analytics_nodes, kOmitEmpty},
                      Field{"electableNodes", &RegionsConfig::electable_nodes, kOmitEmpty},
                      Field{"priority", &RegionsConfig::priority, kOmitEmpty},
                      Field{"readOnlyNodes", &RegionsConfig::read_only_nodes, kOmitEmpty});
};

template <>
struct JsonRecord<ReplicationSpec> {
  static constexpr const char* name = "ReplicationSpec";
  // regionsConfig leads to a map of RegionsConfig, so this table depends on the one above for the
  // values.
  static constexpr auto fields =
      std::make_tuple(Field{"id", &ReplicationSpec::id, kOmitEmpty},
                      Field{"numShards", &ReplicationSpec::num_shards, kOmitEmpty},
                      Field{"zoneName", &ReplicationSpec::zone_name, kOmitEmpty},
                      Field{"regionsConfig", &ReplicationSpec::regions_config, kOmitEmpty});
};

template <>
struct JsonRecord<Cluster> {
  static constexpr const char* name = "Cluster";
  // A member added to Cluster takes part in JSON only once it is listed here; forgetting the entry
  // still compiles. The nested autoScaling and biConnector carry kNever, while the other entries
  // carry kOmitEmpty, so choose the flag deliberately for a new entry.
  static constexpr auto fields = std::make_tuple(
      Field{"autoScaling", &Cluster::auto_scaling, kNever},
      Field{"backupEnabled", &Cluster::backup_enabled, kOmitEmpty},
      Field{"biConnector", &Cluster::bi_connector, kNever},
      Field{"clusterType", &Cluster::cluster_type, kOmitEmpty},
      Field{"diskSizeGB", &Cluster::disk_size_gb, kOmitEmpty},
      Field{"encryptionAtRestProvider", &Cluster::encryption_at_rest_provider, kOmitEmpty},
      Field{"id", &Cluster::id, kOmitEmpty}, Field{"groupId", &Cluster::group_id, kOmitEmpty},
      Field{"korvaneVersion", &Cluster::korvane_version, kOmitEmpty},
      Field{"korvaneMajorVersion", &Cluster::korvane_major_version, kOmitEmpty},
      Field{"korvaneURI", &Cluster::korvane_uri, kOmitEmpty},
      Field{"korvaneURIUpdated", &Cluster::korvane_uri_updated, kOmitEmpty},
      Field{"korvaneURIWithOptions", &Cluster::korvane_uri_with_options, kOmitEmpty},
      Field{"name", &Cluster::name, kOmitEmpty},
      Field{"numShards", &Cluster::num_shards, kOmitEmpty},
      Field{"paused", &Cluster::paused, kOmitEmpty},
      Field{"providerBackupEnabled", &Cluster::provider_backup_enabled, kOmitEmpty},
      Field{"providerSettings", &Cluster::provider_settings, kOmitEmpty},
      Field{"replicationFactor", &Cluster::replication_factor, kOmitEmpty},
      Field{"replicationSpec", &Cluster::replication_spec, kOmitEmpty},
      Field{"replicationSpecs", &Cluster::replication_specs, kOmitEmpty},
      Field{"srvAddress", &Cluster::srv_address, kOmitEmpty},
      Field{"stateName", &Cluster::state_name, kOmitEmpty});
};

template <>
struct JsonRecord<ProcessArgs> {
  static constexpr const char* name = "ProcessArgs";
  // The BI connector keys spell BI in capitals, unlike the bi in the member names, so copy keys
  // from the service and do not derive them from the members.
  static constexpr auto fields = std::make_tuple(
      Field{"failIndexKeyTooLong", &ProcessArgs::fail_index_key_too_long, kOmitEmpty},
      Field{"javascriptEnabled", &ProcessArgs::javascript_enabled, kOmitEmpty},
      Field{"minimumEnabledTlsProtocol", &ProcessArgs::minimum_enabled_tls_protocol, kOmitEmpty},
      Field{"noTableScan", &ProcessArgs::no_table_scan, kOmitEmpty},
      Field{"oplogSizeMB", &ProcessArgs::oplog_size_mb, kOmitEmpty},
      Field{"sampleSizeBIConnector", &ProcessArgs::sample_size_bi_connector, kOmitEmpty},
      Field{"sampleRefreshIntervalBIConnector", &ProcessArgs::sample_refresh_interval_bi_connector,
            kOmitEmpty});
};

// Lists, reads, creates, modifies and deletes clusters; reads and modifies process arguments.
class ClustersService {
 public:
  // Virtual so that an implementation can be destroyed through a ClustersService pointer.
  virtual ~ClustersService() = default;
  // GET groups/{project}/clusters (one page).
  virtual Ret<std::vector<Cluster>> List(const Context* ctx, const std::string& group_id,
                                         const ListOptions* opts) = 0;
  // GET groups/{project}/clusters/{name}.
  virtual Ret<Cluster> Get(const Context* ctx, const std::string& group_id,
                           const std::string& cluster_name) = 0;
  // POST groups/{project}/clusters with the cluster.
  virtual Ret<Cluster> Create(const Context* ctx, const std::string& group_id,
                              const Cluster& create_request) = 0;
  // PATCH groups/{project}/clusters/{name} with the (partial) cluster.
  virtual Ret<Cluster> Update(const Context* ctx, const std::string& group_id,
                              const std::string& cluster_name, const Cluster& update_request) = 0;
  // DELETE groups/{project}/clusters/{name}.
  virtual RespErr Delete(const Context* ctx, const std::string& group_id,
                         const std::string& cluster_name) = 0;
  // GET groups/{project}/clusters/{name}/processArgs.
  virtual Ret<ProcessArgs> GetProcessArgs(const Context* ctx, const std::string& group_id,
                                          const std::string& cluster_name) = 0;
  // PATCH groups/{project}/clusters/{name}/processArgs with the arguments.
  virtual Ret<ProcessArgs> UpdateProcessArgs(const Context* ctx, const std::string& group_id,
                                             const std::string& cluster_name,
                                             const ProcessArgs& update_request) = 0;
};

// The ClustersService of a Client.
class ClustersServiceOp final : public ClustersService {
 public:
  // The client is stored without a check, and the calls dereference it, so it must not be null.
  explicit ClustersServiceOp(Client* client) : client_(client) {}
  // opts has no default value, so a caller wanting no list options passes nullptr explicitly.
  Ret<std::vector<Cluster>> List(const Context* ctx, const std::string& group_id,
                                 const ListOptions* opts) override;
  Ret<Cluster> Get(const Context* ctx, const std::string& group_id,
                   const std::string& cluster_name) override;
  Ret<Cluster> Create(const Context* ctx, const std::string& group_id,
                      const Cluster& create_request) override;
  Ret<Cluster> Update(const Context* ctx, const std::string& group_id,
                      const std::string& cluster_name, const Cluster& update_request) override;
  RespErr Delete(const Context* ctx, const std::string& group_id,
                 const std::string& cluster_name) override;
  Ret<ProcessArgs> GetProcessArgs(const Context* ctx, const std::string& group_id,
                                  const std::string& cluster_name) override;
  Ret<ProcessArgs> UpdateProcessArgs(const Context* ctx, const std::string& group_id,
                                     const std::string& cluster_name,
                                     const ProcessArgs& update_request) override;

 private:
  // Not owned: the class never deletes it, so the Client must outlive this object's last call.
  Client* client_;
};

}  // namespace korvaneombrix
