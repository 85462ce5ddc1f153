// List resource korvaneombrix_project: every project the key pair can see, as the
// korvaneombrix_projects data source lists them.
#include "client/korvaneombrix/projects.h"
#include "client/korvaneombrix/service_call.h"
#include "korvaneombrix/common/lister.h"
#include "korvaneombrix/resources.h"

namespace korvaneombrix {
namespace {

// One page of GET groups.
Ret<std::vector<Project>> ProjectsPage(const Context* ctx, const Client& c,
                                       const ListOptions* opts) {
  auto path = SetListOptions("groups", opts);
  if (path.err) return {{}, nullptr, path.err};
  return service_call::FetchResults<Projects>(
      c, ctx, c.NewRequest(ctx, "GET", path.value, service_call::kNoBody));
}

}  // namespace

std::shared_ptr<plugin::ListResourceType> ListResourceProject(
    std::shared_ptr<const plugin::Resource> managed) {
  auto l = std::make_shared<plugin::ListResourceType>();
  l->list = ListOperation(std::move(managed), [](const plugin::Value&, Lister& lister, Client& c) {
    return ListInto<Project>(
        lister, "projects",
        [&](const ListOptions* opts) { return ProjectsPage(lister.ctx(), c, opts); },
        [](const Project& p) {
          return ListedObject{.display_name = p.name.empty() ? p.id : p.name, .id = p.id};
        });
  });
  return l;
}

}  // namespace korvaneombrix
