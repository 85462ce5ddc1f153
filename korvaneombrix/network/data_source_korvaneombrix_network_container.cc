// Data source korvaneombrix_network_container: one network container by identifier.
#include "client/korvaneombrix/containers.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/network/network_container_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// Takes both lookup keys from the configuration, fetches the record, writes it out through the
// shared binding and sets the identifier last, so an error on the way returns before an identifier
// is set.
Error ReadDataSourceNetworkContainer(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  const std::string container_id = d.Get("container_id").as_string();
  auto got = c.containers->Get(ctx, project, container_id);
  // Tested before the general error, which would otherwise report a not-found answer as a failure.
  // The read then ends without error, with no attribute written and no identifier set.
  if (IsNotFound(got.resp, got.err)) return {};
  if (got.err)
    return Prefixed("error reading Korvane Network Peering Container (" + container_id + ")",
                    got.err);
  // The identifier looked up stays as written.
  Container rec = got.value;
  // The binding fills `container_id` from this member, so without the overwrite Flatten would
  // replace the user's argument with the service's text.
  rec.id = container_id;
  if (Error e =
          NetworkContainerBinding().Flatten(rec, d, "Network Container (" + container_id + ")"))
    return e;
  // Taken from the answer, not from `rec`, whose id now holds the argument.
  d.SetId(got.value.id);
  return {};
}

}  // namespace

std::shared_ptr<plugin::Resource> DataSourceNetworkContainer() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = NetworkContainerBinding().DataSourceSchema(
      {{"project_id",
        {.type = Kind::String,
         .required = true,
         .description = "Identifier of the project that owns the container."}},
       {"container_id",
        {.type = Kind::String,
         .required = true,
         .description = "The service's identifier of the container."}}});
  r->read = Operation(ReadDataSourceNetworkContainer);
  return r;
}

}  // namespace korvaneombrix
