/*
 * Models a cluster with its nested settings, its process arguments and the service that handles
 * both. The same Cluster record is used for requests and answers, so many numbers and flags are
 * std::optional, which keeps "not given" apart from zero or false; strings have no such state and
 * use empty instead. JsonRecord tables tie the members to their JSON names and mark which may be
 * left out. The implementation class reaches the network through a Client it does not own.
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
  // Has three states: unset, true and false. Test has_value() before reading it, as testing the
  // optional itself says only that a value is present.
  std::optional<bool> DiskGBEnabled;
};

// BI connector settings of a cluster.
struct BiConnector {
  std::optional<bool> Enabled;
  // A plain string, so empty is the only way to say that no preference is given.
  std::string ReadPreference;
};

// Cloud provider, instance size, region and disk settings of a cluster.
struct ProviderSettings {
  std::string BackingProviderName;
  // Unset and 0 are different values here; dereferencing an unset optional is undefined behaviour,
  // so check first.
  std::optional<int64_t> DiskIOPS;
  std::string DiskTypeName;
  std::optional<bool> EncryptEBSVolume;
  std::string InstanceSizeName;
  std::string ProviderName;
  std::string RegionName;
  std::string VolumeType;
};

// Node counts of one region.
struct RegionsConfig {
  // For node counts 0 is a meaningful number, so an unset count must not be read as zero:
  // value_or(0) would blur the two.
  std::optional<int64_t> AnalyticsNodes;
  std::optional<int64_t> ElectableNodes;
  // Optional like the counts beside it, so an explicit 0 can be held as a value of its own.
  std::optional<int64_t> Priority;
  std::optional<int64_t> ReadOnlyNodes;
};

// The layout of one zone.
struct ReplicationSpec {
  std::string ID;
  std::optional<int64_t> NumShards;
  std::string ZoneName;
  // The type is qualified because the member has the same name; unqualified, the name would change
  // meaning inside the struct. Keys are unique and kept in sorted order, and operator[] on a
  // missing key inserts an empty entry, so use find() for lookups.
  std::map<std::string, korvaneombrix::RegionsConfig> RegionsConfig;
};

// One cluster, as sent in create and modify requests and returned by reads.
struct Cluster {
  // Held by value, not in an optional, so it is present in every Cluster even when untouched;
  // BiConnector is the same, while ProviderSettings can be absent.
  korvaneombrix::AutoScaling AutoScaling;
  std::optional<bool> BackupEnabled;
  korvaneombrix::BiConnector BiConnector;
  std::string ClusterType;
  // A double, so fractional sizes can be held; the other optional numbers in this record are
  // integers.
  std::optional<double> DiskSizeGB;
  std::string EncryptionAtRestProvider;
  // Not used by the service to address a cluster: its calls take the project and the cluster name
  // as separate arguments.
  std::string ID;
  std::string GroupID;
  std::string KorvaneVersion;
  std::string KorvaneMajorVersion;
  std::string KorvaneURI;
  std::string KorvaneURIUpdated;
  std::string KorvaneURIWithOptions;
  // Create sends this in the body; for later calls the caller passes the name again as
  // clusterName.
  std::string Name;
  std::optional<int64_t> NumShards;
  // Setting this to false is not the same as leaving it unset, which matters for a partial update:
  // unset means the caller says nothing about it.
  std::optional<bool> Paused;
  std::optional<bool> ProviderBackupEnabled;
  // Wrapped in an optional so that the whole group can be absent; a value-initialised
  // ProviderSettings counts as present even if its members are all empty.
  std::optional<korvaneombrix::ProviderSettings> ProviderSettings;
  std::optional<int64_t> ReplicationFactor;
  // One map of node counts for the cluster, whereas ReplicationSpecs is a list in which each zone
  // has its own map. The names differ by a single letter, and so do their JSON names.
  std::map<std::string, korvaneombrix::RegionsConfig> ReplicationSpec;
  // A vector, so the order of zones is kept and nothing here stops two entries from having the
  // same ZoneName.
  std::vector<korvaneombrix::ReplicationSpec> ReplicationSpecs;
  std::string SrvAddress;
  std::string StateName;
};

// The process arguments of a cluster.
struct ProcessArgs {
  // The flags here are optional so that a partial update can tell an argument to turn off (false)
  // from one not mentioned (unset).
  std::optional<bool> FailIndexKeyTooLong;
  std::optional<bool> JavascriptEnabled;
  // Text without an unset state; the empty string stands for not given.
  std::string MinimumEnabledTLSProtocol;
  std::optional<bool> NoTableScan;
  // The unit is in the name: 2048 here means 2048 MB, and no conversion takes place.
  std::optional<int64_t> OplogSizeMB;
  std::optional<int64_t> SampleSizeBIConnector;
  std::optional<int64_t> SampleRefreshIntervalBIConnector;
};

// A single-field tuple still needs std::make_tuple, so that it has the same shape as the larger
// tables.
template <>
struct JsonRecord<AutoScaling> {
  static constexpr const char* name = "AutoScaling";
  static constexpr auto fields =
      std::make_tuple(Field{"diskGBEnabled", &AutoScaling::DiskGBEnabled, kOmitEmpty});
};

// ReadPreference and Enabled are both marked kOmitEmpty, so a default BiConnector has no fields
// that must be written.
template <>
struct JsonRecord<BiConnector> {
  static constexpr const char* name = "BiConnector";
  static constexpr auto fields =
      std::make_tuple(Field{"enabled", &BiConnector::Enabled, kOmitEmpty},
                      Field{"readPreference", &BiConnector::ReadPreference, kOmitEmpty});
};

// The JSON names keep the capitals of "IOPS" and "EBS"; they are matched as text, so a change of
// case here would change the wire format without a compile error.
template <>
struct JsonRecord<ProviderSettings> {
  static constexpr const char* name = "ProviderSettings";
  static constexpr auto fields = std::make_tuple(
      Field{"backingProviderName", &ProviderSettings::BackingProviderName, kOmitEmpty},
      Field{"diskIOPS", &ProviderSettings::DiskIOPS, kOmitEmpty},
      Field{"diskTypeName", &ProviderSettings::DiskTypeName, kOmitEmpty},
      Field{"encryptEBSVolume", &ProviderSettings::EncryptEBSVolume, kOmitEmpty},
      Field{"instanceSizeName", &ProviderSettings::InstanceSizeName, kOmitEmpty},
      Field{"providerName", &ProviderSettings::ProviderName, kOmitEmpty},
      Field{"regionName", &ProviderSettings::RegionName, kOmitEmpty},
      Field{"volumeType", &ProviderSettings::VolumeType, kOmitEmpty});
};

// Comes before the table for ReplicationSpec, whose map holds these records, so the specialisation
// is known by the time the outer type is handled.
template <>
struct JsonRecord<RegionsConfig> {
  static constexpr const char* name = "RegionsConfig";
  static constexpr auto fields =
      std::make_tuple(Field{"analyticsNodes", &RegionsConfig::AnalyticsNodes, kOmitEmpty},
                      Field{"electableNodes", &RegionsConfig::ElectableNodes, kOmitEmpty},
                      Field{"priority", &RegionsConfig::Priority, kOmitEmpty},
                      Field{"readOnlyNodes", &RegionsConfig::ReadOnlyNodes, kOmitEmpty});
};

// "regionsConfig" points at the map member, not at the type of the same name;
// &ReplicationSpec::RegionsConfig can mean only the member.
template <>
struct JsonRecord<ReplicationSpec> {
  static constexpr const char* name = "ReplicationSpec";
  static constexpr auto fields =
      std::make_tuple(Field{"id", &ReplicationSpec::ID, kOmitEmpty},
                      Field{"numShards", &ReplicationSpec::NumShards, kOmitEmpty},
                      Field{"zoneName", &ReplicationSpec::ZoneName, kOmitEmpty},
                      Field{"regionsConfig", &ReplicationSpec::RegionsConfig, kOmitEmpty});
};

// autoScaling and biConnector are marked kNever, so they are not left out even when untouched: a
// Cluster with just Name set to "c1" still carries both beside "name". The remaining fields are
// kOmitEmpty, which is what makes a partial Cluster usable as an update. A new member must also be
// added here, since the compiler does not notice a missing Field.
template <>
struct JsonRecord<Cluster> {
  static constexpr const char* name = "Cluster";
  static constexpr auto fields = std::make_tuple(
      Field{"autoScaling", &Cluster::AutoScaling, kNever},
      Field{"backupEnabled", &Cluster::BackupEnabled, kOmitEmpty},
      Field{"biConnector", &Cluster::BiConnector, kNever},
      Field{"clusterType", &Cluster::ClusterType, kOmitEmpty},
      Field{"diskSizeGB", &Cluster::DiskSizeGB, kOmitEmpty},
      Field{"encryptionAtRestProvider", &Cluster::EncryptionAtRestProvider, kOmitEmpty},
      Field{"id", &Cluster::ID, kOmitEmpty}, Field{"groupId", &Cluster::GroupID, kOmitEmpty},
      Field{"korvaneVersion", &Cluster::KorvaneVersion, kOmitEmpty},
      Field{"korvaneMajorVersion", &Cluster::KorvaneMajorVersion, kOmitEmpty},
      Field{"korvaneURI", &Cluster::KorvaneURI, kOmitEmpty},
      Field{"korvaneURIUpdated", &Cluster::KorvaneURIUpdated, kOmitEmpty},
      Field{"korvaneURIWithOptions", &Cluster::KorvaneURIWithOptions, kOmitEmpty},
      Field{"name", &Cluster::Name, kOmitEmpty},
      Field{"numShards", &Cluster::NumShards, kOmitEmpty},
      Field{"paused", &Cluster::Paused, kOmitEmpty},
      Field{"providerBackupEnabled", &Cluster::ProviderBackupEnabled, kOmitEmpty},
      Field{"providerSettings", &Cluster::ProviderSettings, kOmitEmpty},
      Field{"replicationFactor", &Cluster::ReplicationFactor, kOmitEmpty},
      Field{"replicationSpec", &Cluster::ReplicationSpec, kOmitEmpty},
      Field{"replicationSpecs", &Cluster::ReplicationSpecs, kOmitEmpty},
      Field{"srvAddress", &Cluster::SrvAddress, kOmitEmpty},
      Field{"stateName", &Cluster::StateName, kOmitEmpty});
};

// The TLS field is spelled "minimumEnabledTlsProtocol" in JSON although the member has "TLS", so
// the name cannot be derived from the member mechanically.
template <>
struct JsonRecord<ProcessArgs> {
  static constexpr const char* name = "ProcessArgs";
  static constexpr auto fields = std::make_tuple(
      Field{"failIndexKeyTooLong", &ProcessArgs::FailIndexKeyTooLong, kOmitEmpty},
      Field{"javascriptEnabled", &ProcessArgs::JavascriptEnabled, kOmitEmpty},
      Field{"minimumEnabledTlsProtocol", &ProcessArgs::MinimumEnabledTLSProtocol, kOmitEmpty},
      Field{"noTableScan", &ProcessArgs::NoTableScan, kOmitEmpty},
      Field{"oplogSizeMB", &ProcessArgs::OplogSizeMB, kOmitEmpty},
      Field{"sampleSizeBIConnector", &ProcessArgs::SampleSizeBIConnector, kOmitEmpty},
      Field{"sampleRefreshIntervalBIConnector", &ProcessArgs::SampleRefreshIntervalBIConnector,
            kOmitEmpty});
};

// Lists, reads, creates, modifies and deletes clusters; reads and modifies process arguments.
class ClustersService {
 public:
  // Lets a caller own an implementation through a ClustersService pointer and destroy it
  // correctly.
  virtual ~ClustersService() = default;
  // GET groups/{project}/clusters (one page).
  virtual Ret<std::vector<Cluster>> List(const Context* ctx, const std::string& groupID,
                                         const ListOptions* opts) = 0;
  // GET groups/{project}/clusters/{name}.
  virtual Ret<Cluster> Get(const Context* ctx, const std::string& groupID,
                           const std::string& clusterName) = 0;
  // POST groups/{project}/clusters with the cluster.
  virtual Ret<Cluster> Create(const Context* ctx, const std::string& groupID,
                              const Cluster& createRequest) = 0;
  // PATCH groups/{project}/clusters/{name} with the (partial) cluster.
  virtual Ret<Cluster> Update(const Context* ctx, const std::string& groupID,
                              const std::string& clusterName, const Cluster& updateRequest) = 0;
  // DELETE groups/{project}/clusters/{name}.
  virtual RespErr Delete(const Context* ctx, const std::string& groupID,
                         const std::string& clusterName) = 0;
  // GET groups/{project}/clusters/{name}/processArgs.
  virtual Ret<ProcessArgs> GetProcessArgs(const Context* ctx, const std::string& groupID,
                                          const std::string& clusterName) = 0;
  // PATCH groups/{project}/clusters/{name}/processArgs with the arguments.
  virtual Ret<ProcessArgs> UpdateProcessArgs(const Context* ctx, const std::string& groupID,
                                             const std::string& clusterName,
                                             const ProcessArgs& updateRequest) = 0;
};

// The ClustersService of a Client.
class ClustersServiceOp final : public ClustersService {
 public:
  // Explicit, so a Client pointer does not turn into a service by accident; the constructor makes
  // no request.
  explicit ClustersServiceOp(Client* client) : client_(client) {}
  Ret<std::vector<Cluster>> List(const Context* ctx, const std::string& groupID,
                                 const ListOptions* opts) override;
  Ret<Cluster> Get(const Context* ctx, const std::string& groupID,
                   const std::string& clusterName) override;
  Ret<Cluster> Create(const Context* ctx, const std::string& groupID,
                      const Cluster& createRequest) override;
  Ret<Cluster> Update(const Context* ctx, const std::string& groupID,
                      const std::string& clusterName, const Cluster& updateRequest) override;
  RespErr Delete(const Context* ctx, const std::string& groupID,
                 const std::string& clusterName) override;
  Ret<ProcessArgs> GetProcessArgs(const Context* ctx, const std::string& groupID,
                                  const std::string& clusterName) override;
  // Takes and returns the same record type: the argument holds the wanted changes, the result
  // holds what the answer contained.
  Ret<ProcessArgs> UpdateProcessArgs(const Context* ctx, const std::string& groupID,
                                     const std::string& clusterName,
                                     const ProcessArgs& updateRequest) override;

 private:
  // Shared with whoever created the service and not deleted here, so it must stay valid for as
  // long as calls are made.
  Client* client_;
};

}  // namespace korvaneombrix
