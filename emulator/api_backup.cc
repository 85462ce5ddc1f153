// Cloud-provider snapshots of a cluster and the jobs that restore them.
#include "emulator/api.h"

namespace ko::emulator {
namespace {

Entity* FindById(std::vector<Entity>& list, const std::string& id) {
  for (auto& e : list) {
    if (Str(e.doc, "id") == id) return &e;
  }
  return nullptr;
}

std::string BackupPath(const Project& p, const Cluster& c, const std::string& kind) {
  return "groups/" + EscapeSegment(Str(p.doc, "id")) + "/clusters/" +
         EscapeSegment(Str(c.e.doc, "name")) + "/backup/" + kind;
}

json View(const ApiRequest& req, const Project& p, const Cluster& c, const std::string& kind,
          const Entity& e) {
  json doc = e.doc;
  doc["links"] = SelfLinks(req, BackupPath(p, c, kind) + "/" + EscapeSegment(Str(e.doc, "id")));
  return doc;
}

// Finds project and cluster of the captures, or an error answer.
Cluster* Locate(Store& s, const Captures& c, Project** p, Reply* err) {
  *p = ProjectOr404(s, c[0], err);
  return *p ? ClusterOr404(s, **p, c[1], err) : nullptr;
}

Reply SnapshotNotFound(const std::string& id) {
  return NotFound("SNAPSHOT_NOT_FOUND", "No snapshot with ID " + id + " exists.");
}

Reply JobNotFound(const std::string& id) {
  return NotFound("RESTORE_JOB_NOT_FOUND", "No restore job with ID " + id + " exists.");
}

Reply ListSnapshots(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = Locate(s, c, &p, &err);
  if (!cl) return err;
  json items = json::array();
  for (const auto& e : cl->snapshots) items.push_back(View(req, *p, *cl, "snapshots", e));
  return ListReply(req, items);
}

Reply CreateSnapshot(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = Locate(s, c, &p, &err);
  if (!cl) return err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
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
  e.doc = {{"id", s.NewId()},
           {"createdAt", Timestamp()},
           {"expiresAt", Timestamp(days * 24 * 3600)},
           {"korvanedVersion", Str(cl->e.doc, "korvaneVersion")},
           {"retentionInDays", days},
           {"snapshotType", "onDemand"},
           {"status", "queued"},
           {"type", Str(cl->e.doc, "clusterType") == "SHARDED" ? "shardedCluster" : "replicaSet"}};
  if (!Str(*body, "description").empty()) e.doc["description"] = Str(*body, "description");
  e.Schedule(s.delays.snapshot / 2, {{"status", "inProgress"}});
  e.Schedule(s.delays.snapshot, {{"status", "completed"}, {"storageSizeBytes", 1073741824}});
  cl->snapshots.push_back(e);
  return JsonReply(201, View(req, *p, *cl, "snapshots", cl->snapshots.back()));
}

Reply GetSnapshot(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = Locate(s, c, &p, &err);
  if (!cl) return err;
  Entity* e = FindById(cl->snapshots, c[2]);
  return e ? JsonReply(200, View(req, *p, *cl, "snapshots", *e)) : SnapshotNotFound(c[2]);
}

Reply DeleteSnapshot(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = Locate(s, c, &p, &err);
  if (!cl) return err;
  Entity* e = FindById(cl->snapshots, c[2]);
  if (!e) return SnapshotNotFound(c[2]);
  cl->snapshots.erase(cl->snapshots.begin() + (e - cl->snapshots.data()));
  return EmptyReply(204);
}

Reply ListJobs(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = Locate(s, c, &p, &err);
  if (!cl) return err;
  json items = json::array();
  for (const auto& e : cl->restore_jobs) items.push_back(View(req, *p, *cl, "restoreJobs", e));
  return ListReply(req, items);
}

Reply CreateJob(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = Locate(s, c, &p, &err);
  if (!cl) return err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
  std::string snapshot_id = Str(*body, "snapshotId");
  Entity* snap = FindById(cl->snapshots, snapshot_id);
  if (!snap) return SnapshotNotFound(snapshot_id);
  if (Str(snap->doc, "status") != "completed") {
    return ErrorReply(409, "SNAPSHOT_NOT_COMPLETE",
                      "Snapshot " + snapshot_id + " has not completed yet.");
  }
  std::string delivery = Str(*body, "deliveryType");
  Entity e;
  e.doc = {{"id", s.NewId()},
           {"snapshotId", snapshot_id},
           {"deliveryType", delivery},
           {"cancelled", false},
           {"expired", false},
           {"createdAt", Timestamp()},
           {"timestamp", Str(snap->doc, "createdAt")}};
  std::string finished = Timestamp(s.delays.restore.count() / 1000);
  if (delivery == "automated") {
    std::string target_group = Str(*body, "targetGroupId");
    std::string target_cluster = Str(*body, "targetClusterName");
    if (target_group.empty() || target_cluster.empty()) {
      return ErrorReply(400, "MISSING_ATTRIBUTE",
                        "Automated restores need targetGroupId and targetClusterName.");
    }
    Project* tp = ProjectOr404(s, target_group, &err);
    if (!tp) return err;
    if (!ClusterOr404(s, *tp, target_cluster, &err)) return err;
    e.doc["targetGroupId"] = target_group;
    e.doc["targetClusterName"] = target_cluster;
    e.Schedule(s.delays.restore, {{"finishedAt", finished}});
  } else if (delivery == "download") {
    if (body->contains("targetGroupId") || body->contains("targetClusterName")) {
      return ErrorReply(400, "INVALID_ATTRIBUTE", "Download restores take no target.");
    }
    std::string job_id = Str(e.doc, "id");
    e.doc["deliveryUrl"] = json::array();
    e.doc["expiresAt"] = Timestamp(4 * 3600);
    e.Schedule(
        s.delays.restore,
        {{"finishedAt", finished},
         {"deliveryUrl", json::array({"https://restore-" + job_id + ".korvaneombrix.test:27017/" +
                                      snapshot_id + ".tar.gz"})}});
  } else {
    return ErrorReply(400, "INVALID_ATTRIBUTE", "deliveryType must be automated or download.");
  }
  cl->restore_jobs.push_back(e);
  return JsonReply(201, View(req, *p, *cl, "restoreJobs", cl->restore_jobs.back()));
}

Reply GetJob(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = Locate(s, c, &p, &err);
  if (!cl) return err;
  Entity* e = FindById(cl->restore_jobs, c[2]);
  return e ? JsonReply(200, View(req, *p, *cl, "restoreJobs", *e)) : JobNotFound(c[2]);
}

// Cancels a download job; the job stays listed with "cancelled": true.
Reply DeleteJob(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Project* p = nullptr;
  Cluster* cl = Locate(s, c, &p, &err);
  if (!cl) return err;
  Entity* e = FindById(cl->restore_jobs, c[2]);
  if (!e) return JobNotFound(c[2]);
  if (Str(e->doc, "deliveryType") == "automated") {
    return ErrorReply(400, "CANNOT_CANCEL_AUTOMATED_RESTORE",
                      "Automated restore cannot be cancelled.");
  }
  e->steps.clear();
  e->doc["cancelled"] = true;
  return EmptyReply(204);
}

}  // namespace

void AddBackupRoutes(Router& r) {
  r.Add("GET", "groups/*/clusters/*/backup/snapshots", ListSnapshots);
  r.Add("POST", "groups/*/clusters/*/backup/snapshots", CreateSnapshot);
  r.Add("GET", "groups/*/clusters/*/backup/snapshots/*", GetSnapshot);
  r.Add("DELETE", "groups/*/clusters/*/backup/snapshots/*", DeleteSnapshot);
  r.Add("GET", "groups/*/clusters/*/backup/restoreJobs", ListJobs);
  r.Add("POST", "groups/*/clusters/*/backup/restoreJobs", CreateJob);
  r.Add("GET", "groups/*/clusters/*/backup/restoreJobs/*", GetJob);
  r.Add("DELETE", "groups/*/clusters/*/backup/restoreJobs/*", DeleteJob);
}

}  // namespace ko::emulator
