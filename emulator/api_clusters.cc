// Clusters and their process arguments, with CREATING / UPDATING / DELETING lifecycles.
#include <algorithm>
#include <cctype>

#include "emulator/api.h"

namespace ko::emulator {
namespace {

// Members only the service sets; ignored in requests.
const char* const kReadOnly[] = {"id",
                                 "groupId",
                                 "stateName",
                                 "korvaneVersion",
                                 "korvaneURI",
                                 "korvaneURIUpdated",
                                 "korvaneURIWithOptions",
                                 "srvAddress",
                                 "links"};

// UpdateProcessArgs accepts exactly these keys, and DefaultProcessArgs starts a cluster with the
// same seven. A new argument needs an entry in both places, plus a type rule in UpdateProcessArgs
// unless it takes an integer or null.
const char* const kProcessArgKeys[] = {"failIndexKeyTooLong",
                                       "javascriptEnabled",
                                       "minimumEnabledTlsProtocol",
                                       "noTableScan",
                                       "oplogSizeMB",
                                       "sampleSizeBIConnector",
                                       "sampleRefreshIntervalBIConnector"};

std::string ClusterPath(const Project& p, const std::string& name) {
  return "groups/" + EscapeSegment(Str(p.doc, "id")) + "/clusters/" + EscapeSegment(name);
}

// Works on a copy, so the links built for this request's caller do not end up in the stored
// document. The parameter list is the one ListInProject is given for the cluster list route.
json ClusterView(const ApiRequest& req, const Project& p, const Cluster& c) {
  json doc = c.e.doc;
  doc["links"] = SelfLinks(req, ClusterPath(p, Str(c.e.doc, "name")));
  return doc;
}

// Runs before a request body is merged, so that a client sending back a document it has read can
// include these members without changing them. Erasing an absent key does nothing.
void StripReadOnly(json* body) {
  for (const char* k : kReadOnly) body->erase(k);
}

// Gives every zone an identifier.
void AssignSpecIds(Store& s, json* doc) {
  // Identifiers already present are kept, so zones sent back with theirs stay the same.
  // merge_patch replaces arrays whole, which is why Update calls this again: zones sent without an
  // id get a new one.
  auto it = doc->find("replicationSpecs");
  if (it == doc->end() || !it->is_array()) return;
  for (auto& spec : *it) {
    if (spec.is_object() && Str(spec, "id").empty()) spec["id"] = s.NewId();
  }
}

// Major version "4.0" becomes "4.0.12".
std::string FullVersion(const std::string& major) { return major + ".12"; }

// Connection addresses made up from the name and a random host part.
void FillAddresses(Store& s, json* doc) {
  std::string name = Str(*doc, "name");
  std::string host;
  for (char c : name) {
    // Letters are lowered and other characters become hyphens, so "My_App" gives "my-app". The
    // casts to unsigned char matter because isalnum and tolower are undefined for negative values.
    host.push_back(std::isalnum(static_cast<unsigned char>(c))
                       ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                       : '-');
  }
  // substr throws if the start lies past the end, so this relies on ids of at least 18 characters.
  std::string domain = s.NewId().substr(18) + ".korvaneombrix.test";
  std::string nodes;
  // Lists three hosts with commas between them, from "my-app-shard-00-00" to "my-app-shard-00-02",
  // all on the same domain and port.
  for (int i = 0; i < 3; ++i) {
    if (i) nodes += ",";
    nodes += host + "-shard-00-0" + std::to_string(i) + "." + domain + ":27017";
  }
  (*doc)["korvaneURI"] = "korvane://" + nodes;
  (*doc)["korvaneURIWithOptions"] =
      "korvane://" + nodes + "/?ssl=true&authSource=admin&replicaSet=" + host + "-shard-0";
  (*doc)["korvaneURIUpdated"] = Timestamp();
  (*doc)["srvAddress"] = "korvane+srv://" + host + "." + domain;
}

// The three arguments that start as null are the ones UpdateProcessArgs lets a client set back to
// null.
json DefaultProcessArgs() {
  return {{"failIndexKeyTooLong", true},
          {"javascriptEnabled", true},
          {"minimumEnabledTlsProtocol", "TLS1_2"},
          {"noTableScan", false},
          {"oplogSizeMB", nullptr},
          {"sampleRefreshIntervalBIConnector", nullptr},
          {"sampleSizeBIConnector", nullptr}};
}

// Refusals all come before the document is built, so a rejected request adds no cluster. After
// that the order is defaults, request, gaps filled, then the service's own members.
Reply Create(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
  std::string name = Str(*body, "name");
  if (name.empty()) {
    return ErrorReply(400, "MISSING_ATTRIBUTE", "The required attribute name was not specified.");
  }
  // Later requests address a cluster by its name, so a name may occur once per project.
  if (s.FindCluster(*p, name)) {
    return ErrorReply(409, "DUPLICATE_CLUSTER_NAME",
                      "A cluster named " + name + " already exists in group " + c[0] + ".");
  }
  StripReadOnly(&*body);
  json doc = {{"autoScaling", {{"diskGBEnabled", false}}},
              {"backupEnabled", false},
              {"biConnector", {{"enabled", false}, {"readPreference", "secondary"}}},
              {"clusterType", "REPLICASET"},
              {"diskSizeGB", 10},
              {"encryptionAtRestProvider", "NONE"},
              {"korvaneMajorVersion", "4.0"},
              {"numShards", 1},
              {"providerBackupEnabled", false},
              {"replicationFactor", 3}};
  // Lays the request over the defaults. Nested objects merge by member, arrays are replaced and
  // null removes a member: {"biConnector": {"enabled": true}} keeps readPreference "secondary",
  // while "backupEnabled": null drops that default.
  doc.merge_patch(*body);
  if (!doc.contains("providerSettings") || !doc["providerSettings"].is_object()) {
    doc["providerSettings"] = {
        {"instanceSizeName", "M10"}, {"providerName", "AWS"}, {"regionName", "US_EAST_1"}};
  }
  // An AWS disk left without a figure gets the volume's baseline rate.
  json& settings = doc["providerSettings"];
  // Runs after the provider default, so a request without providerSettings also gets 3000. A null
  // sent for diskIOPS was removed by the merge and counts as absent.
  if (Str(settings, "providerName") == "AWS" && !settings.contains("diskIOPS"))
    settings["diskIOPS"] = 3000;
  if (!doc.contains("replicationSpecs") || !doc["replicationSpecs"].is_array() ||
      doc["replicationSpecs"].empty()) {
    // regionsConfig is keyed by region name, so an empty name is replaced before it is used as a
    // key.
    std::string region = Str(doc["providerSettings"], "regionName");
    doc["replicationSpecs"] = json::array({{{"numShards", 1},
                                            {"regionsConfig",
                                             {{region.empty() ? "US_EAST_1" : region,
                                               {{"analyticsNodes", 0},
                                                {"electableNodes", 3},
                                                {"priority", 7},
                                                {"readOnlyNodes", 0}}}}},
                                            {"zoneName", "Zone 1"}}});
  }
  // Has to follow the default zone above, which also needs an id.
  AssignSpecIds(s, &doc);
  // A null in the request removes the default major version. Without this line FullVersion would
  // return just ".12".
  if (Str(doc, "korvaneMajorVersion").empty()) doc["korvaneMajorVersion"] = "4.0";
  // Set after the merge so that the request cannot override them. paused is not in kReadOnly, so a
  // value sent on creation is overwritten here, whereas Update lets it through.
  doc["id"] = s.NewId();
  doc["groupId"] = c[0];
  doc["korvaneVersion"] = FullVersion(Str(doc, "korvaneMajorVersion"));
  doc["paused"] = false;
  doc["stateName"] = "CREATING";
  FillAddresses(s, &doc);
  Cluster cl;
  cl.e.doc = doc;
  cl.e.Schedule(s.delays.cluster_create, {{"stateName", "IDLE"}});
  // Kept beside the document rather than in it, so ClusterView does not show the arguments; they
  // have their own route.
  cl.process_args = DefaultProcessArgs();
  p->clusters.push_back(cl);
  return JsonReply(201, ClusterView(req, *p, p->clusters.back()));
}

Reply Get(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = LocateCluster(s, c, &p, &err);
  return cl ? JsonReply(200, ClusterView(req, *p, *cl)) : err;
}

Reply Update(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = LocateCluster(s, c, &p, &err);
  if (!cl) return err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
  // Checked before any change, because the code below clears the queued steps and would thereby
  // cancel the pending deletion.
  if (Str(cl->e.doc, "stateName") == "DELETING") {
    return ErrorReply(409, "CLUSTER_ALREADY_REQUESTED_DELETION",
                      "Cluster " + c[1] + " is being deleted.");
  }
  // Sending the current name is accepted, so a client may return the full document.
  if (body->contains("name") && Str(*body, "name") != c[1]) {
    return ErrorReply(400, "CANNOT_CHANGE_CLUSTER_NAME", "The cluster name cannot be changed.");
  }
  StripReadOnly(&*body);
  // Read before the merge overwrites it, so that the full version is recomputed only when the
  // major version changes. If a null removes the major version, korvaneVersion stays as it was.
  std::string old_major = Str(cl->e.doc, "korvaneMajorVersion");
  cl->e.doc.merge_patch(*body);
  AssignSpecIds(s, &cl->e.doc);
  std::string major = Str(cl->e.doc, "korvaneMajorVersion");
  if (major != old_major && !major.empty()) cl->e.doc["korvaneVersion"] = FullVersion(major);
  // Drops steps left from creation or an earlier update. Otherwise an old one could report IDLE
  // before this update's own delay is over.
  cl->e.steps.clear();
  cl->e.doc["stateName"] = "UPDATING";
  cl->e.Schedule(s.delays.cluster_update, {{"stateName", "IDLE"}});
  return JsonReply(200, ClusterView(req, *p, *cl));
}

Reply Delete(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = LocateCluster(s, c, &p, &err);
  if (!cl) return err;
  // A repeated DELETE also answers 202 but leaves the queued step alone, so it does not restart
  // the delay. Clearing the steps on the first one stops a queued move to IDLE from replacing
  // DELETING.
  if (Str(cl->e.doc, "stateName") != "DELETING") {
    cl->e.steps.clear();
    cl->e.doc["stateName"] = "DELETING";
    cl->e.Schedule(s.delays.cluster_delete, json::object(), true);
  }
  return EmptyReply(202);
}

Reply GetProcessArgs(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = LocateCluster(s, c, &p, &err);
  return cl ? JsonReply(200, cl->process_args) : err;
}

Reply UpdateProcessArgs(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = LocateCluster(s, c, &p, &err);
  if (!cl) return err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
  // Checks every argument before the second loop stores any, so one bad entry leaves all of them
  // unchanged.
  for (auto& [k, v] : body->items()) {
    bool known = std::any_of(std::begin(kProcessArgKeys), std::end(kProcessArgKeys),
                             [&](const char* key) { return k == key; });
    // One argument takes text, three take booleans and the rest take an integer or null. For
    // oplogSizeMB, 2048 and null pass but 2.5 is refused. Unknown keys reach the last branch too,
    // and the known test rejects them.
    bool type_ok = k == "minimumEnabledTlsProtocol" ? v.is_string()
                   : (k == "failIndexKeyTooLong" || k == "javascriptEnabled" || k == "noTableScan")
                       ? v.is_boolean()
                       : (v.is_number_integer() || v.is_null());
    if (!known || !type_ok) {
      return ErrorReply(400, "INVALID_ATTRIBUTE", "Invalid attribute " + k + " specified.");
    }
  }
  // Arguments not named keep their values. A null is stored as a value here, unlike in
  // merge_patch, where it would remove the key.
  for (auto& [k, v] : body->items()) cl->process_args[k] = v;
  return JsonReply(200, cl->process_args);
}

}  // namespace

// Handlers read the stars in order: c[0] is the project id and c[1] the cluster name.
void AddClusterRoutes(Router& r) {
  r.Add("GET", "groups/*/clusters", ListInProject<&Project::clusters, ClusterView>);
  r.Add("POST", "groups/*/clusters", Create);
  r.Add("GET", "groups/*/clusters/*", Get);
  r.Add("PATCH", "groups/*/clusters/*", Update);
  r.Add("DELETE", "groups/*/clusters/*", Delete);
  r.Add("GET", "groups/*/clusters/*/processArgs", GetProcessArgs);
  r.Add("PATCH", "groups/*/clusters/*/processArgs", UpdateProcessArgs);
}

}  // namespace ko::emulator
