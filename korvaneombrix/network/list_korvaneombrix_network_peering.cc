// List resource korvaneombrix_network_peering: the network peering connections of a project.
#include "client/korvaneombrix/peers.h"
#include "korvaneombrix/common/lister.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/network/network_peering.h"
#include "korvaneombrix/resources.h"

namespace korvaneombrix {

// Lists all connections of the project without a filter: the callback returns an object for each
// one, with its identifier and the seed that fills its resource data.
std::shared_ptr<plugin::ListResourceType> ListResourceNetworkPeering(
    std::shared_ptr<const plugin::Resource> managed) {
  auto l = std::make_shared<plugin::ListResourceType>();
  l->schema["project_id"] =
      ListProjectIDSchema("Identifier of the project whose connections are listed.");
  l->list =
      ListOperation(std::move(managed), [](const plugin::Value& config, Lister& lister, Client& c) {
        const std::string project = plugin::Field(config, "project_id").as_string();
        return ListInto<Peer>(
            lister, "network peering connections of project " + project,
            [&](const ListOptions* opts) { return c.peers->List(lister.ctx(), project, opts); },
            [&](const Peer& p) {
              // Worked out once and used in both the seed and the state identifier, so the two
              // cannot disagree about the provider.
              const std::string provider = PeerProviderName(p);
              // What the importer records before its read.
              auto seed = [project, provider, container = p.container_id,
                           id = p.id](plugin::ResourceData& d) {
                // The captures are copies of just the texts needed, so the seed does not depend on
                // the listed record after the callback returns.
                return SetFields(d, "Network Peering Connection (" + id + ")",
                                 {{"project_id", project},
                                  {"container_id", container},
                                  {"provider_name", provider}});
              };
              // The identifier has three parts, project, connection and provider, whereas a
              // container's has only two.
              return ListedObject{
                  .display_name = p.id, .id = PeerStateID(project, p.id, provider), .seed = seed};
            });
      });
  return l;
}

}  // namespace korvaneombrix
