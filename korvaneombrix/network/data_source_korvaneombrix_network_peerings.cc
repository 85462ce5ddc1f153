// Data source korvaneombrix_network_peerings: every peering connection of a project.
#include "client/korvaneombrix/peers.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/network/network_peering.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

Error ReadDataSourceNetworkPeerings(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  auto listed = ListEveryPage<Peer>(
      [&](const ListOptions* opts) { return c.peers->List(ctx, project, opts); });
  if (listed.err)
    return Prefixed("error getting network peering connections information", listed.err);
  plugin::ValueList results;
  for (const Peer& p : listed.value) {
    plugin::ValueMap item = FlattenPeer(p);
    item["peering_id"] = p.id;
    item["accepter_region_name"] = p.accepter_region_name;
    results.push_back(std::move(item));
  }
  if (Error e = SetFields(d, "network peering connections", {{"results", results}})) return e;
  d.SetId(plugin::PrefixedUniqueId("ostrell-"));
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceNetworkPeerings() {
  auto item = std::make_shared<plugin::Resource>();
  item->schema["peering_id"] = {.type = Kind::String,
                                .computed = true,
                                .description = "The service's identifier of the connection."};
  for (const auto& [name, description] : PeerAttributeDescriptions()) {
    item->schema[name] = {.type = Kind::String, .computed = true, .description = description};
  }
  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {
      .type = Kind::String,
      .required = true,
      .description = "Identifier of the project whose connections are listed."};
  r->schema["results"] = {.type = Kind::List,
                          .computed = true,
                          .elem = item,
                          .description = "The connections of the project, one element each."};
  r->read = Operation(ReadDataSourceNetworkPeerings);
  return r;
}

}  // namespace korvaneombrix
