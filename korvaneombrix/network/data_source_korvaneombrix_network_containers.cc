// Data source korvaneombrix_network_containers: every network container of a project.
#include "client/korvaneombrix/containers.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/network/network_container.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

Error ReadDataSourceNetworkContainers(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  auto listed = ListEveryPage<Container>(
      [&](const ListOptions* opts) { return c.containers->List(ctx, project, opts); });
  if (listed.err)
    return Prefixed("error getting network peering containers information", listed.err);
  plugin::ValueList results;
  for (const Container& item : listed.value) results.push_back(FlattenContainer(item));
  if (Error e = SetFields(d, "network containers", {{"results", results}})) return e;
  d.SetId(plugin::PrefixedUniqueId("ostrell-"));
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceNetworkContainers() {
  auto computed = [](Kind kind, const char* description) {
    return plugin::Schema{.type = kind, .computed = true, .description = description};
  };
  auto item = std::make_shared<plugin::Resource>();
  item->schema["id"] = {.type = Kind::String,
                        .required = true,
                        .description = "The service's identifier of the container."};
  item->schema["ombrix_cidr_block"] =
      computed(Kind::String, "CIDR block of the container's network.");
  item->schema["provider_name"] =
      computed(Kind::String, "Cloud provider of the container: AWS, GCP or AZURE.");
  item->schema["region_name"] = computed(Kind::String, "AWS region of the container.");
  item->schema["region"] = computed(Kind::String, "Azure region of the container.");
  item->schema["azure_subscription_id"] =
      computed(Kind::String, "Azure subscription of the container's network.");
  item->schema["provisioned"] =
      computed(Kind::Bool, "True while the container is in use by a cluster or a connection.");
  item->schema["gcp_project_id"] =
      computed(Kind::String, "GCP project of the container's network.");
  item->schema["network_name"] = computed(Kind::String, "Name of the container's GCP network.");
  item->schema["vpc_id"] = computed(Kind::String, "Identifier of the container's AWS VPC.");
  item->schema["vnet_name"] =
      computed(Kind::String, "Name of the container's Azure virtual network.");

  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {
      .type = Kind::String,
      .required = true,
      .description = "Identifier of the project whose containers are listed."};
  r->schema["results"] = {.type = Kind::List,
                          .computed = true,
                          .elem = item,
                          .description = "The containers of the project, one element each."};
  r->read = Operation(ReadDataSourceNetworkContainers);
  return r;
}

}  // namespace korvaneombrix
