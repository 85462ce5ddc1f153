// List resource korvaneombrix_network_container: the network containers of a project, of one
// cloud provider when `provider_name` says so.
#include "base/ascii.h"
#include "client/korvaneombrix/containers.h"
#include "korvaneombrix/common/lister.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/network/network_container.h"
#include "korvaneombrix/resources.h"
#include "plugin/validators.h"

namespace korvaneombrix {

// Joins a small filter schema to a list operation. For each container the service returns, the
// callback either drops it or hands back its display name, its state identifier and a seed
// function that fills the resource data.
std::shared_ptr<plugin::ListResourceType> ListResourceNetworkContainer(
    std::shared_ptr<const plugin::Resource> managed) {
  auto l = std::make_shared<plugin::ListResourceType>();
  l->schema["project_id"] =
      ListProjectIDSchema("Identifier of the project whose containers are listed.");
  // Case is ignored both by this validator and by the comparison in the callback, so "aws" is
  // accepted and finds containers reported as "AWS". The two must stay in step.
  l->schema["provider_name"] = {
      .type = plugin::Kind::String,
      .optional = true,
      .validate_func = plugin::StringInSlice({"AWS", "GCP", "AZURE"}, true),
      .description =
          "Only the containers of this cloud provider: AWS, GCP or AZURE (matched "
          "without regard to case); left out, every container."};
  l->list = ListOperation(std::move(managed), [](const plugin::Value& config, Lister& lister,
                                                 Client& c) {
    const std::string project = plugin::Field(config, "project_id").as_string();
    // Empty when the filter is left out, which the callback takes as a match for every container.
    const std::string provider = plugin::Field(config, "provider_name").as_string();
    return ListInto<Container>(
        lister, "network containers of project " + project,
        [&](const ListOptions* opts) { return c.containers->List(lister.ctx(), project, opts); },
        [&](const Container& k) -> std::optional<ListedObject> {
          // The service lists every provider's containers.
          if (!provider.empty() && !base::EqualFold(k.provider_name, provider)) return std::nullopt;
          // What the importer records before its read.
          auto seed = [project, k](plugin::ResourceData& d) {
            // The seed owns copies of the project and the container, because it may run after the
            // callback has returned and its reference to the record is gone.
            return SetFields(d, "Network Container (" + k.id + ")",
                             {{"project_id", project},
                              {"provider_name", k.provider_name},
                              {"ombrix_cidr_block", k.ombrix_cidr_block},
                              {"container_id", k.id}});
          };
          // ContainerStateID builds the identifier from `project_id` and `container_id`, two of
          // the values the seed sets, so both must name the same container.
          return ListedObject{
              .display_name = k.id, .id = ContainerStateID(project, k.id), .seed = seed};
        });
  });
  return l;
}

}  // namespace korvaneombrix
