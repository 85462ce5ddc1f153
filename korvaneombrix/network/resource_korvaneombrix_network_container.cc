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

constexpr const char* kWhat = "Korvane Network Peering Container";

Error ReadNetworkContainer(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string container_id = ids["container_id"];
  auto got = c.containers->Get(ctx, ids["project_id"], container_id);
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, kWhat);
    return {};
  }
  if (got.err)
    return Prefixed("error reading " + std::string(kWhat) + " (" + container_id + ")", got.err);
  if (got.value.id != container_id)
    return AnswerMismatch(kWhat, container_id,
                          got.value.id.empty() ? "no id" : "id " + got.value.id);
  const Container& rec = got.value;
  // A region the service does not report for this provider keeps what the user wrote, so
  // that a region configured on a container of another provider does not read back empty.
  auto region = [&d](const char* name, const std::string& reported) {
    return reported.empty() ? plugin::Value(d.Get(name).as_string()) : plugin::Value(reported);
  };
  return SetFields(d, "Network Container (" + container_id + ")",
                   {
                       {"region_name", region("region_name", rec.region_name)},
                       {"region", region("region", rec.region)},
                       {"azure_subscription_id", rec.azure_subscription_id},
                       {"provisioned", rec.provisioned.value_or(false)},
                       {"gcp_project_id", rec.gcp_project_id},
                       {"network_name", rec.network_name},
                       {"vpc_id", rec.vpc_id},
                       {"vnet_name", rec.vnet_name},
                       {"container_id", rec.id},
                   });
}

Error CreateNetworkContainer(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  const std::string provider = d.Get("provider_name").as_string();
  if (Error e = ContainerCreateChecks(d)) return e;
  Container req;
  req.ombrix_cidr_block = d.Get("ombrix_cidr_block").as_string();
  req.provider_name = provider;
  if (provider == "AWS") req.region_name = ValRegion(d.Get("region_name")).value;
  if (provider == "AZURE") req.region = ValRegion(d.Get("region")).value;
  auto created = c.containers->Create(ctx, project, req);
  if (AlreadyExists(created.resp, created.err))
    return Error("error creating " + std::string(kWhat) + ": " +
                 ContainerExistsError(ctx, c, created.err, project, provider,
                                      provider == "AZURE" ? req.region : req.region_name)
                     .message());
  if (created.err) return Prefixed("error creating " + std::string(kWhat), created.err);
  d.SetId(ContainerStateID(project, created.value.id));
  return ReadNetworkContainer(ctx, d, c);
}

Error UpdateNetworkContainer(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  // Values not known at plan time are checked here, before anything is sent.
  for (const char* name : {"region_name", "region"}) {
    if (auto [v, ok] = d.GetOk(name); ok && d.HasChange(name))
      if (Error e = CheckRegion(name, v)) return e;
  }
  if (d.HasChange("ombrix_cidr_block"))
    if (Error e = CheckCIDRSyntax("ombrix_cidr_block", d.Get("ombrix_cidr_block").as_string()))
      return e;
  Container req;
  if (d.HasChange("ombrix_cidr_block")) {
    req.ombrix_cidr_block = d.Get("ombrix_cidr_block").as_string();
    req.provider_name = d.Get("provider_name").as_string();
  }
  if (d.HasChange("provider_name")) req.provider_name = d.Get("provider_name").as_string();
  if (d.HasChange("region_name")) req.region_name = ValRegion(d.Get("region_name")).value;
  if (d.HasChange("region")) req.region = ValRegion(d.Get("region")).value;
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
  auto refresh =
      ResourceNetworkContainerRefreshFunc(ctx, ids["project_id"], ids["container_id"], c);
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
  if (!parts)
    return Error(
        "import format error: to import a container, use the format "
        "{project_id}-{container_id}");
  const std::string project = (*parts)["project_id"], container_id = (*parts)["container_id"];
  auto got = c.containers->Get(ctx, project, container_id);
  if (got.err)
    return Prefixed(
        "couldn't import container " + container_id + " in project " + project + ", error",
        got.err);
  d->SetId(ContainerStateID(project, got.value.id));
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
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .force_new = true,
                             .description = "Identifier of the project that owns the container."};
  r->schema["ombrix_cidr_block"] = {
      .type = Kind::String,
      .required = true,
      .validate_func = ValidateCIDRSyntax("ombrix_cidr_block"),
      .description = "CIDR block of the container's network; a change is sent as an update."};
  r->schema["provider_name"] = {
      .type = Kind::String,
      .optional = true,
      .default_value = plugin::Value("AWS"),
      .validate_func = plugin::StringInSlice({"AWS", "GCP", "AZURE"}, false),
      .description = "Cloud provider of the container: AWS, GCP or AZURE."};
  r->schema["region_name"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .same_func = SameRegion,
      .validate_func = ValidateRegion("region_name"),
      .description =
          "AWS region of the container, required for AWS, such as US_EAST_1 "
          "(us-east-1 names the same region)."};
  r->schema["region"] = {.type = Kind::String,
                         .optional = true,
                         .computed = true,
                         .same_func = SameRegion,
                         .validate_func = ValidateRegion("region"),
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
  r->validate = ValidateContainerConfig(&r->schema);
  r->validate_unknown = true;
  r->create = Operation(CreateNetworkContainer);
  r->read = Operation(ReadNetworkContainer);
  r->update = Operation(UpdateNetworkContainer);
  r->del = Operation(DeleteNetworkContainer);
  r->importer = Operation(ImportNetworkContainer);
  r->timeouts = {{"delete", std::chrono::hours(1)}};
  return r;
}

}  // namespace korvaneombrix
