// Resource korvaneombrix_network_container: the service-side network of a
// project on one cloud provider, to which peering connections attach.
#include <chrono>

#include "base/log.h"
#include "client/korvaneombrix/containers.h"
#include "korvaneombrix/common/lost_create.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/network/network_cidr.h"
#include "korvaneombrix/network/network_container.h"
#include "korvaneombrix/network/network_validation.h"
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

// Implements the container resource as create, read, update, delete and import functions that the
// factory at the end wires into a plugin Resource together with its schema. The functions share no
// globals beyond a label for messages; what links them is the state ID, which encodes the project
// and container IDs and is decoded again by read, update and delete. Create and update check their
// values, send a request and finish through the read function, so the state holds what the service
// reports. Delete only starts a wait, whose polling does the work.
constexpr const char* kWhat = "Korvane Network Peering Container";

Error resourceKorvaneOmbrixNetworkContainerRead(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = decodeStateID(d.Id());
  const std::string containerID = ids["container_id"];
  auto got = c.Containers->Get(ctx, ids["project_id"], containerID);
  // Not-found is tested before the general error, since a container that vanished outside this
  // program is marked gone and counts as a successful read, not as a failure.
  if (IsNotFound(got.resp, got.err)) {
    markGone(d, kWhat);
    return {};
  }
  if (got.err)
    return prefixed("error reading " + std::string(kWhat) + " (" + containerID + ")", got.err);
  // An answer with an empty or different ID stops the read before any field is written, so another
  // container's values can't end up in this state.
  if (got.value.ID != containerID)
    return answerMismatch(kWhat, containerID,
                          got.value.ID.empty() ? "no id" : "id " + got.value.ID);
  const Container& rec = got.value;
  // A region the service does not report for this provider keeps what the user wrote, so
  // that a region configured on a container of another provider does not read back empty.
  auto region = [&d](const char* name, const std::string& reported) {
    // For example, if the user wrote a region_name and the service reports "", the written value
    // is stored again; if the service reports a name, that name replaces it.
    return reported.empty() ? plugin::Value(d.Get(name).as_string()) : plugin::Value(reported);
  };
  // A record that doesn't say whether it is provisioned is stored as false. The project, provider
  // name and CIDR block are not written here: they keep their state values, and import has to fill
  // them in itself.
  return setFields(d, "Network Container (" + containerID + ")",
                   {
                       {"region_name", region("region_name", rec.RegionName)},
                       {"region", region("region", rec.Region)},
                       {"azure_subscription_id", rec.AzureSubscriptionID},
                       {"provisioned", rec.Provisioned.value_or(false)},
                       {"gcp_project_id", rec.GCPProjectID},
                       {"network_name", rec.NetworkName},
                       {"vpc_id", rec.VPCID},
                       {"vnet_name", rec.VNetName},
                       {"container_id", rec.ID},
                   });
}

Error resourceKorvaneOmbrixNetworkContainerCreate(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  const std::string provider = d.Get("provider_name").as_string();
  // Runs before the request is built, so a bad region or CIDR block costs no call. It is also why
  // the region conversions below take `.value` without looking for an error.
  if (Error e = containerCreateChecks(d)) return e;
  Container req;
  req.OmbrixCIDRBlock = d.Get("ombrix_cidr_block").as_string();
  req.ProviderName = provider;
  // Only the region member of the chosen provider is filled. For GCP both stay empty, even if the
  // user wrote a region.
  if (provider == "AWS") req.RegionName = valRegion(d.Get("region_name")).value;
  if (provider == "AZURE") req.Region = valRegion(d.Get("region")).value;
  auto created = c.Containers->Create(ctx, project, req);
  // This case must come before the general error test, because it is an error too and would
  // otherwise lose its more detailed message. The region passed on is the one that was sent:
  // Region for AZURE, RegionName for the others, which is empty for GCP.
  if (alreadyExists(created.resp, created.err))
    return Error("error creating " + std::string(kWhat) + ": " +
                 containerExistsError(ctx, c, created.err, project, provider,
                                      provider == "AZURE" ? req.Region : req.RegionName)
                     .message());
  if (created.err) return prefixed("error creating " + std::string(kWhat), created.err);
  // The ID is set before the read, so a read that fails afterwards still leaves the new container
  // recorded in the state.
  d.SetId(containerStateID(project, created.value.ID));
  return resourceKorvaneOmbrixNetworkContainerRead(ctx, d, c);
}

Error resourceKorvaneOmbrixNetworkContainerUpdate(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = decodeStateID(d.Id());
  // Values not known at plan time are checked here, before anything is sent.
  for (const char* name : {"region_name", "region"}) {
    // Only a region that has a value and differs from the state is checked; an unchanged one is
    // not sent, so it needs no check.
    if (auto [v, ok] = d.GetOk(name); ok && d.HasChange(name))
      if (Error e = checkRegion(name, v)) return e;
  }
  if (d.HasChange("ombrix_cidr_block"))
    if (Error e = checkCIDRSyntax("ombrix_cidr_block", d.Get("ombrix_cidr_block").as_string()))
      return e;
  // The request is partial: members left empty are the ones that did not change.
  Container req;
  // A changed CIDR block carries the provider name along even when the provider is unchanged.
  // Changing only the block therefore sends two members, the block and, say, "AWS".
  if (d.HasChange("ombrix_cidr_block")) {
    req.OmbrixCIDRBlock = d.Get("ombrix_cidr_block").as_string();
    req.ProviderName = d.Get("provider_name").as_string();
  }
  if (d.HasChange("provider_name")) req.ProviderName = d.Get("provider_name").as_string();
  if (d.HasChange("region_name")) req.RegionName = valRegion(d.Get("region_name")).value;
  if (d.HasChange("region")) req.Region = valRegion(d.Get("region")).value;
  // Guards against sending an empty request. With nothing to send, the update goes straight to the
  // read.
  const bool any = !req.OmbrixCIDRBlock.empty() || !req.ProviderName.empty() ||
                   !req.RegionName.empty() || !req.Region.empty();
  if (any) {
    auto updated = c.Containers->Update(ctx, ids["project_id"], ids["container_id"], req);
    if (updated.err)
      return prefixed("error updating " + std::string(kWhat) + " (" + ids["container_id"] + ")",
                      updated.err);
  }
  return resourceKorvaneOmbrixNetworkContainerRead(ctx, d, c);
}

// Sends no request itself: the refresh function deletes the container once it is free.
Error resourceKorvaneOmbrixNetworkContainerDelete(const Context* ctx, ResourceData& d, Client& c,
                                                  plugin::Clock& clock) {
  StateIDValues ids = decodeStateID(d.Id());
  // The refresh function gets the project and container IDs by value but the client by reference
  // to the caller's object. The wait runs to its end inside this function, so the client outlives
  // it.
  auto refresh =
      resourceNetworkContainerRefreshFunc(ctx, ids["project_id"], ids["container_id"], c);
  // Success means that the container is gone or that its delete was accepted. A container still in
  // use keeps the wait going until the "delete" timeout, and the wait's error is then returned
  // with the container ID in front.
  auto waited = plugin::WaitForStateContext(
      ctx, containerDeleteWaitConf(std::move(refresh), d.Timeout("delete"), clock));
  if (waited.err)
    return prefixed("error deleting " + std::string(kWhat) + " (" + ids["container_id"] + ")",
                    waited.err);
  return {};
}

plugin::ImportResult resourceKorvaneOmbrixNetworkContainerImportState(
    const Context* ctx, std::shared_ptr<ResourceData> d, Client& c) {
  // Splits an ID such as {project_id}-{container_id}; text that doesn't fit yields no parts and
  // ends the import before any request.
  auto parts = parseImportID(d->Id(), {"project_id", "container_id"}, 1);
  if (!parts)
    return Error(
        "import format error: to import a container, use the format "
        "{project_id}-{container_id}");
  const std::string project = (*parts)["project_id"], containerID = (*parts)["container_id"];
  auto got = c.Containers->Get(ctx, project, containerID);
  // Unlike in read, a container that can't be found is an error here, because there is nothing to
  // import.
  if (got.err)
    return prefixed(
        "couldn't import container " + containerID + " in project " + project + ", error", got.err);
  // The typed ID is replaced by the encoded state ID that the other functions decode. Without
  // this, a later read could not find its project and container parts.
  d->SetId(containerStateID(project, got.value.ID));
  // Project, provider and CIDR block are set here because the read function never writes them.
  if (Error e = setFields(*d, "Network Container (" + containerID + ")",
                          {{"project_id", project},
                           {"provider_name", got.value.ProviderName},
                           {"ombrix_cidr_block", got.value.OmbrixCIDRBlock},
                           {"container_id", got.value.ID}}))
    return e;
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> resourceKorvaneOmbrixNetworkContainer() {
  auto r = std::make_shared<plugin::Resource>();
  // force_new: the update function has no way to move a container to another project, so a change
  // of project needs a new container.
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .force_new = true,
                             .description = "Identifier of the project that owns the container."};
  r->schema["ombrix_cidr_block"] = {
      .type = Kind::String,
      .required = true,
      .validate_func = validateCIDRSyntax("ombrix_cidr_block"),
      .description = "CIDR block of the container's network; a change is sent as an update."};
  // The code compares the provider with these exact upper-case names. The default means that a
  // configuration without a provider is treated as AWS and so needs region_name.
  r->schema["provider_name"] = {
      .type = Kind::String,
      .optional = true,
      .default_value = plugin::Value("AWS"),
      .validate_func = plugin::StringInSlice({"AWS", "GCP", "AZURE"}, false),
      .description = "Cloud provider of the container: AWS, GCP or AZURE."};
  // Optional for the schema as a whole, since only AWS requires it; that condition is enforced by
  // the validate function below. same_func compares regions through sameRegion, so that two
  // spellings of one region need not count as a change.
  r->schema["region_name"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .same_func = sameRegion,
      .validate_func = validateRegion("region_name"),
      .description =
          "AWS region of the container, required for AWS, such as US_EAST_1 "
          "(us-east-1 names the same region)."};
  r->schema["region"] = {.type = Kind::String,
                         .optional = true,
                         .computed = true,
                         .same_func = sameRegion,
                         .validate_func = validateRegion("region"),
                         .description =
                             "Azure region of the container, required for AZURE, "
                             "such as US_EAST_2 (us-east-2 names the same region)."};
  r->schema["azure_subscription_id"] = {
      .type = Kind::String,
      .computed = true,
      .description = "Azure subscription of the container's network."};
  r->schema["provisioned"] = {
      .type = Kind::Bool,
      .computed = true,
      .description = "True while the container is in use by a cluster or a peering connection."};
  r->schema["gcp_project_id"] = {.type = Kind::String,
                                 .computed = true,
                                 .description = "GCP project of the container's network."};
  r->schema["network_name"] = {.type = Kind::String,
                               .computed = true,
                               .description = "Name of the container's GCP network."};
  r->schema["vpc_id"] = {.type = Kind::String,
                         .computed = true,
                         .description = "Identifier of the container's AWS VPC."};
  r->schema["vnet_name"] = {.type = Kind::String,
                            .computed = true,
                            .description = "Name of the container's Azure virtual network."};
  r->schema["container_id"] = {.type = Kind::String,
                               .computed = true,
                               .description = "The service's identifier of the container."};
  // The validator keeps a pointer to the schema inside this same Resource. Both live as long as
  // the shared object, but a copied Resource would still validate against the original's schema.
  r->validate = validateContainerConfig(&r->schema);
  r->validate_unknown = true;
  r->create = operation(resourceKorvaneOmbrixNetworkContainerCreate);
  r->read = operation(resourceKorvaneOmbrixNetworkContainerRead);
  r->update = operation(resourceKorvaneOmbrixNetworkContainerUpdate);
  r->del = operation(resourceKorvaneOmbrixNetworkContainerDelete);
  r->importer = operation(resourceKorvaneOmbrixNetworkContainerImportState);
  // Delete is the one operation here that waits, and it reads its limit under this key.
  r->timeouts = {{"delete", std::chrono::hours(1)}};
  return r;
}

}  // namespace korvaneombrix
