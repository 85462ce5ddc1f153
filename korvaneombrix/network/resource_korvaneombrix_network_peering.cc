// Resource korvaneombrix_network_peering: a peering connection between a
// network container and a network in the customer's AWS, GCP or Azure account.
#include <chrono>
#include <tuple>
#include <vector>

#include "base/ascii.h"
#include "base/log.h"
#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/peers.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/network/network_cidr.h"
#include "korvaneombrix/network/network_peering.h"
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

constexpr const char* kWhat = "Korvane Network Peering Connection";

// Waits until the connection is available or waits for the user's acceptance.
Error WaitForSettled(const Context* ctx, Client& c, plugin::Clock& clock, PeeringWait which,
                     const std::string& project, const std::string& peer_id,
                     const std::string& container_id, std::chrono::milliseconds timeout) {
  auto refresh = ResourceNetworkPeeringRefreshFunc(ctx, peer_id, project, container_id, c);
  auto waited =
      plugin::WaitForStateContext(ctx, PeeringWaitConf(which, std::move(refresh), timeout, clock));
  if (waited.err) return Prefixed("error creating " + std::string(kWhat), waited.err);
  return {};
}

Error ReadNetworkPeering(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string project = ids["project_id"], peer_id = ids["peer_id"];
  auto got = c.peers->Get(ctx, project, peer_id);
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, kWhat);
    return {};
  }
  if (got.err)
    return Prefixed("error reading " + std::string(kWhat) + " (" + peer_id + ")", got.err);
  const Peer& p = got.value;
  if (p.id != peer_id) return AnswerMismatch(kWhat, peer_id, p.id.empty() ? "no id" : "id " + p.id);
  const std::string what = "Network Peering Connection (" + peer_id + ")";
  if (!p.accepter_region_name.empty()) {
    if (Error e = SetFields(d, what, {{"accepter_region_name", p.accepter_region_name}})) return e;
  }
  // Attributes the user may write keep the written value when the service reports none (the
  // members of another provider, which the create does not send).
  auto field = [&d](const char* name, const std::string& reported, bool user_set) {
    return FieldValue{name, reported.empty() && user_set ? plugin::Value(d.Get(name).as_string())
                                                         : plugin::Value(reported)};
  };
  const std::tuple<const char*, const std::string*, bool> sets[] = {
      {"aws_account_id", &p.aws_account_id, true},
      {"route_table_cidr_block", &p.route_table_cidr_block, true},
      {"vpc_id", &p.vpc_id, true},
      {"connection_id", &p.connection_id, false},
      {"error_state_name", &p.error_state_name, false},
      {"ombrix_id", &p.id, false},
      {"status_name", &p.status_name, false},
      {"azure_directory_id", &p.azure_directory_id, true},
      {"azure_subscription_id", &p.azure_subscription_id, true},
      {"resource_group_name", &p.resource_group_name, true},
      {"vnet_name", &p.vnet_name, true},
      // Not in the update's partial record, but an imported Azure connection needs it, or its
      // configuration would plan a replacement.
      {"ombrix_cidr_block", &p.ombrix_cidr_block, true},
      {"error_state", &p.error_state, false},
      {"status", &p.status, false},
      {"gcp_project_id", &p.gcp_project_id, true},
      {"network_name", &p.network_name, true},
      {"error_message", &p.error_message, false},
      {"peer_id", &p.id, false},
  };
  std::vector<FieldValue> fields;
  for (const auto& [name, value, user_set] : sets) fields.push_back(field(name, *value, user_set));
  if (Error e = SetFields(d, what, fields)) return e;
  std::string gcp_project, vpc_name;
  if (base::EqualFold(ids["provider_name"], "GCP")) {
    auto container = c.containers->Get(ctx, project, p.container_id);
    if (container.err) return container.err;
    gcp_project = container.value.gcp_project_id;
    vpc_name = container.value.network_name;
  }
  return SetFields(d, what,
                   {field("ombrix_gcp_project_id", gcp_project, true),
                    field("ombrix_vpc_name", vpc_name, true)});
}

Error CreateNetworkPeering(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  const std::string project = d.Get("project_id").as_string();
  const std::string provider = d.Get("provider_name").as_string();
  const std::string container_id = d.Get("container_id").as_string();
  if (Error e = PeeringCreateChecks(d)) return e;
  Peer req;
  req.container_id = container_id;
  req.provider_name = provider;
  auto text = [&d](const char* name) { return d.Get(name).as_string(); };
  if (provider == "AWS") {
    req.accepter_region_name = ValRegion(d.Get("accepter_region_name"), {"network_peering"}).value;
    req.aws_account_id = text("aws_account_id");
    req.route_table_cidr_block = text("route_table_cidr_block");
    req.vpc_id = text("vpc_id");
  } else if (provider == "GCP") {
    req.gcp_project_id = text("gcp_project_id");
    req.network_name = text("network_name");
  } else if (provider == "AZURE") {
    req.ombrix_cidr_block = text("ombrix_cidr_block");
    req.azure_directory_id = text("azure_directory_id");
    req.azure_subscription_id = text("azure_subscription_id");
    req.resource_group_name = text("resource_group_name");
    req.vnet_name = text("vnet_name");
  }
  auto created = c.peers->Create(ctx, project, req);
  if (created.err) return Prefixed("error creating " + std::string(kWhat), created.err);
  // Recorded before the wait: a failed or interrupted wait leaves the connection in the state.
  d.SetId(PeerStateID(project, created.value.id, provider));
  if (Error e = WaitForSettled(ctx, c, clock, PeeringWait::kCreate, project, created.value.id,
                               container_id, d.Timeout("create")))
    return e;
  return ReadNetworkPeering(ctx, d, c);
}

Error UpdateNetworkPeering(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string project = ids["project_id"], peer_id = ids["peer_id"];
  // Values not known at plan time are checked here, before anything is sent.
  if (auto [v, ok] = d.GetOk("accepter_region_name"); ok && d.HasChange("accepter_region_name"))
    if (Error e = CheckRegion("accepter_region_name", v, {"network_peering"})) return e;
  if (auto [v, ok] = d.GetOk("route_table_cidr_block"); ok && d.HasChange("route_table_cidr_block"))
    if (Error e = CheckCIDRSyntax("route_table_cidr_block", v.as_string())) return e;
  Peer req;
  bool any = false;
  auto take = [&](const char* name, std::string Peer::*field) {
    if (!d.HasChange(name)) return;
    req.*field = d.Get(name).as_string();
    any = any || !(req.*field).empty();
  };
  if (d.HasChange("accepter_region_name")) {
    req.accepter_region_name = ValRegion(d.Get("accepter_region_name"), {"network_peering"}).value;
    any = any || !req.accepter_region_name.empty();
  }
  take("aws_account_id", &Peer::aws_account_id);
  take("provider_name", &Peer::provider_name);
  take("route_table_cidr_block", &Peer::route_table_cidr_block);
  take("vpc_id", &Peer::vpc_id);
  take("azure_directory_id", &Peer::azure_directory_id);
  take("azure_subscription_id", &Peer::azure_subscription_id);
  take("resource_group_name", &Peer::resource_group_name);
  take("vnet_name", &Peer::vnet_name);
  take("gcp_project_id", &Peer::gcp_project_id);
  take("network_name", &Peer::network_name);
  if (any) {
    auto updated = c.peers->Update(ctx, project, peer_id, req);
    if (updated.err)
      return Prefixed("error updating " + std::string(kWhat) + " (" + peer_id + ")", updated.err);
  }
  if (Error e = WaitForSettled(ctx, c, clock, PeeringWait::kUpdate, project, peer_id,
                               d.Get("container_id").as_string(), d.Timeout("update")))
    return e;
  return ReadNetworkPeering(ctx, d, c);
}

Error DeleteNetworkPeering(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string project = ids["project_id"], peer_id = ids["peer_id"];
  auto deleted = c.peers->Delete(ctx, project, peer_id);
  if (IsNotFound(deleted.resp, deleted.err)) return {};
  if (deleted.err)
    return Prefixed("error deleting " + std::string(kWhat) + " (" + peer_id + ")", deleted.err);
  base::Log("INFO", "Waiting for Korvane Network Peering Connection to be destroyed");
  auto refresh = ResourceNetworkPeeringRefreshFunc(ctx, peer_id, project,
                                                   d.Get("container_id").as_string(), c);
  const plugin::StateChangeConf conf =
      PeeringWaitConf(PeeringWait::kDelete, std::move(refresh), d.Timeout("delete"), clock);
  auto waited = plugin::WaitForStateContext(ctx, conf);
  if (waited.err)
    return Prefixed("error deleting " + std::string(kWhat) + " (" + peer_id + ")", waited.err);
  return {};
}

plugin::ImportResult ImportNetworkPeering(const Context* ctx, std::shared_ptr<ResourceData> d,
                                          Client& c) {
  // The provider name is read back from the service; the last part only completes the format.
  auto parts = ParseImportID(d->Id(), {"project_id", "peer_id", "provider_name"}, 2);
  if (!parts)
    return Error(
        "import format error: to import a peer, use the format "
        "{project_id}-{peer_id}-{provider_name}");
  const std::string project = (*parts)["project_id"], peer_id = (*parts)["peer_id"];
  auto got = c.peers->Get(ctx, project, peer_id);
  if (got.err)
    return Prefixed("couldn't import peer " + peer_id + " in project " + project + ", error",
                    got.err);
  const std::string provider = PeerProviderName(got.value);
  if (Error e = SetFields(*d, "Network Peering Connection (" + peer_id + ")",
                          {{"project_id", project},
                           {"container_id", got.value.container_id},
                           {"provider_name", provider}}))
    return e;
  d->SetId(PeerStateID(project, got.value.id, provider));
  return std::vector{d};
}

// A text attribute that the user may set and that is read back from the service.
plugin::Schema OptionalText(std::string description, bool force_new = false) {
  return {.type = Kind::String,
          .optional = true,
          .computed = true,
          .force_new = force_new,
          .description = std::move(description)};
}

// A text attribute that only the service sets; `settles`: an update may change it until the
// connection settles again.
plugin::Schema ReadBack(std::string description, bool settles = false) {
  return {.type = Kind::String,
          .computed = true,
          .changed_by = settles ? std::vector<std::string>{"*"} : std::vector<std::string>{},
          .description = std::move(description)};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceNetworkPeering() {
  auto r = std::make_shared<plugin::Resource>();
  auto& s = r->schema;
  s["project_id"] = {.type = Kind::String,
                     .required = true,
                     .force_new = true,
                     .description = "Identifier of the project that owns the connection."};
  s["container_id"] = {.type = Kind::String,
                       .required = true,
                       .force_new = true,
                       .description = "Identifier of the network container the connection joins."};
  s["accepter_region_name"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .same_func = SameRegion,
      .validate_func = ValidateRegion("accepter_region_name", {"network_peering"}),
      .description =
          "AWS region of the peer VPC, required for AWS, such as us-east-1 "
          "(US_EAST_1 names the same region)."};
  s["aws_account_id"] = OptionalText("AWS account of the peer VPC, required for AWS.");
  s["peer_id"] = ReadBack("The service's identifier of the connection.");
  s["provider_name"] = {.type = Kind::String,
                        .optional = true,
                        .default_value = plugin::Value("AWS"),
                        .validate_func = plugin::StringInSlice({"AWS", "AZURE", "GCP"}, false),
                        .description = "Cloud provider of the peer network: AWS, AZURE or GCP."};
  s["route_table_cidr_block"] =
      OptionalText("CIDR block of the peer VPC's route table, required for AWS.");
  s["route_table_cidr_block"].validate_func = ValidateCIDRSyntax("route_table_cidr_block");
  s["vpc_id"] = OptionalText("Identifier of the peer VPC, required for AWS.");
  s["connection_id"] = ReadBack("The cloud provider's identifier of the peering connection.");
  s["error_state_name"] = ReadBack("Name of the connection's error state, if any.", true);
  s["ombrix_id"] = ReadBack("The service's identifier of the connection.");
  s["status_name"] = ReadBack("Status of an AWS connection.", true);
  s["ombrix_cidr_block"] = OptionalText(
      "CIDR block of the container's network, required for AZURE; a change replaces the "
      "connection.",
      true);
  s["ombrix_cidr_block"].validate_func = ValidateCIDRSyntax("ombrix_cidr_block");
  s["azure_directory_id"] = OptionalText("Azure directory of the peer, required for AZURE.");
  s["azure_subscription_id"] = OptionalText("Azure subscription of the peer, required for AZURE.");
  s["resource_group_name"] =
      OptionalText("Resource group of the peer virtual network, required for AZURE.");
  s["vnet_name"] = OptionalText("Name of the peer virtual network, required for AZURE.");
  s["error_state"] = ReadBack("Error state of a GCP or Azure connection, if any.", true);
  s["status"] = ReadBack("Status of a GCP or Azure connection.", true);
  s["gcp_project_id"] = OptionalText("GCP project of the peer network, required for GCP.");
  s["network_name"] = OptionalText("Name of the peer GCP network, required for GCP.");
  s["ombrix_gcp_project_id"] =
      OptionalText("GCP project of the container's network (GCP connections).");
  s["ombrix_vpc_name"] = OptionalText("Name of the container's GCP network (GCP connections).");
  s["error_message"] = ReadBack("Error text of the connection, if any.", true);
  r->validate = ValidatePeeringConfig(&r->schema);
  r->validate_unknown = true;
  r->create = Operation(CreateNetworkPeering);
  r->read = Operation(ReadNetworkPeering);
  r->update = Operation(UpdateNetworkPeering);
  r->del = Operation(DeleteNetworkPeering);
  r->importer = Operation(ImportNetworkPeering);
  r->timeouts = {{"create", std::chrono::hours(1)},
                 {"update", std::chrono::minutes(20)},
                 {"delete", std::chrono::hours(1)}};
  return r;
}

}  // namespace korvaneombrix
