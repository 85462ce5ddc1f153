// Data source korvaneombrix_network_containers: every network container of a project.
#include "client/korvaneombrix/containers.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/network/network_container_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// Collects all pages first, then turns each record into an element of `results`. A project without
// containers is no error: it gives an empty list and still gets an identifier.
Error ReadDataSourceNetworkContainers(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  // The lambda fetches one page for the options it is handed; the project stays the same for each
  // call.
  auto listed = ListEveryPage<Container>(
      [&](const ListOptions* opts) { return c.containers->List(ctx, project, opts); });
  // Checked before anything is written, so a listing that failed partway is never stored as if it
  // were complete.
  if (listed.err)
    return Prefixed("error getting network peering containers information", listed.err);
  plugin::ValueList results;
  for (const Container& item : listed.value) {
    plugin::ValueMap m = NetworkContainerBinding().FlattenObject(item);
    // The binding publishes this value under the name `container_id`, so the element's `id` has to
    // be added by hand.
    m["id"] = item.id;
    results.push_back(std::move(m));
  }
  if (Error e = SetFields(d, "network containers", {{"results", results}})) return e;
  // A listing has no identifier of its own at the service, so one is generated, and only once
  // `results` has been stored.
  d.SetId(plugin::PrefixedUniqueId("ostrell-"));
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceNetworkContainers() {
  auto item = std::make_shared<plugin::Resource>();
  // An element names its container by `id`; the project is the data source's own argument.
  item->schema = NetworkContainerBinding().DataSourceSchema(
      {{"id",
        {.type = Kind::String,
         .required = true,
         .description = "The service's identifier of the container."}}});
  // The container record does not hold its project and the binding has no getter for it, so an
  // element could not fill this attribute.
  item->schema.erase("project_id");

  auto r = std::make_shared<plugin::Resource>();
  r->schema["project_id"] = {
      .type = Kind::String,
      .required = true,
      .description = "Identifier of the project whose containers are listed."};
  r->schema["results"] = {.type = Kind::List,
                          .computed = true,
                          .elem = item,
                          .description = "The containers of the project, one element each.",
                          .nesting = plugin::Nesting::kAttribute};
  r->read = Operation(ReadDataSourceNetworkContainers);
  return r;
}

}  // namespace korvaneombrix
