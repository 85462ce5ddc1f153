// The container's attributes: the project and the cloud provider are fixed at create, the block
// and regions are sent as written, the rest the service sets.
#include "korvaneombrix/network/network_container_binding.h"

#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "korvaneombrix/network/network_cidr.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::Value;

// A region attribute: read back as the service reports it, sent in the service's spelling.
plugin::Attribute<Container> Region(const char* name, std::string Container::*member,
                                    std::string description) {
  // The member pointer lets one helper serve both `region_name` and `region`. Reading returns the
  // record's text unchanged; only writing converts it. Being optional and computed, the attribute
  // may be written by the user or filled from the answer, and SameRegion decides whether two
  // spellings name one region, so that "us-east-1" and "US_EAST_1" need not count as a change.
  return plugin::Accessor<Container>(
      name, [member](const Container& c) { return Value(c.*member); },
      [member](Container& c, const Value& v) {
        // Puts the service's spelling in the record, so "us-east-1" is sent as "US_EAST_1".
        c.*member = ValRegion(v).value;
        return base::Error();
      },
      {.type = Kind::String,
       .optional = true,
       .computed = true,
       .validate_func = ValidateRegion(name),
       .description = std::move(description)},
      {plugin::KeepStateSpelling(SameRegion)});
}

// Computed and not optional, so a configuration cannot set these attributes; their values come
// from the record.
plugin::Attribute<Container> ReadBack(const char* name, std::string Container::*member,
                                      std::string description) {
  return plugin::Member(
      name, member,
      {.type = Kind::String, .computed = true, .description = std::move(description)});
}

}  // namespace

// One table gives the schema and the mapping to and from the record, and the data sources build on
// it too. `project_id` has neither getter nor setter, so code using the table must supply the
// project itself. Changing it or `provider_name` replaces the container, while a new block is sent
// as an update. `provider_name` falls back to "AWS" and is matched with regard to case, unlike the
// filter of the list resource.
const plugin::Binding<Container>& NetworkContainerBinding() {
  static const plugin::Binding<Container> kBinding({
      // In the request path, not in the record.
      plugin::Accessor<Container>(
          "project_id", nullptr, nullptr,
          {.type = Kind::String,
           .required = true,
           .description = "Identifier of the project that owns the container."},
          {plugin::RequiresReplace("a container cannot move to another project")}),
      plugin::Member(
          "ombrix_cidr_block", &Container::ombrix_cidr_block,
          {.type = Kind::String,
           .required = true,
           .validate_func = ValidateContainerCIDR("ombrix_cidr_block"),
           .description = "CIDR block of the container's network, written as its network "
                          "(host bits zero), such as 10.8.0.0/21; a change is sent as an update."}),
      plugin::Member("provider_name", &Container::provider_name,
                     {.type = Kind::String,
                      .optional = true,
                      .validate_func = plugin::StringInSlice({"AWS", "GCP", "AZURE"}, false),
                      .description = "Cloud provider of the container: AWS, GCP or AZURE."},
                     {plugin::Default(Value("AWS")),
                      plugin::RequiresReplace("the service cannot move a container to another "
                                              "cloud")}),
      Region("region_name", &Container::region_name,
             "AWS region of the container, required for AWS, such as US_EAST_1 "
             "(us-east-1 names the same region)."),
      Region("region", &Container::region,
             "Azure region of the container, required for AZURE, such as US_EAST_2 "
             "(us-east-2 names the same region)."),
      ReadBack("azure_subscription_id", &Container::azure_subscription_id,
               "Azure subscription of the container's network."),
      plugin::Member(
          "provisioned", &Container::provisioned,
          {.type = Kind::Bool,
           .computed = true,
           .description =
               "True while the container is in use by a cluster or a peering connection."}),
      ReadBack("gcp_project_id", &Container::gcp_project_id,
               "GCP project of the container's network."),
      ReadBack("network_name", &Container::network_name, "Name of the container's GCP network."),
      ReadBack("vpc_id", &Container::vpc_id, "Identifier of the container's AWS VPC."),
      ReadBack("vnet_name", &Container::vnet_name,
               "Name of the container's Azure virtual network."),
      ReadBack("container_id", &Container::id, "The service's identifier of the container."),
  });
  // The table is built on the first call and lives until the program ends, so callers may keep the
  // reference or loop over its attributes. It is shared and const: a caller that needs a different
  // schema edits its own copy.
  return kBinding;
}

}  // namespace korvaneombrix
