// Data source korvaneombrix_projects: every project the key pair can see, page after page.
#include "client/korvaneombrix/projects.h"
#include "client/korvaneombrix/service_call.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/project/project_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;

// Gathers projects by requesting page 1, 2, 3 and so on into one local list, then writes that list
// and the service's total together. An error on any page returns before the state is touched, so a
// partial list is not recorded. Each project becomes a map made by the shared binding plus its id,
// and those keys have to match the block schema declared at the end.
Value FlattenProjects(const std::vector<Project>& projects) {
  plugin::ValueList out;
  for (const Project& p : projects) {
    plugin::ValueMap m = ProjectBinding().FlattenObject(p);
    m["id"] = p.id;
    out.push_back(std::move(m));
  }
  return out;
}

// One page of GET groups.
Ret<Projects> ProjectsPage(const Context* ctx, const Client& c, int page) {
  ListOptions opts;
  opts.page_num = page;
  auto path = SetListOptions("groups", &opts);
  if (path.err) return {{}, nullptr, path.err};
  return service_call::FetchWithLinks<Projects>(
      c, ctx, c.NewRequest(ctx, "GET", path.value, service_call::kNoBody));
}

Error ReadDataSourceProjects(const Context* ctx, ResourceData& d, Client& c) {
  std::vector<Project> all;
  int total = 0;
  for (int page = 1;; ++page) {
    // Bounds the loop if the service never signals a last page. Page kMaxListPages itself is still
    // fetched; needing one more is an error, not a shortened list.
    if (page > kMaxListPages) return TooManyPages("projects");
    auto got = ProjectsPage(ctx, c, page);
    if (got.err) return Prefixed("error getting projects information", got.err);
    // Later totals are ignored, so the count can differ from the number of results if projects
    // come or go between requests.
    if (page == 1) total = got.value.total_count;
    for (Project& p : got.value.results) all.push_back(std::move(p));
    // Moving the projects out leaves the page's vector at its old size, so empty() still tells
    // whether the page held any. A missing response also ends the loop, as there is nothing to ask
    // about a last page.
    if (!got.resp || got.resp->IsLastPage() || got.value.results.empty()) break;
  }
  if (Error e =
          SetFields(d, "projects", {{"results", FlattenProjects(all)}, {"total_count", total}}))
    return e;
  // The list is not a single object at the service, so its identifier is generated rather than
  // taken from an answer.
  d.SetId(plugin::PrefixedUniqueId("ostrell-"));
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceProjects() {
  // One element per project: the project's attributes, with its identifier and its name as a
  // listed value rather than the resource's argument.
  auto block = std::make_shared<plugin::Resource>();
  // The id is added by hand because ProjectBinding has no such member; FlattenProjects adds the
  // matching value.
  block->schema = ProjectBinding().DataSourceSchema(
      {{"id",
        {.type = Kind::String, .computed = true, .description = "Identifier of the project."}},
       {"name", {.type = Kind::String, .computed = true, .description = "Name of the project."}}});

  auto r = std::make_shared<plugin::Resource>();
  r->schema["results"] = {.type = Kind::List,
                          .computed = true,
                          .elem = block,
                          .description = "One block per project the key pair can see.",
                          .nesting = plugin::Nesting::kAttribute};
  r->schema["total_count"] = {.type = Kind::Int,
                              .computed = true,
                              .description = "Number of projects the service reports in total."};
  r->read = Operation(ReadDataSourceProjects);
  return r;
}

}  // namespace korvaneombrix
