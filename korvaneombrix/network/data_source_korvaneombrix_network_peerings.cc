// Data source korvaneombrix_network_peerings: every peering connection of a project.
#include "client/korvaneombrix/peers.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/network/network_peering_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// The element schema: the connection's attributes, named by `peering_id`; the project and the
// container's GCP network are not part of a listed connection.
plugin::SchemaMap ElementSchema() {
  // Here `peering_id` is computed, since the listing supplies it; in the data source for a single
  // connection it is a required argument.
  plugin::SchemaMap m = NetworkPeeringBinding().DataSourceSchema(
      {{"peering_id",
        {.type = Kind::String,
         .computed = true,
         .description = "The service's identifier of the connection."}}});
  // An attribute without a getter has no value in a listed record. `project_id` gets no exemption
  // here, because it belongs to the data source around the elements.
  for (const auto& a : NetworkPeeringBinding().attributes())
    if (!a.get) m.erase(a.name);
  return m;
}

// Lists the connections of one project page by page, flattens each into an element and stores them
// all in one step. An empty project gives an empty `results` and no error.
Error ReadDataSourceNetworkPeerings(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  auto listed = ListEveryPage<Peer>(
      [&](const ListOptions* opts) { return c.peers->List(ctx, project, opts); });
  // Leaves before any field is set, so a partial listing does not reach the state.
  if (listed.err)
    return Prefixed("error getting network peering connections information", listed.err);
  plugin::ValueList results;
  for (const Peer& p : listed.value) {
    plugin::ValueMap item = NetworkPeeringBinding().FlattenObject(p);
    // Added after the flatten to match the key that ElementSchema declares by hand.
    item["peering_id"] = p.id;
    results.push_back(std::move(item));
  }
  if (Error e = SetFields(d, "network peering connections", {{"results", results}})) return e;
  // The listing as a whole has no service identifier, so a generated one stands in, set only when
  // the results were stored.
  d.SetId(plugin::PrefixedUniqueId("ostrell-"));
  return {};
}

}  // namespace

// Two schemas are built: `item` only describes one element and has no read of its own, while `r`
// holds the argument, the list of elements and the read that fills them.
std::shared_ptr<plugin::Resource> DataSourceNetworkPeerings() {
  auto item = std::make_shared<plugin::Resource>();
  item->schema = ElementSchema();
  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {
      .type = Kind::String,
      .required = true,
      .description = "Identifier of the project whose connections are listed."};
  r->schema["results"] = {.type = Kind::List,
                          .computed = true,
                          .elem = item,
                          .description = "The connections of the project, one element each.",
                          .nesting = plugin::Nesting::kAttribute};
  r->read = Operation(ReadDataSourceNetworkPeerings);
  return r;
}

}  // namespace korvaneombrix
