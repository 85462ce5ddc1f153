// List resource korvaneombrix_project_ip_whitelist: one object per project, the project's whole
// whitelist as an import records it; none when the whitelist holds no entry.
#include "client/korvaneombrix/project_ip_whitelist.h"
#include "korvaneombrix/common/lister.h"
#include "korvaneombrix/project/project_ip_whitelist.h"
#include "korvaneombrix/project/project_ip_whitelist_binding.h"
#include "korvaneombrix/resources.h"

namespace korvaneombrix {

std::shared_ptr<plugin::ListResourceType> ListResourceProjectIPWhitelist(
    std::shared_ptr<const plugin::Resource> managed) {
  auto l = std::make_shared<plugin::ListResourceType>();
  l->schema["project_id"] =
      ListProjectIDSchema("Identifier of the project whose whitelist is listed.");
  l->list =
      ListOperation(std::move(managed), [](const plugin::Value& config, Lister& lister, Client& c) {
        const std::string project = plugin::Field(config, "project_id").as_string();
        const std::string what = "the IP whitelist of project " + project;
        // Every page, as the importer reads them: the read only reads the entries the identifier
        // names.
        std::vector<ProjectIPWhitelist> entries;
        RespErr paged = ListPages<ProjectIPWhitelist>(
            [&](const ListOptions* opts) {
              return c.project_ip_whitelist->List(lister.ctx(), project, opts);
            },
            [&](std::vector<ProjectIPWhitelist>& page) {
              for (ProjectIPWhitelist& e : page) entries.push_back(std::move(e));
              return !lister.ctx()->Done();
            });
        if (paged.err || lister.ctx()->Done()) return lister.Finish(what, paged.err);
        if (WhiteListMap(entries).empty()) return base::Error();
        auto seed = [project, entries](plugin::ResourceData& d) {
          return ProjectIPWhitelistBinding().Flatten({project, entries}, d,
                                                     "IP whitelist (" + project + ")");
        };
        lister.Page({{.display_name = project, .id = EntriesID(project, entries), .seed = seed}});
        return lister.Finish(what);
      });
  return l;
}

}  // namespace korvaneombrix
