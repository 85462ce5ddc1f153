// Network peering containers, peering connections and the private-IP-only mode.
#include "emulator/api.h"

namespace ko::emulator {
namespace {

// The match is exact and case-sensitive. Code further down relies on these three values and treats
// whatever is neither AWS nor GCP as Azure.
bool ValidProvider(const std::string& p) { return p == "AWS" || p == "GCP" || p == "AZURE"; }

Reply ContainerNotFound(const std::string& id) {
  return NotFound("CLOUD_PROVIDER_CONTAINER_NOT_FOUND", "No container with ID " + id + " exists.");
}

Reply PeerNotFound(const std::string& id) {
  return NotFound("PEER_NOT_FOUND", "No network peering connection with ID " + id + " exists.");
}

json ContainerView(const ApiRequest& req, const Project& p, const Entity& e) {
  json doc = e.doc;
  // Worked out on each read from the project's present state instead of being stored, so it cannot
  // go stale when other resources come or go.
  doc["provisioned"] = ContainerProvisioned(p, e);
  doc["links"] = SelfLinks(req, "groups/" + EscapeSegment(Str(p.doc, "id")) + "/containers/" +
                                    EscapeSegment(Str(e.doc, "id")));
  return doc;
}

json PeerView(const ApiRequest& req, const Project& p, const Entity& e) {
  json doc = e.doc;
  doc["links"] = SelfLinks(req, "groups/" + EscapeSegment(Str(p.doc, "id")) + "/peers/" +
                                    EscapeSegment(Str(e.doc, "id")));
  return doc;
}

// The region a container is placed by, in service notation (empty for GCP).
std::string ContainerRegion(const json& doc) {
  // AWS keeps its region in regionName and Azure in region. Both pass through RegionKey so that
  // CreateContainer compares them in one notation. It works on stored documents and on request
  // bodies alike, since both use the same member names.
  std::string provider = Str(doc, "providerName");
  if (provider == "AWS") return RegionKey(Str(doc, "regionName"));
  if (provider == "AZURE") return RegionKey(Str(doc, "region"));
  return "";
}

Reply CreateContainer(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
  std::string provider = Str(*body, "providerName");
  if (!ValidProvider(provider)) {
    return ErrorReply(400, "INVALID_PROVIDER", "providerName must be AWS, GCP or AZURE.");
  }
  std::string cidr = Str(*body, "ombrixCidrBlock");
  if (cidr.find('/') == std::string::npos) {
    return ErrorReply(400, "INVALID_ATTRIBUTE", "A valid ombrixCidrBlock is required.");
  }
  // GCP containers need no region, so only the other two providers are checked.
  if ((provider == "AWS" && Str(*body, "regionName").empty()) ||
      (provider == "AZURE" && Str(*body, "region").empty())) {
    return ErrorReply(400, "MISSING_ATTRIBUTE",
                      provider == "AWS" ? "AWS containers need a regionName."
                                        : "Azure containers need a region.");
  }
  // Allows one container per provider and region in a project. GCP containers all have the empty
  // region, so a second one in the same project always gets 409.
  for (const auto& other : p->containers) {
    if (Str(other.doc, "providerName") == provider &&
        ContainerRegion(other.doc) == ContainerRegion(*body)) {
      return ErrorReply(409, "CONTAINER_ALREADY_EXISTS",
                        "A container for this provider and region already exists.");
    }
  }
  Entity e;
  e.doc = {{"id", s.NewId()}, {"ombrixCidrBlock", cidr}, {"providerName", provider}};
  // Made-up cloud identifiers are cut from the tail of a fresh id. substr stops at the end of the
  // string, so a tag shorter than the length asked for is used whole.
  std::string tag = s.NewId().substr(8);
  if (provider == "AWS") {
    e.doc["regionName"] = Str(*body, "regionName");
    e.doc["vpcId"] = "vpc-" + tag.substr(0, 17);
  } else if (provider == "GCP") {
    e.doc["gcpProjectId"] = "p-" + tag.substr(0, 12);
    e.doc["networkName"] = "nt-" + tag.substr(0, 12);
  } else {
    // Only Azure can reach this branch, as ValidProvider has already refused other names.
    e.doc["region"] = Str(*body, "region");
    e.doc["azureSubscriptionId"] = s.NewId();
    e.doc["vnetName"] = "vnet-" + tag.substr(0, 12);
  }
  p->containers.push_back(e);
  return JsonReply(201, ContainerView(req, *p, p->containers.back()));
}

Reply GetContainer(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  Entity* e = FindById(p->containers, c[1]);
  return e ? JsonReply(200, ContainerView(req, *p, *e)) : ContainerNotFound(c[1]);
}

Reply UpdateContainer(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  Entity* e = FindById(p->containers, c[1]);
  if (!e) return ContainerNotFound(c[1]);
  auto body = ParseObject(req, &err);
  if (!body) return err;
  // Sending the current provider is allowed, so a client may return the document it read.
  if (body->contains("providerName") && Str(*body, "providerName") != Str(e->doc, "providerName")) {
    return ErrorReply(400, "CANNOT_CHANGE_PROVIDER", "The provider of a container is fixed.");
  }
  // Collects only the values that really differ. A container in use thus accepts a request
  // repeating its present block and region, and answers 409 only when something would change.
  json changed = json::object();
  for (const char* k : {"ombrixCidrBlock", "regionName", "region"}) {
    if (body->contains(k) && (*body)[k].is_string() && Str(e->doc, k) != Str(*body, k)) {
      changed[k] = (*body)[k];
    }
  }
  if (!changed.empty() && ContainerProvisioned(*p, *e)) {
    return ErrorReply(409, "CONTAINER_IN_USE", "Container " + c[1] + " is in use.");
  }
  // Applied after the in-use check, so a refused request leaves the container as it was.
  for (auto& [k, v] : changed.items()) e->doc[k] = v;
  return JsonReply(200, ContainerView(req, *p, *e));
}

Reply DeleteContainer(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  Entity* e = FindById(p->containers, c[1]);
  if (!e) return ContainerNotFound(c[1]);
  // Refused while in use, so clusters and peering connections do not lose the container they
  // depend on.
  if (ContainerProvisioned(*p, *e)) {
    return ErrorReply(409, "CONTAINER_IN_USE",
                      "Container " + c[1] + " is in use by a cluster or a peering connection.");
  }
  EraseAt(p->containers, e);
  return EmptyReply(204);
}

// Members a peer request must carry, per provider.
std::vector<const char*> RequiredPeerFields(const std::string& provider) {
  // The last list is for Azure. CreatePeer calls this once the provider is known to match the
  // container's, which is one of the three valid names.
  if (provider == "AWS")
    return {"accepterRegionName", "awsAccountId", "routeTableCidrBlock", "vpcId"};
  if (provider == "GCP") return {"gcpProjectId", "networkName"};
  return {"azureDirectoryId", "azureSubscriptionId", "resourceGroupName", "vnetName"};
}

// AWS connections report "statusName", GCP and Azure ones "status".
const char* StatusKey(const json& peer) {
  return Str(peer, "providerName") == "AWS" ? "statusName" : "status";
}

// The members copied from a peer request, for all providers together. Others in the body are
// ignored; since containerId and providerName are not listed, UpdatePeer cannot move a connection
// to another container or provider.
const char* const kPeerFields[] = {"accepterRegionName",
                                   "awsAccountId",
                                   "routeTableCidrBlock",
                                   "vpcId",
                                   "gcpProjectId",
                                   "networkName",
                                   "ombrixCidrBlock",
                                   "azureDirectoryId",
                                   "azureSubscriptionId",
                                   "resourceGroupName",
                                   "vnetName"};

Reply CreatePeer(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
  // A missing containerId is looked up like any other value and ends in the container's 404.
  std::string container_id = Str(*body, "containerId");
  Entity* container = FindById(p->containers, container_id);
  if (!container) return ContainerNotFound(container_id);
  std::string provider = Str(*body, "providerName");
  // The provider may be left out and is then taken from the container. One that is given must
  // agree with it, because it decides the required members and the name of the status member.
  if (provider.empty()) provider = Str(container->doc, "providerName");
  if (provider != Str(container->doc, "providerName")) {
    return ErrorReply(
        400, "PROVIDER_MISMATCH",
        "providerName does not match the provider of container " + container_id + ".");
  }
  // Stops at the first missing member, so the answer names one at a time, in the order of the
  // list.
  for (const char* k : RequiredPeerFields(provider)) {
    if (Str(*body, k).empty()) {
      return ErrorReply(400, "MISSING_ATTRIBUTE",
                        std::string("The required attribute ") + k + " was not specified.");
    }
  }
  Entity e;
  e.doc = {{"id", s.NewId()}, {"containerId", container_id}, {"providerName", provider}};
  // Copies what was sent with a value, including members that are not required, such as
  // ombrixCidrBlock.
  for (const char* k : kPeerFields) {
    if (!Str(*body, k).empty()) e.doc[k] = Str(*body, k);
  }
  // Called after e.doc has its providerName, on which the choice of key depends.
  const char* key = StatusKey(e.doc);
  if (provider == "AWS") {
    e.doc[key] = "PENDING_ACCEPTANCE";
    // An AWS connection gets its connectionId in the same step that makes it AVAILABLE, so it is
    // absent while acceptance is pending. The id is drawn now, when the step is queued. The other
    // providers change only their status.
    e.Schedule(s.delays.peer, {{key, "AVAILABLE"}, {"connectionId", "pcx-" + s.NewId().substr(7)}});
  } else {
    e.doc[key] = "WAITING_FOR_USER";
    e.Schedule(s.delays.peer, {{key, "AVAILABLE"}});
  }
  p->peers.push_back(e);
  return JsonReply(201, PeerView(req, *p, p->peers.back()));
}

Reply GetPeer(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  Entity* e = FindById(p->peers, c[1]);
  return e ? JsonReply(200, PeerView(req, *p, *e)) : PeerNotFound(c[1]);
}

Reply UpdatePeer(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  Entity* e = FindById(p->peers, c[1]);
  if (!e) return PeerNotFound(c[1]);
  auto body = ParseObject(req, &err);
  if (!body) return err;
  const char* key = StatusKey(e->doc);
  // Checked before any change, because clearing the steps below would cancel the pending deletion.
  if (Str(e->doc, key) == "TERMINATING") {
    return ErrorReply(409, "PEER_BEING_DELETED",
                      "Peering connection " + c[1] + " is being deleted.");
  }
  // Members left out of the request keep their stored values.
  for (const char* k : kPeerFields) {
    if (body->contains(k) && (*body)[k].is_string()) e->doc[k] = (*body)[k];
  }
  // Removes a step still waiting from before, which could otherwise report AVAILABLE ahead of this
  // update's own delay.
  e->steps.clear();
  // The connection goes through a waiting state again: AWS returns to the one it had on creation,
  // while GCP and Azure use ADDING_PEER instead of WAITING_FOR_USER.
  e->doc[key] = Str(e->doc, "providerName") == "AWS" ? "PENDING_ACCEPTANCE" : "ADDING_PEER";
  e->Schedule(s.delays.peer, {{key, "AVAILABLE"}});
  return JsonReply(200, PeerView(req, *p, *e));
}

Reply DeletePeer(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  Entity* e = FindById(p->peers, c[1]);
  if (!e) return PeerNotFound(c[1]);
  const char* key = StatusKey(e->doc);
  // A second DELETE answers 202 as well without queuing another step, so the first delay runs on.
  // Clearing the steps keeps a queued AVAILABLE from replacing TERMINATING.
  if (Str(e->doc, key) != "TERMINATING") {
    e->steps.clear();
    e->doc[key] = "TERMINATING";
    e->Schedule(s.delays.peer, json::object(), true);
  }
  return EmptyReply(202);
}

Reply GetPrivateIpMode(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  return p ? JsonReply(200, p->private_ip_mode) : err;
}

Reply UpdatePrivateIpMode(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
  // The type is tested as well as the presence, so the text "true" is refused just like a missing
  // member.
  if (!body->contains("enabled") || !(*body)["enabled"].is_boolean()) {
    return ErrorReply(400, "MISSING_ATTRIBUTE", "The attribute enabled must be true or false.");
  }
  // Builds a new object from enabled alone, so other members of the body are not stored.
  p->private_ip_mode = {{"enabled", (*body)["enabled"]}};
  return JsonReply(200, p->private_ip_mode);
}

}  // namespace

// The two list routes share ListInProject, which takes the project member to list and the function
// that shows one entry. ContainerView and PeerView therefore have to keep the same parameters.
void AddNetworkRoutes(Router& r) {
  r.Add("GET", "groups/*/containers", ListInProject<&Project::containers, ContainerView>);
  r.Add("POST", "groups/*/containers", CreateContainer);
  r.Add("GET", "groups/*/containers/*", GetContainer);
  r.Add("PATCH", "groups/*/containers/*", UpdateContainer);
  r.Add("DELETE", "groups/*/containers/*", DeleteContainer);
  r.Add("GET", "groups/*/peers", ListInProject<&Project::peers, PeerView>);
  r.Add("POST", "groups/*/peers", CreatePeer);
  r.Add("GET", "groups/*/peers/*", GetPeer);
  r.Add("PATCH", "groups/*/peers/*", UpdatePeer);
  r.Add("DELETE", "groups/*/peers/*", DeletePeer);
  r.Add("GET", "groups/*/privateIpMode", GetPrivateIpMode);
  r.Add("PATCH", "groups/*/privateIpMode", UpdatePrivateIpMode);
}

}  // namespace ko::emulator
