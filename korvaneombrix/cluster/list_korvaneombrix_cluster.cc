// List resource korvaneombrix_cluster: the clusters of a project.
#include "client/korvaneombrix/clusters.h"
#include "korvaneombrix/cluster/cluster_mapping.h"
#include "korvaneombrix/common/lister.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"

namespace korvaneombrix {
std::shared_ptr<plugin::ListResourceType> ListResourceCluster(
    std::shared_ptr<const plugin::Resource> managed) {
  auto l = std::make_shared<plugin::ListResourceType>();
  l->schema["project_id"] =
      ListProjectIDSchema("Identifier of the project whose clusters to list.");
  l->list =
      ListOperation(std::move(managed), [](const plugin::Value& config, Lister& lister, Client& c) {
        const std::string project = plugin::Field(config, "project_id").as_string();
        return ListInto<Cluster>(
            lister, "clusters of project " + project,
            [&](const ListOptions* opts) { return c.clusters->List(lister.ctx(), project, opts); },
            [&](const Cluster& cl) {
              auto seed = [cl](plugin::ResourceData& d) { return RecordImportedZones(d, cl); };
              return ListedObject{.display_name = cl.name.empty() ? cl.id : cl.name,
                                  .id = ClusterStateID(cl.id, project, cl.name),
                                  .seed = seed};
            });
      });
  return l;
}

}  // namespace korvaneombrix
