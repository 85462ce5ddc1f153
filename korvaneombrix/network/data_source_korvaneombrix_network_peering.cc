// Data source korvaneombrix_network_peering: one peering connection by identifier.
#include "client/korvaneombrix/peers.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/network/network_peering_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// The argument is called `peering_id`, while the record calls the same value `id`. The connection
// is fetched by project and identifier, flattened through the shared binding, and its identifier
// is set only after the flatten succeeded.
Error ReadDataSourceNetworkPeering(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  const std::string peer_id = d.Get("peering_id").as_string();
  auto got = c.peers->Get(ctx, project, peer_id);
  // Must come before the general error test: a connection that does not exist ends the read
  // without error and without an identifier.
  if (IsNotFound(got.resp, got.err)) return {};
  if (got.err)
    return Prefixed("error reading Korvane Network Peering Connection (" + peer_id + ")", got.err);
  const Peer& p = got.value;
  if (Error e =
          NetworkPeeringBinding().Flatten(p, d, "Network Peering Connection (" + peer_id + ")"))
    return e;
  d.SetId(p.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceNetworkPeering() {
  auto r = std::make_shared<plugin::Resource>();
  // Attributes without a getter cannot be filled from a connection record, so the loop below drops
  // them from this schema. `project_id` is exempted by name because it is an argument here and the
  // read needs it.
  r->schema = NetworkPeeringBinding().DataSourceSchema(
      {{"project_id",
        {.type = Kind::String,
         .required = true,
         .description = "Identifier of the project that owns the connection."}},
       {"peering_id",
        {.type = Kind::String,
         .required = true,
         .description = "The service's identifier of the connection to read."}}});
  // The container's GCP network is read by the resource only.
  for (const auto& a : NetworkPeeringBinding().attributes())
    if (!a.get && a.name != "project_id") r->schema.erase(a.name);
  r->read = Operation(ReadDataSourceNetworkPeering);
  return r;
}

}  // namespace korvaneombrix
