// The emulator's in-memory model of the service: projects and everything inside them.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emulator/options.h"

namespace ko::emulator {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// A change that an object undergoes by itself once its time has come.
struct Step {
  Clock::time_point at;
  json patch;           // members merged into the record
  bool remove = false;  // the object disappears
};

// One stored object: its record as the service shows it plus what it keeps to itself.
struct Entity {
  json doc = json::object();
  std::vector<Step> steps;                 // pending lifecycle changes, in time order
  json secret = json::object();            // members never shown (passwords, key secrets)
  std::optional<bool> forced_provisioned;  // containers: set through the control API

  // Queues a change after the delay (counted from now).
  void Schedule(Millis delay, json patch, bool remove = false);
  // Merges members now and cancels any pending change.
  void Force(const json& patch);
  // Applies due changes; false when the object has gone.
  bool Settle(Clock::time_point now);
};

struct Cluster {
  Entity e;
  json process_args;
  std::vector<Entity> snapshots;
  std::vector<Entity> restore_jobs;
};

struct Project {
  json doc;
  std::vector<Entity> whitelist;
  std::vector<Cluster> clusters;
  std::vector<Entity> users;
  std::vector<Entity> containers;
  std::vector<Entity> peers;
  json private_ip_mode = {{"enabled", false}};
  json encryption;  // full setting, secrets included
  json teams = json::array();
};

// A programmatic API key of an organisation.
struct ApiKey {
  json doc;  // id, desc, roles, publicKey
  std::string private_key;
  std::vector<json> whitelist;
};

// All state; every handler runs with mu held.
struct Store {
  std::mutex mu;
  std::vector<Project> projects;
  long page_size = 100;  // the page size of list answers whose query names none
  std::map<std::string, std::vector<ApiKey>> org_keys;
  Delays delays;
  std::string default_org_id;
  std::mt19937_64 rng{std::random_device{}()};
  unsigned long long counter = 0;

  Project* FindProject(const std::string& id);
  Cluster* FindCluster(Project& p, const std::string& name);
  ApiKey* FindKey(const std::string& org, const std::string& id);
  ApiKey* FindKeyAnyOrg(const std::string& id, std::string* org);
  // Applies due lifecycle changes everywhere.
  void SettleAll();
  // A fresh 24-digit hexadecimal identifier.
  std::string NewId();
  // Drops every object (delays stay).
  void Clear();
};

// Removes the element that item points to from the list.
template <typename T>
void EraseAt(std::vector<T>& list, const T* item) {
  list.erase(list.begin() + (item - list.data()));
}

// The member's text, or "" when absent or not text.
std::string Str(const json& j, const char* key);

// Current time as "2006-01-02T15:04:05Z"; offset in seconds from now.
std::string Timestamp(long long offset_seconds = 0);

// Service notation of a region ("us-east-1" -> "US_EAST_1").
std::string RegionKey(std::string region);

// Whether a container is in use by a peer or a cluster (or forced so).
bool ContainerProvisioned(const Project& p, const Entity& container);

}  // namespace ko::emulator
