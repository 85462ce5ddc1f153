// Resource korvaneombrix_network_container: the service-side network of a
// project on one cloud provider, to which peering connections attach.
#include <chrono>

#include "base/log.h"
#include "client/korvaneombrix/containers.h"
#include "korvaneombrix/common/import_id_form.h"
#include "korvaneombrix/common/lost_create.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/network/flatten_unreported.h"
#include "korvaneombrix/network/network_cidr.h"
#include "korvaneombrix/network/network_container.h"
#include "korvaneombrix/network/network_container_binding.h"
#include "korvaneombrix/network/network_validation.h"
#include "korvaneombrix/network/state_id_check.h"
#include "korvaneombrix/network/wait.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;
using namespace std::chrono_literals;

// Manages a container through operations that work on the resource data and the service client.
// The state id holds the project and container ids, and read, update and delete decode it to find
// the record. Create and update end with the read, so the state takes its values from the
// service's answer and not from the request. Delete is driven by polling, and import looks the
// container up and sets the id and a few fields from which later operations can start.
constexpr const char* kWhat = "Korvane Network Peering Container";

Error ReadNetworkContainer(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string container_id = ids["container_id"];
  auto got = c.containers->Get(ctx, ids["project_id"], container_id);
  // A container that no longer exists is not a failed read: it is marked as gone and the read
  // succeeds. This test has to stay ahead of the general error test below, which would turn the
  // same answer into an error.
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, kWhat);
    return {};
  }
  if (got.err)
    return Prefixed("error reading " + std::string(kWhat) + " (" + container_id + ")", got.err);
  // The answer must carry the id that was asked for. The comparison comes before any attribute is
  // written, so a mismatched or empty id leaves the held values untouched.
  if (got.value.id != container_id)
    return AnswerMismatch(kWhat, container_id,
                          got.value.id.empty() ? "no id" : "id " + got.value.id);
  // A region the service does not report for this provider keeps the value held before, so
  // that a region configured on a container of another provider does not read back empty.
  return FlattenKeepingUnreported(NetworkContainerBinding(), got.value, d,
                                  "Network Container (" + container_id + ")");
}

Error CreateNetworkContainer(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  const std::string provider = d.Get("provider_name").as_string();
  if (Error e = ContainerCreateChecks(d)) return e;
  auto expanded = NetworkContainerBinding().Expand(d);
  if (expanded.err) return Prefixed("error creating " + std::string(kWhat), expanded.err);
  // Each provider takes its own region member only.
  Container req = expanded.value;
  // After these lines an AWS request can carry only `region_name`, an AZURE request only `region`,
  // and a GCP request neither. A region configured for another provider is thus dropped from the
  // request without an error.
  req.provider_name = provider;
  if (provider != "AWS") req.region_name.clear();
  if (provider != "AZURE") req.region.clear();
  auto created = c.containers->Create(ctx, project, req);
  // This case is tested before the general error so that the message can be built from the
  // project, provider and region of the container. For GCP the region passed on is empty, because
  // `region_name` was cleared above.
  if (AlreadyExists(created.resp, created.err))
    return Error("error creating " + std::string(kWhat) + ": " +
                 ContainerExistsError(ctx, c, created.err, project, provider,
                                      provider == "AZURE" ? req.region : req.region_name)
                     .message());
  if (created.err) return Prefixed("error creating " + std::string(kWhat), created.err);
  // `ReadNetworkContainer` takes both ids from `d.Id()`, so the id must be set before it is
  // called.
  d.SetId(ContainerStateID(project, created.value.id));
  return ReadNetworkContainer(ctx, d, c);
}

Error UpdateNetworkContainer(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  // Both ids are used to address the update request, so they are checked before anything else is
  // done with them.
  if (Error e = CheckStateIds(ids, {"project_id", "container_id"}))
    return Prefixed("error updating " + std::string(kWhat) + " (" + ids["container_id"] + ")", e);
  // Values not known at plan time are checked here, before anything is sent.
  for (const char* name : {"region_name", "region"}) {
    // A region is checked only when it is set and differs from the state; an unchanged one does
    // not stop an update of other attributes.
    if (auto [v, ok] = d.GetOk(name); ok && d.HasChange(name))
      if (Error e = CheckRegion(name, v)) return e;
  }
  if (d.HasChange("ombrix_cidr_block"))
    if (Error e =
            CheckNetworkCIDRBlock("ombrix_cidr_block", d.Get("ombrix_cidr_block").as_string()))
      return e;
  std::vector<std::string> changed;
  auto expanded = NetworkContainerBinding().ExpandChanged(d, &changed);
  if (expanded.err)
    return Prefixed("error updating " + std::string(kWhat) + " (" + ids["container_id"] + ")",
                    expanded.err);
  Container req = expanded.value;
  // A new block always travels with the provider name.
  if (d.HasChange("ombrix_cidr_block")) req.provider_name = d.Get("provider_name").as_string();
  // A request is sent only if at least one of these four members has text. A new block brings the
  // provider name with it, so it passes the test; when all four are empty, the update amounts to a
  // read. A new updatable member of the record must be added here, or a change to it alone would
  // not be sent.
  const bool any = !req.ombrix_cidr_block.empty() || !req.provider_name.empty() ||
                   !req.region_name.empty() || !req.region.empty();
  if (any) {
    auto updated = c.containers->Update(ctx, ids["project_id"], ids["container_id"], req);
    if (updated.err)
      return Prefixed("error updating " + std::string(kWhat) + " (" + ids["container_id"] + ")",
                      updated.err);
  }
  return ReadNetworkContainer(ctx, d, c);
}

// Sends no request itself: the refresh function deletes the container once it is free.
Error DeleteNetworkContainer(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  StateIDValues ids = DecodeStateID(d.Id());
  if (Error e = CheckStateIds(ids, {"project_id", "container_id"}))
    return Prefixed("error deleting " + std::string(kWhat) + " (" + ids["container_id"] + ")", e);
  auto refresh =
      ResourceNetworkContainerRefreshFunc(ctx, ids["project_id"], ids["container_id"], c);
  // The wait is limited by the resource's "delete" timeout and runs on the clock handed in, so its
  // duration can be controlled from outside. Its error is the only sign of a failed delete, as no
  // request is made in this function.
  auto waited = plugin::WaitForStateContext(
      ctx, ContainerDeleteWaitConf(std::move(refresh), d.Timeout("delete"), clock));
  if (waited.err)
    return Prefixed("error deleting " + std::string(kWhat) + " (" + ids["container_id"] + ")",
                    waited.err);
  return {};
}

plugin::ImportResult ImportNetworkContainer(const Context* ctx, std::shared_ptr<ResourceData> d,
                                            Client& c) {
  auto parts = ParseImportID(d->Id(), {"project_id", "container_id"}, 1);
  // Text that does not fit the format gives no parts. This must be ruled out before `parts` is
  // dereferenced below.
  if (!parts)
    return Error(
        "import format error: to import a container, use the format "
        "{project_id}-{container_id}");
  const std::string project = (*parts)["project_id"], container_id = (*parts)["container_id"];
  if (Error e =
          CheckImportParts("a container", "{project_id}-{container_id}",
                           {{"project_id", project, true}, {"container_id", container_id, true}}))
    return e;
  auto got = c.containers->Get(ctx, project, container_id);
  // Import has no separate case for a container that is not found: an error from the lookup ends
  // the import, where the read would mark the resource as gone.
  if (got.err)
    return Prefixed(
        "couldn't import container " + container_id + " in project " + project + ", error",
        got.err);
  // The id typed by the user is replaced by the encoded state id, which is the form that
  // `DecodeStateID` takes apart in read, update and delete. The container part comes from the
  // service's answer.
  d->SetId(ContainerStateID(project, got.value.id));
  // The project has to be set here because it is not part of the container record, so the read
  // cannot supply it. The region members are left to the read, which fills them through the
  // binding.
  if (Error e = SetFields(*d, "Network Container (" + container_id + ")",
                          {{"project_id", project},
                           {"provider_name", got.value.provider_name},
                           {"ombrix_cidr_block", got.value.ombrix_cidr_block},
                           {"container_id", got.value.id}}))
    return e;
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceNetworkContainer() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = NetworkContainerBinding().ResourceSchema();
  // The validator keeps this pointer, so it must point at the schema inside the resource and not
  // at a local copy. The schema has to be assigned first and must live as long as the validator,
  // which holds because the same object owns both.
  r->validate = ValidateContainerConfig(&r->schema);
  r->validate_unknown = true;
  r->create = Operation(CreateNetworkContainer);
  r->read = Operation(ReadNetworkContainer);
  r->update = Operation(UpdateNetworkContainer);
  r->del = Operation(DeleteNetworkContainer);
  r->importer = Operation(ImportNetworkContainer);
  // Delete is the only container operation that waits, hence the only one with a timeout. The key
  // must match the name passed to `d.Timeout`.
  r->timeouts = {{"delete", std::chrono::hours(1)}};
  return r;
}

}  // namespace korvaneombrix
