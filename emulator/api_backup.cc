// Cloud-provider snapshots of a cluster and the jobs that restore them.
#include "emulator/api.h"

namespace ko::emulator {
namespace {

Reply SnapshotNotFound(const std::string& id) {
  return NotFound("SNAPSHOT_NOT_FOUND", "No snapshot with ID " + id + " exists.");
}

Reply JobNotFound(const std::string& id) {
  return NotFound("RESTORE_JOB_NOT_FOUND", "No restore job with ID " + id + " exists.");
}

// One kind of backup object: where a cluster keeps it, its path segment and its 404 answer.
struct Kind {
  // Pointer to member, so that one set of functions can reach either list of whichever cluster the
  // request names.
  std::vector<Entity> Cluster::*list;
  const char* segment;
  Reply (*not_found)(const std::string& id);
};

// These two objects are also template arguments of ListOf and GetOf, which turns each kind's list
// and get into plain functions that fit the Handler signature.
const Kind kSnapshots{&Cluster::snapshots, "snapshots", SnapshotNotFound};
const Kind kRestoreJobs{&Cluster::restore_jobs, "restoreJobs", JobNotFound};

json View(const ApiRequest& req, const Project& p, const Cluster& c, const Kind& k,
          const Entity& e) {
  // Works on a copy: the links depend on the base URL of the request and must not end up in the
  // stored document.
  json doc = e.doc;
  doc["links"] = SelfLinks(req, "groups/" + EscapeSegment(Str(p.doc, "id")) + "/clusters/" +
                                    EscapeSegment(Str(c.e.doc, "name")) + "/backup/" + k.segment +
                                    "/" + EscapeSegment(Str(e.doc, "id")));
  return doc;
}

// Stores a new object in the cluster and answers with its view.
Reply Added(const ApiRequest& req, const Project& p, Cluster& c, const Kind& k, Entity e) {
  (c.*k.list).push_back(std::move(e));
  // Reads the object back from the list because e has been moved from. The push may reallocate, so
  // earlier pointers into this list must not be used after it.
  return JsonReply(201, View(req, p, c, k, (c.*k.list).back()));
}

// Project, cluster and object that a request's captures name.
struct Target {
  Project* p = nullptr;
  Cluster* cl = nullptr;
  Entity* e = nullptr;
};

// Finds the object of captures[2] in the cluster of the captures, or sets *err.
bool FindItem(Store& s, const Captures& c, const Kind& k, Target* t, Reply* err) {
  // A missing project or cluster has filled *err by now. The pattern needs three "*", as
  // captures[2] is the object's ID.
  t->cl = LocateCluster(s, c, &t->p, err);
  if (!t->cl) return false;
  t->e = FindById(t->cl->*k.list, c[2]);
  if (!t->e) *err = k.not_found(c[2]);
  return t->e != nullptr;
}

// Lists the cluster's objects of one kind.
template <const Kind& K>
Reply ListOf(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = LocateCluster(s, c, &p, &err);
  if (!cl) return err;
  json items = json::array();
  for (const auto& e : cl->*K.list) items.push_back(View(req, *p, *cl, K, e));
  return ListReply(req, items);
}

// Shows one object of a kind.
template <const Kind& K>
Reply GetOf(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Target t;
  if (!FindItem(s, c, K, &t, &err)) return err;
  return JsonReply(200, View(req, *t.p, *t.cl, K, *t.e));
}

Reply CreateSnapshot(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = LocateCluster(s, c, &p, &err);
  if (!cl) return err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
  // Retention when the body does not name one.
  long long days = 1;
  if (body->contains("retentionInDays")) {
    const json& v = (*body)["retentionInDays"];
    // Bounded so that the expiry time stays representable.
    if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 36500) {
      return ErrorReply(400, "INVALID_ATTRIBUTE",
                        "retentionInDays must be a positive number of at most 36500.");
    }
    days = v.get<long long>();
  }
  Entity e;
  // The version and type are copied from the cluster now, so later changes to the cluster do not
  // reach this snapshot. The expiry offset is in seconds: 7 days give 604800. The product is a
  // long long because days is, and the largest, 3153600000, would not fit a 32-bit int.
  e.doc = {{"id", s.NewId()},
           {"createdAt", Timestamp()},
           {"expiresAt", Timestamp(days * 24 * 3600)},
           {"korvanedVersion", Str(cl->e.doc, "korvaneVersion")},
           {"retentionInDays", days},
           {"snapshotType", "onDemand"},
           {"status", "queued"},
           {"type", Str(cl->e.doc, "clusterType") == "SHARDED" ? "shardedCluster" : "replicaSet"}};
  if (!Str(*body, "description").empty()) e.doc["description"] = Str(*body, "description");
  // The snapshot starts as "queued", moves on at half the configured delay and completes at the
  // full delay. Its size is supplied with the last step, and CreateJob refuses the snapshot until
  // its status is "completed".
  e.Schedule(s.delays.snapshot / 2, {{"status", "inProgress"}});
  e.Schedule(s.delays.snapshot, {{"status", "completed"}, {"storageSizeBytes", 1073741824}});
  return Added(req, *p, *cl, kSnapshots, std::move(e));
}

Reply DeleteSnapshot(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Target t;
  if (!FindItem(s, c, kSnapshots, &t, &err)) return err;
  // t.e points into this same vector, as FindItem looked it up through kSnapshots. Restore jobs
  // made from the snapshot stay in their own list.
  EraseAt(t.cl->snapshots, t.e);
  return EmptyReply(204);
}

// Builds a restore job in a local Entity and stores it through Added at the very end, so a request
// refused on the way adds no job to the cluster.
Reply CreateJob(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = LocateCluster(s, c, &p, &err);
  if (!cl) return err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
  std::string snapshot_id = Str(*body, "snapshotId");
  // Searches the snapshots of the cluster in the path, so a snapshot of another cluster counts as
  // not found.
  Entity* snap = FindById(cl->snapshots, snapshot_id);
  if (!snap) return SnapshotNotFound(snapshot_id);
  if (Str(snap->doc, "status") != "completed") {
    return ErrorReply(409, "SNAPSHOT_NOT_COMPLETE",
                      "Snapshot " + snapshot_id + " has not completed yet.");
  }
  std::string delivery = Str(*body, "deliveryType");
  Entity e;
  // "timestamp" is the moment the snapshot was created, while "createdAt" is that of the job.
  e.doc = {{"id", s.NewId()},
           {"snapshotId", snapshot_id},
           {"deliveryType", delivery},
           {"cancelled", false},
           {"expired", false},
           {"createdAt", Timestamp()},
           {"timestamp", Str(snap->doc, "createdAt")}};
  // The finishing time is worked out now but appears in the document when the scheduled step
  // applies. Whole division drops the part below a second: a count of 1500 gives 1.
  std::string finished = Timestamp(s.delays.restore.count() / 1000);
  if (delivery == "automated") {
    std::string target_group = Str(*body, "targetGroupId");
    std::string target_cluster = Str(*body, "targetClusterName");
    if (target_group.empty() || target_cluster.empty()) {
      return ErrorReply(400, "MISSING_ATTRIBUTE",
                        "Automated restores need targetGroupId and targetClusterName.");
    }
    // The target may lie in another project than the snapshot, so it is looked up by its own IDs.
    // Both lookups serve as existence checks; the job keeps the names, not the pointers.
    Project* tp = ProjectOr404(s, target_group, &err);
    if (!tp) return err;
    if (!ClusterOr404(s, *tp, target_cluster, &err)) return err;
    e.doc["targetGroupId"] = target_group;
    e.doc["targetClusterName"] = target_cluster;
    e.Schedule(s.delays.restore, {{"finishedAt", finished}});
  } else if (delivery == "download") {
    // Tests for presence, not content, so even an empty target is refused here.
    if (body->contains("targetGroupId") || body->contains("targetClusterName")) {
      return ErrorReply(400, "INVALID_ATTRIBUTE", "Download restores take no target.");
    }
    std::string job_id = Str(e.doc, "id");
    // Present from the start as an empty array; the scheduled step replaces it with the download
    // address.
    e.doc["deliveryUrl"] = json::array();
    // Four hours, or 14400 seconds, counted from the request and not from the end of the restore.
    e.doc["expiresAt"] = Timestamp(4 * 3600);
    e.Schedule(
        s.delays.restore,
        {{"finishedAt", finished},
         {"deliveryUrl", json::array({"https://restore-" + job_id + ".korvaneombrix.test:27017/" +
                                      snapshot_id + ".tar.gz"})}});
  } else {
    return ErrorReply(400, "INVALID_ATTRIBUTE", "deliveryType must be automated or download.");
  }
  return Added(req, *p, *cl, kRestoreJobs, std::move(e));
}

// Cancels a download job; the job stays listed with "cancelled": true.
Reply DeleteJob(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Target t;
  if (!FindItem(s, c, kRestoreJobs, &t, &err)) return err;
  // Tested before anything is changed, so a refused job keeps its pending steps.
  if (Str(t.e->doc, "deliveryType") == "automated") {
    return ErrorReply(400, "CANNOT_CANCEL_AUTOMATED_RESTORE",
                      "Automated restore cannot be cancelled.");
  }
  // Drops the pending steps first; otherwise a cancelled job could still gain a finishing time and
  // a download address.
  t.e->steps.clear();
  t.e->doc["cancelled"] = true;
  return EmptyReply(204);
}

}  // namespace

// The order of the "*" is a contract with the handlers: captures[0] is the project, captures[1]
// the cluster and captures[2] the object's ID. List and create patterns have six segments and the
// single-object ones seven, so Dispatch cannot confuse them.
void AddBackupRoutes(Router& r) {
  r.Add("GET", "groups/*/clusters/*/backup/snapshots", ListOf<kSnapshots>);
  r.Add("POST", "groups/*/clusters/*/backup/snapshots", CreateSnapshot);
  r.Add("GET", "groups/*/clusters/*/backup/snapshots/*", GetOf<kSnapshots>);
  r.Add("DELETE", "groups/*/clusters/*/backup/snapshots/*", DeleteSnapshot);
  r.Add("GET", "groups/*/clusters/*/backup/restoreJobs", ListOf<kRestoreJobs>);
  r.Add("POST", "groups/*/clusters/*/backup/restoreJobs", CreateJob);
  r.Add("GET", "groups/*/clusters/*/backup/restoreJobs/*", GetOf<kRestoreJobs>);
  r.Add("DELETE", "groups/*/clusters/*/backup/restoreJobs/*", DeleteJob);
}

}  // namespace ko::emulator
