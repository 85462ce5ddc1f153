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

// Implements the peering connection resource. Create sends a request holding just the chosen
// provider's members, records the state ID, waits for the connection to settle and then reads it
// back. Update follows the same path with a request of changed members, and delete sends its
// request and then waits until the connection is gone. All three waits poll through one refresh
// function and differ in their wait configuration. The state ID carries project, peer and
// provider, and the provider part decides whether a read also has to fetch the container.
constexpr const char* kWhat = "Korvane Network Peering Connection";

// Waits until the connection is available or waits for the user's acceptance.
Error waitForSettled(const Context* ctx, Client& c, plugin::Clock& clock, PeeringWait which,
                     const std::string& project, const std::string& peerID,
                     const std::string& containerID, std::chrono::milliseconds timeout) {
  // The container ID goes along with the peer ID because the refresh function also looks at the
  // container: whether it is provisioned decides how a connection waiting for the user is
  // reported.
  auto refresh = resourceNetworkPeeringRefreshFunc(ctx, peerID, project, containerID, c);
  auto waited =
      plugin::WaitForStateContext(ctx, peeringWaitConf(which, std::move(refresh), timeout, clock));
  if (waited.err) return prefixed("error creating " + std::string(kWhat), waited.err);
  return {};
}

Error resourceKorvaneOmbrixNetworkPeeringRead(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = decodeStateID(d.Id());
  const std::string project = ids["project_id"], peerID = ids["peer_id"];
  auto got = c.Peers->Get(ctx, project, peerID);
  // A vanished connection is marked gone and the read succeeds. The test must precede the general
  // one, which would turn the same answer into an error.
  if (IsNotFound(got.resp, got.err)) {
    markGone(d, kWhat);
    return {};
  }
  if (got.err)
    return prefixed("error reading " + std::string(kWhat) + " (" + peerID + ")", got.err);
  const Peer& p = got.value;
  // The record must be the one asked for. A missing or different ID ends the read before any field
  // is written.
  if (p.ID != peerID) return answerMismatch(kWhat, peerID, p.ID.empty() ? "no id" : "id " + p.ID);
  const std::string what = "Network Peering Connection (" + peerID + ")";
  // Written only when reported, so an empty answer leaves the region already in the state
  // untouched.
  if (!p.AccepterRegionName.empty()) {
    if (Error e = setFields(d, what, {{"accepter_region_name", p.AccepterRegionName}})) return e;
  }
  // Attributes the user may write keep the written value when the service reports none (the
  // members of another provider, which the create does not send).
  auto field = [&d](const char* name, const std::string& reported, bool user_set) {
    // For example, an empty vpc_id keeps what the user wrote, while an empty error_message is
    // stored as empty, so an old error text does not linger once the service stops reporting it.
    return FieldValue{name, reported.empty() && user_set ? plugin::Value(d.Get(name).as_string())
                                                         : plugin::Value(reported)};
  };
  // Each row holds the attribute, a pointer to the reported text and whether the user may set it.
  // The pointers refer into `got`, which lives until the function returns. The flag has to agree
  // with the schema: true for attributes built by optionalText, false for those built by readBack.
  const std::tuple<const char*, const std::string*, bool> sets[] = {
      {"aws_account_id", &p.AWSAccountId, true},
      {"route_table_cidr_block", &p.RouteTableCIDRBlock, true},
      {"vpc_id", &p.VpcID, true},
      {"connection_id", &p.ConnectionID, false},
      {"error_state_name", &p.ErrorStateName, false},
      {"ombrix_id", &p.ID, false},
      {"status_name", &p.StatusName, false},
      {"azure_directory_id", &p.AzureDirectoryID, true},
      {"azure_subscription_id", &p.AzureSubscriptionId, true},
      {"resource_group_name", &p.ResourceGroupName, true},
      {"vnet_name", &p.VNetName, true},
      // Not in the update's partial record, but an imported Azure connection needs it, or its
      // configuration would plan a replacement.
      {"ombrix_cidr_block", &p.OmbrixCIDRBlock, true},
      {"error_state", &p.ErrorState, false},
      {"status", &p.Status, false},
      {"gcp_project_id", &p.GCPProjectID, true},
      {"network_name", &p.NetworkName, true},
      {"error_message", &p.ErrorMessage, false},
      {"peer_id", &p.ID, false},
  };
  std::vector<FieldValue> fields;
  for (const auto& [name, value, user_set] : sets) fields.push_back(field(name, *value, user_set));
  if (Error e = setFields(d, what, fields)) return e;
  // Both stay empty for AWS and Azure, in which case the final setFields keeps whatever the user
  // wrote.
  std::string gcpProject, vpcName;
  // The provider comes from the state ID, compared without regard to case. For GCP, the project
  // and network name of our side of the connection belong to the container's record, not to the
  // peer's, so a second request is needed.
  if (base::EqualFold(ids["provider_name"], "GCP")) {
    auto container = c.Containers->Get(ctx, project, p.ContainerID);
    if (container.err) return container.err;
    gcpProject = container.value.GCPProjectID;
    vpcName = container.value.NetworkName;
  }
  return setFields(
      d, what,
      {field("ombrix_gcp_project_id", gcpProject, true), field("ombrix_vpc_name", vpcName, true)});
}

Error resourceKorvaneOmbrixNetworkPeeringCreate(const Context* ctx, ResourceData& d, Client& c,
                                                plugin::Clock& clock) {
  const std::string project = d.Get("project_id").as_string();
  const std::string provider = d.Get("provider_name").as_string();
  const std::string containerID = d.Get("container_id").as_string();
  // Checks presence and format before the request is built, so a faulty configuration never
  // reaches the service.
  if (Error e = peeringCreateChecks(d)) return e;
  Peer req;
  req.ContainerID = containerID;
  req.ProviderName = provider;
  auto text = [&d](const char* name) { return d.Get(name).as_string(); };
  // Each branch fills the members that the rules require for that provider, so after the checks
  // above none of them should be missing. Members of other providers are left out even if the user
  // wrote them.
  if (provider == "AWS") {
    // The region is converted with the same "network_peering" option as in the checks and the
    // schema. The three must agree, or a region could pass validation and still convert
    // differently here.
    req.AccepterRegionName = valRegion(d.Get("accepter_region_name"), {"network_peering"}).value;
    req.AWSAccountId = text("aws_account_id");
    req.RouteTableCIDRBlock = text("route_table_cidr_block");
    req.VpcID = text("vpc_id");
  } else if (provider == "GCP") {
    req.GCPProjectID = text("gcp_project_id");
    req.NetworkName = text("network_name");
  } else if (provider == "AZURE") {
    req.OmbrixCIDRBlock = text("ombrix_cidr_block");
    req.AzureDirectoryID = text("azure_directory_id");
    req.AzureSubscriptionId = text("azure_subscription_id");
    req.ResourceGroupName = text("resource_group_name");
    req.VNetName = text("vnet_name");
  }
  auto created = c.Peers->Create(ctx, project, req);
  if (created.err) return prefixed("error creating " + std::string(kWhat), created.err);
  // Recorded before the wait: a failed or interrupted wait leaves the connection in the state.
  d.SetId(peerStateID(project, created.value.ID, provider));
  // On failure the function returns without reading back, so the attributes reported by the
  // service are not refreshed until a later read.
  if (Error e = waitForSettled(ctx, c, clock, PeeringWait::Create, project, created.value.ID,
                               containerID, d.Timeout("create")))
    return e;
  return resourceKorvaneOmbrixNetworkPeeringRead(ctx, d, c);
}

Error resourceKorvaneOmbrixNetworkPeeringUpdate(const Context* ctx, ResourceData& d, Client& c,
                                                plugin::Clock& clock) {
  StateIDValues ids = decodeStateID(d.Id());
  const std::string project = ids["project_id"], peerID = ids["peer_id"];
  // Values not known at plan time are checked here, before anything is sent.
  if (auto [v, ok] = d.GetOk("accepter_region_name"); ok && d.HasChange("accepter_region_name"))
    if (Error e = checkRegion("accepter_region_name", v, {"network_peering"})) return e;
  // Unchanged values are not checked again, since they are not sent.
  if (auto [v, ok] = d.GetOk("route_table_cidr_block"); ok && d.HasChange("route_table_cidr_block"))
    if (Error e = checkCIDRSyntax("route_table_cidr_block", v.as_string())) return e;
  Peer req;
  bool any = false;
  // Copies one changed attribute into the request member given by the pointer-to-member. `any`
  // turns true only for non-empty text: changing vpc_id to "vpc-2" causes a request, while a
  // change to "" alone does not.
  auto take = [&](const char* name, std::string Peer::*field) {
    if (!d.HasChange(name)) return;
    req.*field = d.Get(name).as_string();
    any = any || !(req.*field).empty();
  };
  // Handled apart from take, which copies the raw text, because the region has to be converted to
  // the spelling used in requests.
  if (d.HasChange("accepter_region_name")) {
    req.AccepterRegionName = valRegion(d.Get("accepter_region_name"), {"network_peering"}).value;
    any = any || !req.AccepterRegionName.empty();
  }
  // The project, container and ombrix_cidr_block are absent from this list because the schema
  // marks them force_new: changing one replaces the connection instead of updating it.
  take("aws_account_id", &Peer::AWSAccountId);
  take("provider_name", &Peer::ProviderName);
  take("route_table_cidr_block", &Peer::RouteTableCIDRBlock);
  take("vpc_id", &Peer::VpcID);
  take("azure_directory_id", &Peer::AzureDirectoryID);
  take("azure_subscription_id", &Peer::AzureSubscriptionId);
  take("resource_group_name", &Peer::ResourceGroupName);
  take("vnet_name", &Peer::VNetName);
  take("gcp_project_id", &Peer::GCPProjectID);
  take("network_name", &Peer::NetworkName);
  // An empty request is never sent, but the wait below runs either way, so the update also returns
  // only once the connection has settled.
  if (any) {
    auto updated = c.Peers->Update(ctx, project, peerID, req);
    if (updated.err)
      return prefixed("error updating " + std::string(kWhat) + " (" + peerID + ")", updated.err);
  }
  // The container ID is read from the resource data because the state ID does not hold it.
  if (Error e = waitForSettled(ctx, c, clock, PeeringWait::Update, project, peerID,
                               d.Get("container_id").as_string(), d.Timeout("update")))
    return e;
  return resourceKorvaneOmbrixNetworkPeeringRead(ctx, d, c);
}

Error resourceKorvaneOmbrixNetworkPeeringDelete(const Context* ctx, ResourceData& d, Client& c,
                                                plugin::Clock& clock) {
  StateIDValues ids = decodeStateID(d.Id());
  const std::string project = ids["project_id"], peerID = ids["peer_id"];
  auto deleted = c.Peers->Delete(ctx, project, peerID);
  // A connection that is already gone counts as deleted, and there is nothing left to wait for.
  if (IsNotFound(deleted.resp, deleted.err)) return {};
  if (deleted.err)
    return prefixed("error deleting " + std::string(kWhat) + " (" + peerID + ")", deleted.err);
  base::Log("INFO", "Waiting for Korvane Network Peering Connection to be destroyed");
  // After an accepted delete the connection may still exist for a while. This polls it until the
  // refresh function reports "DELETED".
  auto refresh =
      resourceNetworkPeeringRefreshFunc(ctx, peerID, project, d.Get("container_id").as_string(), c);
  const plugin::StateChangeConf conf =
      peeringWaitConf(PeeringWait::Delete, std::move(refresh), d.Timeout("delete"), clock);
  auto waited = plugin::WaitForStateContext(ctx, conf);
  // A wait that fails or times out returns an error rather than success, so a connection that may
  // still exist is not reported as deleted.
  if (waited.err)
    return prefixed("error deleting " + std::string(kWhat) + " (" + peerID + ")", waited.err);
  return {};
}

plugin::ImportResult resourceKorvaneOmbrixNetworkPeeringImportState(const Context* ctx,
                                                                    std::shared_ptr<ResourceData> d,
                                                                    Client& c) {
  // The provider name is read back from the service; the last part only completes the format.
  auto parts = parseImportID(d->Id(), {"project_id", "peer_id", "provider_name"}, 2);
  if (!parts)
    return Error(
        "import format error: to import a peer, use the format "
        "{project_id}-{peer_id}-{provider_name}");
  const std::string project = (*parts)["project_id"], peerID = (*parts)["peer_id"];
  auto got = c.Peers->Get(ctx, project, peerID);
  // Not-found is not singled out here: a connection that doesn't exist can't be imported, so each
  // error is returned.
  if (got.err)
    return prefixed("couldn't import peer " + peerID + " in project " + project + ", error",
                    got.err);
  // Derived from the record: a vnet name gives AZURE, otherwise a network name gives GCP,
  // otherwise AWS. An ID typed with GCP for a connection that has a vnet name is therefore
  // imported as AZURE.
  const std::string provider = peerProviderName(got.value);
  // These three are set here because the read function never writes them.
  if (Error e = setFields(*d, "Network Peering Connection (" + peerID + ")",
                          {{"project_id", project},
                           {"container_id", got.value.ContainerID},
                           {"provider_name", provider}}))
    return e;
  // The derived provider goes into the state ID, where read later uses it to decide on the
  // container lookup. A wrong one would skip that lookup for a GCP connection or make it
  // needlessly for another.
  d->SetId(peerStateID(project, got.value.ID, provider));
  return std::vector{d};
}

// A text attribute that the user may set and that is read back from the service.
plugin::Schema optionalText(std::string description, bool force_new = false) {
  // Optional and computed together: the user may write the value, and otherwise the reported one
  // is stored. The read function matches this by keeping the written text when the service reports
  // none.
  return {.type = Kind::String,
          .optional = true,
          .computed = true,
          .force_new = force_new,
          .description = std::move(description)};
}

// A text attribute that only the service sets; `settles`: an update may change it until the
// connection settles again.
plugin::Schema readBack(std::string description, bool settles = false) {
  // Neither optional nor required, so it has no place in a configuration. With `settles` the
  // attribute lists "*" in changed_by; identifiers such as peer_id leave the list empty because
  // they stay fixed for the life of a connection.
  return {.type = Kind::String,
          .computed = true,
          .changed_by = settles ? std::vector<std::string>{"*"} : std::vector<std::string>{},
          .description = std::move(description)};
}

}  // namespace

std::shared_ptr<plugin::Resource> resourceKorvaneOmbrixNetworkPeering() {
  auto r = std::make_shared<plugin::Resource>();
  // Has to be a reference: filling a copy would leave the resource's own schema empty.
  auto& s = r->schema;
  s["project_id"] = {.type = Kind::String,
                     .required = true,
                     .force_new = true,
                     .description = "Identifier of the project that owns the connection."};
  s["container_id"] = {.type = Kind::String,
                       .required = true,
                       .force_new = true,
                       .description = "Identifier of the network container the connection joins."};
  // Spelled out instead of using optionalText because it also needs region comparison and
  // validation. It is required for AWS alone, which the validate function enforces.
  s["accepter_region_name"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .same_func = sameRegion,
      .validate_func = validateRegion("accepter_region_name", {"network_peering"}),
      .description =
          "AWS region of the peer VPC, required for AWS, such as us-east-1 "
          "(US_EAST_1 names the same region)."};
  s["aws_account_id"] = optionalText("AWS account of the peer VPC, required for AWS.");
  s["peer_id"] = readBack("The service's identifier of the connection.");
  // Without a provider the connection is treated as AWS, so the AWS attributes are then required.
  // The names must match the exact upper-case text that create and the rules compare with.
  s["provider_name"] = {.type = Kind::String,
                        .optional = true,
                        .default_value = plugin::Value("AWS"),
                        .validate_func = plugin::StringInSlice({"AWS", "AZURE", "GCP"}, false),
                        .description = "Cloud provider of the peer network: AWS, AZURE or GCP."};
  s["route_table_cidr_block"] =
      optionalText("CIDR block of the peer VPC's route table, required for AWS.");
  // Added after the entry is built, since optionalText takes no validator.
  s["route_table_cidr_block"].validate_func = validateCIDRSyntax("route_table_cidr_block");
  s["vpc_id"] = optionalText("Identifier of the peer VPC, required for AWS.");
  s["connection_id"] = readBack("The cloud provider's identifier of the peering connection.");
  s["error_state_name"] = readBack("Name of the connection's error state, if any.", true);
  s["ombrix_id"] = readBack("The service's identifier of the connection.");
  s["status_name"] = readBack("Status of an AWS connection.", true);
  // The `true` argument is force_new. The update function never sends this attribute, so a change
  // can take effect only through a new connection.
  s["ombrix_cidr_block"] = optionalText(
      "CIDR block of the container's network, required for AZURE; a change replaces the "
      "connection.",
      true);
  s["ombrix_cidr_block"].validate_func = validateCIDRSyntax("ombrix_cidr_block");
  s["azure_directory_id"] = optionalText("Azure directory of the peer, required for AZURE.");
  s["azure_subscription_id"] = optionalText("Azure subscription of the peer, required for AZURE.");
  s["resource_group_name"] =
      optionalText("Resource group of the peer virtual network, required for AZURE.");
  s["vnet_name"] = optionalText("Name of the peer virtual network, required for AZURE.");
  s["error_state"] = readBack("Error state of a GCP or Azure connection, if any.", true);
  s["status"] = readBack("Status of a GCP or Azure connection.", true);
  s["gcp_project_id"] = optionalText("GCP project of the peer network, required for GCP.");
  s["network_name"] = optionalText("Name of the peer GCP network, required for GCP.");
  // Filled from the container's record, not the peer's, and only for GCP connections; for the
  // others a read keeps the text already there.
  s["ombrix_gcp_project_id"] =
      optionalText("GCP project of the container's network (GCP connections).");
  s["ombrix_vpc_name"] = optionalText("Name of the container's GCP network (GCP connections).");
  s["error_message"] = readBack("Error text of the connection, if any.", true);
  // The validator points at the schema inside this Resource, so the object has to stay in place
  // for as long as the validator is used.
  r->validate = validatePeeringConfig(&r->schema);
  r->validate_unknown = true;
  // operation() adapts functions of different shapes: create, update and delete take a clock for
  // their waits, while read and import do not.
  r->create = operation(resourceKorvaneOmbrixNetworkPeeringCreate);
  r->read = operation(resourceKorvaneOmbrixNetworkPeeringRead);
  r->update = operation(resourceKorvaneOmbrixNetworkPeeringUpdate);
  r->del = operation(resourceKorvaneOmbrixNetworkPeeringDelete);
  r->importer = operation(resourceKorvaneOmbrixNetworkPeeringImportState);
  // The keys are the names that the three waiting functions pass to d.Timeout. Read and import do
  // not wait, so they have no entry.
  r->timeouts = {{"create", std::chrono::hours(1)},
                 {"update", std::chrono::minutes(20)},
                 {"delete", std::chrono::hours(1)}};
  return r;
}

}  // namespace korvaneombrix
