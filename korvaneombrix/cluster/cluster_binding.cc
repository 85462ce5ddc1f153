// The cluster's attribute tables.
#include "korvaneombrix/cluster/cluster_binding.h"

#include "korvaneombrix/cluster/cluster_mapping.h"
#include "korvaneombrix/cluster/cluster_schema.h"
#include "korvaneombrix/common/lenient.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Accessor;
using plugin::Attribute;
using plugin::InGroup;
using plugin::KeepWritten;
using plugin::Kind;
using plugin::Member;
using plugin::PlanStep;
using plugin::Schema;
using plugin::Value;
namespace detail = plugin::binding_detail;

// A flat provider attribute held by member `m` of the provider settings; a record without
// provider settings reads as the zero values.
template <class M>
Attribute<Cluster> Provider(const char* name, M ProviderSettings::*m, Schema s,
                            std::vector<PlanStep> steps = {}) {
  // `m` is captured by value in both functions, so one template serves members of different types,
  // and the group name ties the attribute to the other provider settings.
  return InGroup(kProviderSettingsGroup,
                 Accessor<Cluster>(
                     name,
                     [m](const Cluster& c) {
                       // The absent case goes through the same ToValue with an empty M, so an
                       // optional member such as disk_iops reads the same whether its settings are
                       // missing or only the member is unset.
                       return c.provider_settings ? detail::ToValue((*c.provider_settings).*m)
                                                  : detail::ToValue(M{});
                     },
                     [m](Cluster& c, const Value& v) {
                       // The first provider attribute written creates the settings and later ones
                       // fill the same object. Without this the next line would dereference an
                       // empty optional. The settings therefore exist after any write, even one
                       // whose conversion fails.
                       if (!c.provider_settings) c.provider_settings.emplace();
                       return detail::FromValue(v, &((*c.provider_settings).*m));
                     },
                     std::move(s), std::move(steps)));
}

// A count held by member `m` that is sent only when it is not 0 (0 asks for the service's).
Attribute<Cluster> NonZeroCount(const char* name, std::optional<int64_t> Cluster::*m, Schema s,
                                std::vector<PlanStep> steps = {}) {
  // The read and the write are not mirror images: an unset count reads as 0, but writing 0 leaves
  // the member as it was and does not clear a count set earlier.
  return Accessor<Cluster>(
      name, [m](const Cluster& c) { return Value((c.*m).value_or(0)); },
      [m](Cluster& c, const Value& v) {
        // With 3 the member becomes 3; with 0 it is not touched, so a fresh request stays without
        // the count. No value gives an error here, because whatever ToInt turns into 0 is skipped
        // too.
        if (const int64_t n = ToInt(v); n != 0) c.*m = n;
        return Error();
      },
      std::move(s), std::move(steps));
}

// Computed and neither optional nor required: the value comes from the service and a configuration
// cannot set it.
Schema Text(const char* description) {
  return {.type = Kind::String, .computed = true, .description = description};
}

// Returns the table by value for ClusterBinding to keep. Plain fields use Member; an Accessor
// stands where the record and the attribute differ in shape, as for nested settings or spellings.
// `project_id` gets a null setter, so nothing in this table writes group_id and a request must get
// its project another way.
plugin::Binding<Cluster> MakeClusterBinding() {
  return plugin::Binding<Cluster>({
      Accessor<Cluster>("project_id", [](const Cluster& c) { return Value(c.group_id); }, nullptr,
                        {.type = Kind::String,
                         .required = true,
                         .description = "Identifier of the project that owns the cluster."},
                        {plugin::RequiresReplace("a cluster cannot move to another project")}),
      Member("cluster_id", &Cluster::id, Text("The service's identifier of the cluster.")),
      Member("name", &Cluster::name,
             {.type = Kind::String,
              .required = true,
              .validate_func = plugin::NoZeroValues(),
              .description = "Name of the cluster, unique within its project; the service cannot "
                             "rename a cluster, so a new name replaces it."},
             {plugin::RequiresReplace("the service cannot rename a cluster")}),
      Accessor<Cluster>(
          "auto_scaling_disk_gb_enabled",
          [](const Cluster& c) { return Value(c.auto_scaling.disk_gb_enabled.value_or(false)); },
          [](Cluster& c, const Value& v) {
            // The record holds an optional, so unset and false can differ there, although the
            // getter shows both as false.
            return detail::FromValue(v, &c.auto_scaling.disk_gb_enabled);
          },
          {.type = Kind::Bool,
           .optional = true,
           .description = "Whether the disk grows automatically."},
          {plugin::Default(Value(true))}),
      Member(
          "backup_enabled", &Cluster::backup_enabled,
          {.type = Kind::Bool, .optional = true, .description = "Whether continuous backup is on."},
          {plugin::Default(Value(false))}),
      KeepWritten(Accessor<Cluster>(
          "bi_connector",
          [](const Cluster& c) { return Value(FlattenBiConnector(c.bi_connector)); },
          [](Cluster& c, const Value& v) {
            // Replaces the whole BiConnector rather than merging into it: a value that is not a
            // map, or is an empty one, leaves both settings unset. Expanding cannot fail, hence
            // the plain Error() below.
            c.bi_connector = ExpandBiConnector(v);
            return Error();
          },
          {.type = Kind::Map,
           .optional = true,
           .computed = true,
           .elem = BiConnectorElement(),
           .description = "BI connector settings: `enabled` and `read_preference`; "
                          "a key left out keeps the service's value."})),
      Member("cluster_type", &Cluster::cluster_type,
             {.type = Kind::String,
              .optional = true,
              .computed = true,
              .description = "Type of the cluster, such as REPLICASET or SHARDED; "
                             "required with `replication_specs`."}),
      Member("disk_size_gb", &Cluster::disk_size_gb,
             {.type = Kind::Float,
              .optional = true,
              .computed = true,
              .description = "Disk size in gigabytes (not for Azure clusters)."}),
      Member("encryption_at_rest_provider", &Cluster::encryption_at_rest_provider,
             {.type = Kind::String,
              .optional = true,
              .computed = true,
              .description = "Key-management provider used for encryption at rest."}),
      Accessor<Cluster>(
          "korvane_major_version", [](const Cluster& c) { return Value(c.korvane_major_version); },
          [](Cluster& c, const Value& v) {
            // Left out (or empty), the version is the service's default, read back after.
            if (!ToText(v).empty()) c.korvane_major_version = FormatKorvaneMajorVersion(v);
            // The formatted text is stored, so "4" goes out as "4.0". The plan compares spellings
            // with the same function, which keeps "4" and "4.0" from showing as a change. The test
            // for empty text must come first, because the formatter returns some number even for
            // text that holds none.
            return Error();
          },
          {.type = Kind::String,
           .optional = true,
           .computed = true,
           .description = "Major version of the database, such as 4.0."},
          {plugin::KeepStateSpelling(plugin::SameBy(FormatKorvaneMajorVersion))}),
      NonZeroCount("num_shards", &Cluster::num_shards,
                   {.type = Kind::Int, .optional = true, .description = "Number of shards."},
                   {plugin::Default(Value(1))}),
      Member("provider_backup_enabled", &Cluster::provider_backup_enabled,
             {.type = Kind::Bool,
              .optional = true,
              .description = "Whether cloud-provider snapshots are on."},
             {plugin::Default(Value(false))}),
      // The provider settings: provider_name first, so the AWS-only settings can be completed.
      Provider("provider_name", &ProviderSettings::provider_name,
               {.type = Kind::String,
                .required = true,
                .validate_func = plugin::StringInSlice({"AWS", "GCP", "AZURE"}, false),
                .description = "Cloud provider: AWS, GCP or AZURE."},
               {plugin::RequiresReplace("a cluster cannot move to another cloud")}),
      Provider("provider_instance_size_name", &ProviderSettings::instance_size_name,
               {.type = Kind::String,
                .required = true,
                .description = "Instance size name, such as M10."}),
      Provider("backing_provider_name", &ProviderSettings::backing_provider_name,
               {.type = Kind::String,
                .optional = true,
                .computed = true,
                .description = "Backing cloud provider of a shared cluster."}),
      Provider("provider_disk_iops", &ProviderSettings::disk_iops,
               {.type = Kind::Int,
                .optional = true,
                .computed = true,
                .description = "Provisioned disk operations per second (AWS)."}),
      Provider("provider_disk_type_name", &ProviderSettings::disk_type_name,
               {.type = Kind::String,
                .optional = true,
                .computed = true,
                .description = "Disk type name (Azure)."}),
      Provider("provider_encrypt_ebs_volume", &ProviderSettings::encrypt_ebs_volume,
               {.type = Kind::Bool,
                .optional = true,
                .computed = true,
                .description = "Whether the EBS volume is encrypted (AWS)."}),
      InGroup(kProviderSettingsGroup,
              Accessor<Cluster>(
                  "provider_region_name",
                  [](const Cluster& c) {
                    // This attribute does not use Provider because its write translates the
                    // region's spelling; the read follows the same rule, with a record without
                    // provider settings giving an empty text.
                    return Value(c.provider_settings ? c.provider_settings->region_name : "");
                  },
                  [](Cluster& c, const Value& v) {
                    // Comes before the region is looked up, so the settings exist afterwards even
                    // when the region is not recognised.
                    if (!c.provider_settings) c.provider_settings.emplace();
                    // A region outside the table is left out; create and update refuse it first.
                    if (auto region = ValRegion(v); region.ok())
                      c.provider_settings->region_name = region.value;
                    // No error is returned for an unrecognised region, and region_name then keeps
                    // its earlier value. For a recognised one the table's spelling is stored
                    // instead of the written text, and SameRegion lets the plan treat both
                    // spellings as one.
                    return Error();
                  },
                  {.type = Kind::String,
                   .optional = true,
                   .computed = true,
                   .validate_func = ValidateRegion("provider_region_name"),
                   .description = "Region of the cluster, such as US_EAST_1 (us-east-1 names the "
                                  "same region)."},
                  {plugin::KeepStateSpelling(SameRegion)})),
      Provider("provider_volume_type", &ProviderSettings::volume_type,
               {.type = Kind::String,
                .optional = true,
                .computed = true,
                .description = "Volume type name (AWS)."}),
      NonZeroCount("replication_factor", &Cluster::replication_factor,
                   {.type = Kind::Int,
                    .optional = true,
                    .computed = true,
                    .description = "Number of replica-set members."}),
      // Blocks, so that the zone identifiers and the counts the service sets are values of
      // their own in plans and state; an object attribute that is written plans exactly as
      // written, with those values null.
      Accessor<Cluster>(
          "replication_specs",
          [](const Cluster& c) { return Value(FlattenReplicationSpecs(c.replication_specs)); },
          [](Cluster& c, const Value& v) {
            // Expanding can fail, in contrast to the other nested settings, because every region
            // name is looked up on the way.
            auto specs = ExpandReplicationSpecs(v);
            if (!specs.ok()) return specs.err;
            // Assigned only after the check, so an error leaves the zones already in the record
            // untouched, although the failed result may hold some of the new ones.
            c.replication_specs = std::move(specs.value);
            return Error();
          },
          {.type = Kind::List,
           .optional = true,
           .elem = ReplicationSpecElement(),
           .description = "Region layout per zone; needs `cluster_type`.",
           .nesting = plugin::Nesting::kBlock}),
      Member("korvane_version", &Cluster::korvane_version,
             Text("Full version of the running database."),
             {plugin::UseStateForUnknown({"korvane_major_version"})}),
      Member("korvane_uri", &Cluster::korvane_uri, Text("Connection address of the cluster.")),
      Member("korvane_uri_updated", &Cluster::korvane_uri_updated,
             Text("When the connection address last changed.")),
      Member("korvane_uri_with_options", &Cluster::korvane_uri_with_options,
             Text("Connection address with its connection options.")),
      Member("srv_address", &Cluster::srv_address,
             Text("Connection address in service-record form.")),
      Member("state_name", &Cluster::state_name, Text("Lifecycle state, such as IDLE.")),
      Member(
          "paused", &Cluster::paused,
          {.type = Kind::Bool, .computed = true, .description = "Whether the cluster is paused."}),
  });
}

// The table has a single attribute, whose accessor works on the whole record: all process
// arguments travel as one map instead of one attribute each.
plugin::Binding<ProcessArgs> MakeProcessArgsBinding() {
  return plugin::Binding<ProcessArgs>({
      KeepWritten(Accessor<ProcessArgs>(
          "advanced_configuration",
          [](const ProcessArgs& p) { return Value(FlattenProcessArgs(p)); },
          [](ProcessArgs& p, const Value& v) {
            // A map replaces the record entirely, so arguments it does not mention end up unset.
            // Any other kind, such as null, leaves the record as it is, unlike `bi_connector`,
            // which is reset in that case.
            if (v.kind() == Value::Kind::Map) p = ExpandProcessArgs(v.as_map());
            return Error();
          },
          {.type = Kind::Map,
           .optional = true,
           .computed = true,
           .elem = AdvancedConfigurationElement(),
           .description = "Process arguments of the cluster; only the settings written are "
                          "sent, the others keep the service's values."})),
  });
}

}  // namespace

// The table is made on first use and then shared, so it does not depend on the order in which
// static objects of different source files are set up. The returned reference stays valid until
// the program ends.
const plugin::Binding<Cluster>& ClusterBinding() {
  static const plugin::Binding<Cluster> b = MakeClusterBinding();
  return b;
}

// Kept apart from ClusterBinding because a binding is tied to one record type and ProcessArgs is
// not part of Cluster; the two meet only in the schema below.
const plugin::Binding<ProcessArgs>& ProcessArgsBinding() {
  static const plugin::Binding<ProcessArgs> b = MakeProcessArgsBinding();
  return b;
}

// Returns a map of its own that the caller may change without touching either binding; it is built
// again on every call, so a caller that needs it often should keep it.
plugin::SchemaMap ClusterResourceSchema() {
  plugin::SchemaMap m = ClusterBinding().ResourceSchema();
  // Assigning by name lets a process-argument attribute replace a cluster attribute of the same
  // name. There is no clash now, since `advanced_configuration` is the only name added; a new
  // attribute must keep the names distinct.
  for (auto& [name, s] : ProcessArgsBinding().ResourceSchema()) m[name] = s;
  return m;
}

// Works in place and has to run after the attributes were expanded into `req`, because it decides
// by provider_name. For AWS, an unset encryption flag becomes true and a written false stays
// false; for GCP, a disk_iops of 100 is dropped.
void CompleteProviderSettings(Cluster& req) {
  // A request without provider settings stays without them: creating them here would add settings
  // to a change that does not concern them.
  if (!req.provider_settings) return;
  ProviderSettings& p = *req.provider_settings;
  // The text must match exactly. Settings whose provider_name was not filled in take the other
  // branch and lose both values, so a partial request needs the name as well.
  if (p.provider_name == "AWS") {
    // Left out, the volume is encrypted: the provider's own default, kept for safety.
    if (!p.encrypt_ebs_volume) p.encrypt_ebs_volume = true;
  } else {
    // Both members are reset to unset, not to 0 or false, so that they hold no value at all; this
    // also removes values carried over from an earlier read.
    p.disk_iops.reset();
    p.encrypt_ebs_volume.reset();
  }
}

}  // namespace korvaneombrix
