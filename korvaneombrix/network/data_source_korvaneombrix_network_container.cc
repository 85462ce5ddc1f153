// Data source korvaneombrix_network_container: one network container by identifier.
#include "client/korvaneombrix/containers.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/network/network_container.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

Error ReadDataSourceNetworkContainer(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  const std::string container_id = d.Get("container_id").as_string();
  auto got = c.containers->Get(ctx, project, container_id);
  if (IsNotFound(got.resp, got.err)) return {};
  if (got.err)
    return Prefixed("error reading Korvane Network Peering Container (" + container_id + ")",
                    got.err);
  plugin::ValueMap values = FlattenContainer(got.value);
  std::vector<FieldValue> fields;
  for (const char* name :
       {"ombrix_cidr_block", "provider_name", "region_name", "region", "azure_subscription_id",
        "provisioned", "gcp_project_id", "network_name", "vpc_id", "vnet_name"})
    fields.push_back({name, values[name]});
  if (Error e = SetFields(d, "Network Container (" + container_id + ")", fields)) return e;
  d.SetId(got.value.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceNetworkContainer() {
  auto r = std::make_shared<plugin::Resource>();
  auto computed = [](Kind kind, const char* description) {
    return plugin::Schema{.type = kind, .computed = true, .description = description};
  };
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .description = "Identifier of the project that owns the container."};
  r->schema["container_id"] = {.type = Kind::String,
                               .required = true,
                               .description = "The service's identifier of the container."};
  r->schema["ombrix_cidr_block"] = computed(Kind::String, "CIDR block of the container's network.");
  r->schema["provider_name"] =
      computed(Kind::String, "Cloud provider of the container: AWS, GCP or AZURE.");
  r->schema["region_name"] = computed(Kind::String, "AWS region of the container.");
  r->schema["region"] = computed(Kind::String, "Azure region of the container.");
  r->schema["azure_subscription_id"] =
      computed(Kind::String, "Azure subscription of the container's network.");
  r->schema["provisioned"] =
      computed(Kind::Bool, "True while the container is in use by a cluster or a connection.");
  r->schema["gcp_project_id"] = computed(Kind::String, "GCP project of the container's network.");
  r->schema["network_name"] = computed(Kind::String, "Name of the container's GCP network.");
  r->schema["vpc_id"] = computed(Kind::String, "Identifier of the container's AWS VPC.");
  r->schema["vnet_name"] = computed(Kind::String, "Name of the container's Azure virtual network.");
  r->read = Operation(ReadDataSourceNetworkContainer);
  return r;
}

}  // namespace korvaneombrix
