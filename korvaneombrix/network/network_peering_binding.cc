// The connection's attributes: the project and container are fixed at create, the members of
// the peer's provider are sent as written, the rest the service sets.
#include "korvaneombrix/network/network_peering_binding.h"

#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "korvaneombrix/network/network_cidr.h"
#include "korvaneombrix/network/network_peering.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using plugin::Attribute;
using plugin::Kind;
using plugin::Member;
using plugin::Value;

// A text the user may write and the service reads back.
Attribute<Peer> Written(const char* name, std::string Peer::*member, std::string description,
                        std::vector<plugin::PlanStep> steps = {}) {
  // Optional together with computed lets the configuration leave the attribute out and the
  // service's value stand in its place. `Written` gives this pair to each attribute it declares,
  // so a member that only one provider needs is not marked as required in the schema. That demand
  // is made per provider by `PeeringRuleErrors`.
  return Member(name, member,
                {.type = Kind::String,
                 .optional = true,
                 .computed = true,
                 .description = std::move(description)},
                std::move(steps));
}

// A text only the service sets; `settles`: an update may change it until the connection settles
// again.
Attribute<Peer> ReadBack(const char* name, std::string Peer::*member, std::string description,
                         bool settles = false) {
  std::vector<plugin::PlanStep> steps;
  // Only the error and status texts are declared with `settles` true and get this plan step. The
  // identifiers, `peer_id`, `ombrix_id` and `connection_id`, go on with an empty list.
  if (settles) steps.push_back(plugin::UseStateForUnknown({"*"}));
  return Member(name, member,
                {.type = Kind::String, .computed = true, .description = std::move(description)},
                std::move(steps));
}

// A text attribute that only the read sets, from the connection's container.
Attribute<Peer> FromContainer(const char* name, std::string description) {
  // Both access functions are null because `Peer` has no member for these attributes: the binding
  // can neither fill them from the record nor send them. `ReadNetworkPeering` sets them itself,
  // after the binding has written the rest.
  return plugin::Accessor<Peer>(name, nullptr, nullptr,
                                {.type = Kind::String,
                                 .optional = true,
                                 .computed = true,
                                 .description = std::move(description)});
}

}  // namespace

const plugin::Binding<Peer>& NetworkPeeringBinding() {
  // The lambda runs once, on the first call, and later calls return the same object. C++ makes the
  // initialisation of a local static thread-safe, so callers need no lock and may keep the
  // reference.
  static const plugin::Binding<Peer> kBinding([] {
    // Entries reach the record in three ways: through a member pointer when the text passes
    // unchanged, through a pair of functions when it must be translated, and through null
    // functions when `Peer` has no place for it. A new attribute needs the form that fits, or it
    // will not take part in requests and reads as expected.
    std::vector<Attribute<Peer>> a = {
        // In the request path, not in the record.
        plugin::Accessor<Peer>(
            "project_id", nullptr, nullptr,
            {.type = Kind::String,
             .required = true,
             .description = "Identifier of the project that owns the connection."},
            {plugin::RequiresReplace("a connection cannot move to another project")}),
        Member("container_id", &Peer::container_id,
               {.type = Kind::String,
                .required = true,
                .description = "Identifier of the network container the connection joins."},
               {plugin::RequiresReplace("a connection cannot move to another container")}),
        plugin::Accessor<Peer>(
            "accepter_region_name", [](const Peer& p) { return Value(p.accepter_region_name); },
            [](Peer& p, const Value& v) {
              // The request takes the spelling from the region table, so `US_EAST_1` is sent as
              // `us-east-1`. Only the value of the lookup is used here. The region is checked
              // elsewhere: by `validate_func` on this attribute, by `PeeringCreateChecks` for an
              // AWS create, and by `CheckRegion` when an update changes it.
              p.accepter_region_name = ValRegion(v, {"network_peering"}).value;
              return base::Error();
            },
            {.type = Kind::String,
             .optional = true,
             .computed = true,
             .validate_func = ValidateRegion("accepter_region_name", {"network_peering"}),
             .description = "AWS region of the peer VPC, required for AWS, such as us-east-1 "
                            "(US_EAST_1 names the same region)."},
            {plugin::KeepStateSpelling(SameRegion)}),
        Written("aws_account_id", &Peer::aws_account_id,
                "AWS account of the peer VPC, required for AWS."),
        ReadBack("peer_id", &Peer::id,
                 "The service's identifier of the connection, as the resource records it (the "
                 "middle part of the resource's id)."),
        plugin::Accessor<Peer>(
            "provider_name", [](const Peer& p) { return Value(PeerProviderName(p)); },
            [](Peer& p, const Value& v) {
              // The record's `provider_name` is filled only on the way to the service. Reading
              // goes through `PeerProviderName`, which looks at the vnet and network names
              // instead, so a record with a network name and no vnet name reads back as GCP
              // whatever its `provider_name` member holds.
              p.provider_name = v.as_string();
              return base::Error();
            },
            {.type = Kind::String,
             .optional = true,
             .validate_func = plugin::StringInSlice({"AWS", "AZURE", "GCP"}, false),
             .description = "Cloud provider of the peer network: AWS, AZURE or GCP."},
            {plugin::Default(Value("AWS"))}),
        Written("route_table_cidr_block", &Peer::route_table_cidr_block,
                "CIDR block of the peer VPC's route table, required for AWS."),
        Written("vpc_id", &Peer::vpc_id, "Identifier of the peer VPC, required for AWS."),
        ReadBack("connection_id", &Peer::connection_id,
                 "The cloud provider's identifier of the peering connection."),
        ReadBack("error_state_name", &Peer::error_state_name,
                 "Name of the connection's error state, if any.", true),
        ReadBack("ombrix_id", &Peer::id,
                 "The service's identifier of the connection, as its record names it (`id` of "
                 "the service's answer); the same value as `peer_id`."),
        ReadBack("status_name", &Peer::status_name, "Status of an AWS connection.", true),
        Written("ombrix_cidr_block", &Peer::ombrix_cidr_block,
                "CIDR block of the container's network, required for AZURE; a change replaces "
                "the connection.",
                {plugin::RequiresReplace("the service cannot change an Azure connection's block")}),
        Written("azure_directory_id", &Peer::azure_directory_id,
                "Azure directory of the peer, required for AZURE."),
        Written("azure_subscription_id", &Peer::azure_subscription_id,
                "Azure subscription of the peer, required for AZURE."),
        Written("resource_group_name", &Peer::resource_group_name,
                "Resource group of the peer virtual network, required for AZURE."),
        Written("vnet_name", &Peer::vnet_name,
                "Name of the peer virtual network, required for AZURE."),
        ReadBack("error_state", &Peer::error_state,
                 "Error state of a GCP or Azure connection, if any.", true),
        ReadBack("status", &Peer::status, "Status of a GCP or Azure connection.", true),
        Written("gcp_project_id", &Peer::gcp_project_id,
                "GCP project of the peer network, required for GCP."),
        Written("network_name", &Peer::network_name,
                "Name of the peer GCP network, required for GCP."),
        FromContainer("ombrix_gcp_project_id",
                      "GCP project of the container's network (GCP connections)."),
        FromContainer("ombrix_vpc_name", "Name of the container's GCP network (GCP connections)."),
        ReadBack("error_message", &Peer::error_message, "Error text of the connection, if any.",
                 true),
    };
    // The CIDR check is attached after the list is built because `Written` takes no validator. The
    // loop must run over references, since a change to a copy would be lost. The two names are
    // compared as text: if an attribute is renamed in the list but not here, the code still
    // compiles and the attribute loses its syntax check.
    for (Attribute<Peer>& x : a) {
      if (x.name == "route_table_cidr_block" || x.name == "ombrix_cidr_block")
        x.schema.validate_func = ValidateCIDRSyntax(x.name);
    }
    return a;
  }());
  return kBinding;
}

}  // namespace korvaneombrix
