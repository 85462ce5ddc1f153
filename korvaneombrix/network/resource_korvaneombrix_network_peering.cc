// Resource korvaneombrix_network_peering: a peering connection between a
// network container and a network in the customer's AWS, GCP or Azure account.
#include <chrono>
#include <vector>

#include "base/ascii.h"
#include "base/log.h"
#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/peers.h"
#include "korvaneombrix/common/import_id_form.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/network/flatten_unreported.h"
#include "korvaneombrix/network/network_cidr.h"
#include "korvaneombrix/network/network_peering.h"
#include "korvaneombrix/network/network_peering_binding.h"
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

// Manages a peering connection, which the service needs time to set up and to remove. Create and
// update send their request, wait for a settled status and then read the record back into the
// state. Delete sends its request first and then waits for the connection to vanish. The state id
// holds the project, connection and provider; the provider part tells the read whether the
// container must be fetched as well. The waits run on a clock passed in by the caller and use the
// timeout of their own operation.
constexpr const char* kWhat = "Korvane Network Peering Connection";

// Waits until the connection is available or waits for the user's acceptance.
Error WaitForSettled(const Context* ctx, Client& c, plugin::Clock& clock, PeeringWait which,
                     const std::string& project, const std::string& peer_id,
                     const std::string& container_id, std::chrono::milliseconds timeout) {
  // The container id is needed besides the connection's own ids because the poll reports a
  // connection that waits for the user differently while its container is provisioned.
  auto refresh = ResourceNetworkPeeringRefreshFunc(ctx, peer_id, project, container_id, c);
  auto waited =
      plugin::WaitForStateContext(ctx, PeeringWaitConf(which, std::move(refresh), timeout, clock));
  // `which` picks both the wait's settings and the wording of the error. Any value other than
  // `kUpdate` reads as "error creating", so this helper suits create and update only; delete sets
  // up its own wait.
  if (waited.err)
    return Prefixed(
        std::string(which == PeeringWait::kUpdate ? "error updating " : "error creating ") + kWhat,
        waited.err);
  return {};
}

Error ReadNetworkPeering(const Context* ctx, ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string project = ids["project_id"], peer_id = ids["peer_id"];
  auto got = c.peers->Get(ctx, project, peer_id);
  // The test for a missing connection precedes the general one, so a connection removed outside
  // this program is marked as gone and the read does not fail.
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, kWhat);
    return {};
  }
  if (got.err)
    return Prefixed("error reading " + std::string(kWhat) + " (" + peer_id + ")", got.err);
  const Peer& p = got.value;
  // An answer about another connection, or one without an id, is refused before any attribute in
  // the state is overwritten.
  if (p.id != peer_id) return AnswerMismatch(kWhat, peer_id, p.id.empty() ? "no id" : "id " + p.id);
  const std::string what = "Network Peering Connection (" + peer_id + ")";
  // Attributes the user may write keep the value held when the service reports none (the
  // members of another provider, which the create does not send).
  if (Error e = FlattenKeepingUnreported(NetworkPeeringBinding(), p, d, what)) return e;
  std::string gcp_project, vpc_name;
  // The provider comes from the state id, not from the record, and letter case is ignored, so
  // `gcp` counts as well. For AWS and Azure the second request is skipped and both texts stay
  // empty.
  if (base::EqualFold(ids["provider_name"], "GCP")) {
    // The container is looked up by the id in the record just read. If this request fails the
    // whole read fails, although the connection's own attributes have already been written to `d`.
    auto container = c.containers->Get(ctx, project, p.container_id);
    if (container.err) return container.err;
    gcp_project = container.value.gcp_project_id;
    vpc_name = container.value.network_name;
  }
  // An empty text does not erase what is held: the value already in `d` is written back in its
  // place. An AWS connection, for which no container was fetched, therefore keeps both attributes
  // as they were.
  auto field = [&d](const char* name, const std::string& reported) {
    return FieldValue{
        name, reported.empty() ? plugin::Value(d.Get(name).as_string()) : plugin::Value(reported)};
  };
  return SetFields(
      d, what, {field("ombrix_gcp_project_id", gcp_project), field("ombrix_vpc_name", vpc_name)});
}

Error CreateNetworkPeering(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  const std::string project = d.Get("project_id").as_string();
  const std::string provider = d.Get("provider_name").as_string();
  const std::string container_id = d.Get("container_id").as_string();
  // The checks run before the record is expanded and sent, and they report all their findings
  // together, so the user does not have to correct one attribute per attempt.
  if (Error e = PeeringCreateChecks(d)) return e;
  auto expanded = NetworkPeeringBinding().Expand(d);
  if (expanded.err) return Prefixed("error creating " + std::string(kWhat), expanded.err);
  // Only the members of the connection's own provider are sent.
  const Peer& w = expanded.value;
  // The request starts from an empty record and members are copied into it one by one. A `vpc_id`
  // left in a GCP configuration is thus never sent. It also means that a member added to `Peer`
  // and the binding reaches the service at create only after it is copied in the right branch.
  Peer req;
  req.container_id = container_id;
  req.provider_name = provider;
  if (provider == "AWS") {
    req.accepter_region_name = w.accepter_region_name;
    req.aws_account_id = w.aws_account_id;
    req.route_table_cidr_block = w.route_table_cidr_block;
    req.vpc_id = w.vpc_id;
  } else if (provider == "GCP") {
    req.gcp_project_id = w.gcp_project_id;
    req.network_name = w.network_name;
  } else if (provider == "AZURE") {
    req.ombrix_cidr_block = w.ombrix_cidr_block;
    req.azure_directory_id = w.azure_directory_id;
    req.azure_subscription_id = w.azure_subscription_id;
    req.resource_group_name = w.resource_group_name;
    req.vnet_name = w.vnet_name;
  }
  auto created = c.peers->Create(ctx, project, req);
  if (created.err) return Prefixed("error creating " + std::string(kWhat), created.err);
  // Recorded before the wait: a failed or interrupted wait leaves the connection in the state.
  d.SetId(PeerStateID(project, created.value.id, provider));
  // If the wait fails, the function returns here without the final read. The id is already set by
  // then, so a later read, update or delete can still find the connection.
  if (Error e = WaitForSettled(ctx, c, clock, PeeringWait::kCreate, project, created.value.id,
                               container_id, d.Timeout("create")))
    return e;
  return ReadNetworkPeering(ctx, d, c);
}

Error UpdateNetworkPeering(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string project = ids["project_id"], peer_id = ids["peer_id"];
  // The provider part of the id is not checked, because the update request needs only the project
  // and the connection.
  if (Error e = CheckStateIds(ids, {"project_id", "peer_id"}))
    return Prefixed("error updating " + std::string(kWhat) + " (" + peer_id + ")", e);
  // Values not known at plan time are checked here, before anything is sent.
  if (auto [v, ok] = d.GetOk("accepter_region_name"); ok && d.HasChange("accepter_region_name"))
    if (Error e = CheckRegion("accepter_region_name", v, {"network_peering"})) return e;
  // An unchanged block is not checked again, so it cannot hold up an update of other attributes.
  if (auto [v, ok] = d.GetOk("route_table_cidr_block"); ok && d.HasChange("route_table_cidr_block"))
    if (Error e = CheckCIDRSyntax("route_table_cidr_block", v.as_string())) return e;
  std::vector<std::string> changed;
  auto req = NetworkPeeringBinding().ExpandChanged(d, &changed);
  if (req.err)
    return Prefixed("error updating " + std::string(kWhat) + " (" + peer_id + ")", req.err);
  // A change to an empty text is not sent on its own.
  bool any = false;
  // If `vpc_id` was changed to "" and nothing else changed, `any` stays false and no request goes
  // out. If `aws_account_id` also changed to a non-empty text, the request is sent. A changed
  // value that is not a text counts by its kind alone, and the order of the conditions keeps
  // `as_string` from being called on it.
  for (const std::string& name : changed) {
    const plugin::Value v = d.Written(name);
    any = any || v.kind() != plugin::Value::Kind::String || !v.as_string().empty();
  }
  if (any) {
    auto updated = c.peers->Update(ctx, project, peer_id, req.value);
    if (updated.err)
      return Prefixed("error updating " + std::string(kWhat) + " (" + peer_id + ")", updated.err);
  }
  // The wait runs even when no request was sent, so an update without effective changes still
  // fails if the connection does not settle within the "update" timeout.
  if (Error e = WaitForSettled(ctx, c, clock, PeeringWait::kUpdate, project, peer_id,
                               d.Get("container_id").as_string(), d.Timeout("update")))
    return e;
  return ReadNetworkPeering(ctx, d, c);
}

Error DeleteNetworkPeering(const Context* ctx, ResourceData& d, Client& c, plugin::Clock& clock) {
  StateIDValues ids = DecodeStateID(d.Id());
  const std::string project = ids["project_id"], peer_id = ids["peer_id"];
  if (Error e = CheckStateIds(ids, {"project_id", "peer_id"}))
    return Prefixed("error deleting " + std::string(kWhat) + " (" + peer_id + ")", e);
  auto deleted = c.peers->Delete(ctx, project, peer_id);
  // A connection that is already absent counts as deleted, so repeating a delete succeeds at once,
  // without a wait. The test must come before the general error test to have this effect.
  if (IsNotFound(deleted.resp, deleted.err)) return {};
  if (deleted.err)
    return Prefixed("error deleting " + std::string(kWhat) + " (" + peer_id + ")", deleted.err);
  base::Log("INFO", "Waiting for Korvane Network Peering Connection to be destroyed");
  // The container id is not part of the state id, so it is taken from the resource data. Import
  // sets it there for this reason among others.
  auto refresh = ResourceNetworkPeeringRefreshFunc(ctx, peer_id, project,
                                                   d.Get("container_id").as_string(), c);
  // The settings for `kDelete` are used directly here, since `WaitForSettled` would word a failure
  // as one of create.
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
  // A text that does not split into the three parts ends the import here, before the parts are
  // used.
  if (!parts)
    return Error(
        "import format error: to import a peer, use the format "
        "{project_id}-{peer_id}-{provider_name}");
  const std::string project = (*parts)["project_id"], peer_id = (*parts)["peer_id"];
  if (Error e = CheckImportParts("a peer", "{project_id}-{peer_id}-{provider_name}",
                                 {{"project_id", project, true},
                                  {"peer_id", peer_id, true},
                                  {"provider_name", (*parts)["provider_name"], false}}))
    return e;
  auto got = c.peers->Get(ctx, project, peer_id);
  if (got.err)
    return Prefixed("couldn't import peer " + peer_id + " in project " + project + ", error",
                    got.err);
  // The record decides the provider: an import text that ends in AWS for a connection with a
  // network name and no vnet name gives GCP, both in the attribute and in the state id.
  const std::string provider = PeerProviderName(got.value);
  // The project is missing from the record and has to come from the import text. The container id
  // is read from `d` by the waits of update and delete, so it is stored along with the project.
  if (Error e = SetFields(*d, "Network Peering Connection (" + peer_id + ")",
                          {{"project_id", project},
                           {"container_id", got.value.container_id},
                           {"provider_name", provider}}))
    return e;
  // From here on the encoded state id replaces the import text, so that the other operations can
  // decode it.
  d->SetId(PeerStateID(project, got.value.id, provider));
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourceNetworkPeering() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = NetworkPeeringBinding().ResourceSchema();
  // The pointer refers to the schema held by the resource itself, which lives as long as the
  // validator stored next to it. The schema must be assigned before this line.
  r->validate = ValidatePeeringConfig(&r->schema);
  r->validate_unknown = true;
  r->create = Operation(CreateNetworkPeering);
  r->read = Operation(ReadNetworkPeering);
  r->update = Operation(UpdateNetworkPeering);
  r->del = Operation(DeleteNetworkPeering);
  r->importer = Operation(ImportNetworkPeering);
  // All three operations that wait have an entry, and the keys must match the names they pass to
  // `d.Timeout`. Update gets 20 minutes, a third of the hour that create and delete are given.
  r->timeouts = {{"create", std::chrono::hours(1)},
                 {"update", std::chrono::minutes(20)},
                 {"delete", std::chrono::hours(1)}};
  return r;
}

}  // namespace korvaneombrix
