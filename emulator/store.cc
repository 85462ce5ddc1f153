/*
 * Keeps records as JSON documents that change with time but without a timer: Schedule queues
 * patches, and SettleAll later applies those that are due and erases objects whose removal has
 * come. Due changes therefore show only after SettleAll has run. Lookups scan the vectors and
 * return pointers into them, which adding or erasing elements, SettleAll included, can invalidate.
 * Nothing here locks the store's mutex, so the caller must hold it.
 */
#include "emulator/store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace ko::emulator {

// Appends without sorting, so changes to one object must be queued in order of due time: Settle
// stops at the first step that is not yet due.
void Entity::Schedule(Millis delay, json patch, bool remove) {
  steps.push_back({Clock::now() + delay, std::move(patch), remove});
}

void Entity::Force(const json& patch) {
  steps.clear();
  for (auto& [k, v] : patch.items()) {
    // A null deletes the member here, whereas Settle stores a null from a scheduled patch as a
    // value.
    if (v.is_null()) {
      doc.erase(k);
    } else {
      doc[k] = v;
    }
  }
}

bool Entity::Settle(Clock::time_point now) {
  size_t done = 0;
  for (; done < steps.size() && steps[done].at <= now; ++done) {
    // The applied steps are not trimmed on this path, since SettleList erases the whole object.
    if (steps[done].remove) return false;
    for (auto& [k, v] : steps[done].patch.items()) doc[k] = v;
  }
  steps.erase(steps.begin(), steps.begin() + static_cast<long>(done));
  return true;
}

Project* Store::FindProject(const std::string& id) {
  for (auto& p : projects) {
    if (Str(p.doc, "id") == id) return &p;
  }
  return nullptr;
}

Cluster* Store::FindCluster(Project& p, const std::string& name) {
  for (auto& c : p.clusters) {
    if (Str(c.e.doc, "name") == name) return &c;
  }
  return nullptr;
}

ApiKey* Store::FindKey(const std::string& org, const std::string& id) {
  auto it = org_keys.find(org);
  if (it == org_keys.end()) return nullptr;
  for (auto& k : it->second) {
    if (Str(k.doc, "id") == id) return &k;
  }
  return nullptr;
}

ApiKey* Store::FindKeyAnyOrg(const std::string& id, std::string* org) {
  for (auto& [o, keys] : org_keys) {
    for (auto& k : keys) {
      if (Str(k.doc, "id") == id) {
        if (org) *org = o;
        return &k;
      }
    }
  }
  return nullptr;
}

namespace {
template <typename T, typename F>
void SettleList(std::vector<T>& list, Clock::time_point now, F entity_of) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](T& item) { return !entity_of(item).Settle(now); }),
             list.end());
}
}  // namespace

void Store::SettleAll() {
  auto now = Clock::now();
  auto self = [](Entity& e) -> Entity& { return e; };
  for (auto& p : projects) {
    // Clusters go first, so the lists inside a removed cluster are not visited.
    SettleList(p.clusters, now, [](Cluster& c) -> Entity& { return c.e; });
    for (auto& c : p.clusters) {
      SettleList(c.snapshots, now, self);
      SettleList(c.restore_jobs, now, self);
    }
    SettleList(p.peers, now, self);
    SettleList(p.containers, now, self);
  }
}

std::string Store::NewId() {
  char buf[32];
  // The upper 40 bits are random and the lower 24 count up. They print as 16 digits after 8 digits
  // of time, so a counter of 1 gives an id ending in 000001.
  unsigned long long mix = (rng() & 0xffffffffff000000ULL) | (++counter & 0xffffff);
  std::snprintf(buf, sizeof(buf), "%08llx%016llx",
                static_cast<unsigned long long>(std::time(nullptr)) & 0xffffffffULL, mix);
  return buf;
}

// The counter and the random generator carry on, so ids do not start over after a reset.
void Store::Clear() {
  projects.clear();
  org_keys.clear();
}

std::string Str(const json& j, const char* key) {
  if (!j.is_object()) return "";
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string Timestamp(long long offset_seconds) {
  std::time_t t = std::time(nullptr) + offset_seconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string RegionKey(std::string region) {
  for (auto& c : region) {
    // The cast matters because toupper is undefined for negative char values.
    c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return region;
}

namespace {

// Regions a cluster runs in, in service notation.
std::vector<std::string> ClusterRegions(const json& doc) {
  std::vector<std::string> out;
  if (doc.contains("providerSettings") && doc["providerSettings"].is_object()) {
    out.push_back(RegionKey(Str(doc["providerSettings"], "regionName")));
  }
  if (doc.contains("replicationSpecs") && doc["replicationSpecs"].is_array()) {
    for (const auto& spec : doc["replicationSpecs"]) {
      if (!spec.is_object() || !spec.contains("regionsConfig")) continue;
      if (!spec["regionsConfig"].is_object()) continue;
      for (auto& [region, cfg] : spec["regionsConfig"].items()) out.push_back(RegionKey(region));
    }
  }
  return out;
}

}  // namespace

bool ContainerProvisioned(const Project& p, const Entity& container) {
  // A forced value wins in both directions: a forced false hides even a peer that uses the
  // container.
  if (container.forced_provisioned) return *container.forced_provisioned;
  std::string id = Str(container.doc, "id");
  for (const auto& peer : p.peers) {
    if (Str(peer.doc, "containerId") == id) return true;
  }
  std::string provider = Str(container.doc, "providerName");
  std::string region = RegionKey(Str(container.doc, provider == "AZURE" ? "region" : "regionName"));
  for (const auto& c : p.clusters) {
    auto ps = c.e.doc.find("providerSettings");
    if (ps == c.e.doc.end() || Str(*ps, "providerName") != provider) continue;
    // For GCP a cluster in whatever region counts; for other providers the normalised regions must
    // match, so us-east-1 equals US_EAST_1.
    if (provider == "GCP") return true;
    auto regions = ClusterRegions(c.e.doc);
    if (std::find(regions.begin(), regions.end(), region) != regions.end()) return true;
  }
  return false;
}

}  // namespace ko::emulator
