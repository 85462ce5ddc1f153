/*
 * Serves the calls that steer and inspect the emulator while it runs. HandleControl parses the
 * body once and then selects a branch by path and method; a branch that touches the store holds
 * store.mu while it does so. Changes to delays and digest settings are made on a copy and taken
 * over only when every member is valid. ForceState writes straight into stored objects and takes
 * no lock itself, so its caller must hold store.mu.
 */
#include "emulator/control.h"

#include "emulator/duration.h"

namespace ko::emulator {
namespace {

ControlResult Fail(int status, const std::string& message) {
  return {status, {{"error", message}}};
}

// Ties a JSON key to a member of Delays, so that DelaysToJson and DelaysFromJson share one table;
// a new delay needs just one more row there.
struct DelayField {
  const char* key;
  Millis Delays::*member;
};

const DelayField kDelayFields[] = {
    {"clusterCreate", &Delays::cluster_create},
    {"clusterUpdate", &Delays::cluster_update},
    {"clusterDelete", &Delays::cluster_delete},
    {"peer", &Delays::peer},
    {"snapshot", &Delays::snapshot},
    {"restore", &Delays::restore},
};

// Returns the first match as a pointer into the list, valid until the list changes, or null.
template <typename T>
T* FindBy(std::vector<T>& list, const char* key, const std::string& value) {
  for (auto& item : list) {
    if (Str(item.doc, key) == value) return &item;
  }
  return nullptr;
}

// Applies "set" to the entity, or removes it from its list when "remove" is true.
template <typename T>
bool ForceIn(std::vector<T>& list, T* item, Entity& e, const json& spec) {
  // Removal comes first and ignores "set". Afterwards neither item nor e may be used, as both
  // refer to the erased element.
  if (spec.value("remove", false)) {
    EraseAt(list, item);
    return true;
  }
  // A copy, because "provisioned" is taken out of it before the rest goes to Force.
  json set = spec.contains("set") ? spec["set"] : json::object();
  if (!set.is_object()) return false;
  // This key sets a field of the entity, not a member of its document. A boolean fixes the value;
  // any other kind, such as null, lifts the earlier forcing.
  if (set.contains("provisioned")) {
    if (set["provisioned"].is_boolean()) {
      e.forced_provisioned = set["provisioned"].get<bool>();
    } else {
      e.forced_provisioned.reset();
    }
    set.erase("provisioned");
  }
  e.Force(set);
  return true;
}

}  // namespace

json DelaysToJson(const Delays& d) {
  json j = json::object();
  for (const auto& f : kDelayFields) j[f.key] = (d.*f.member).count();
  return j;
}

bool DelaysFromJson(const json& j, Delays* d, std::string* error) {
  if (!j.is_object()) {
    *error = "delays must be a JSON object";
    return false;
  }
  // Starts from the current delays, so keys not named keep their values. An error returns before
  // *d is written: {"peer": 5000, "x": 1} fails on "x" and leaves the peer delay as it was.
  Delays out = *d;
  for (auto& [k, v] : j.items()) {
    const DelayField* field = nullptr;
    for (const auto& f : kDelayFields) {
      if (k == f.key) field = &f;
    }
    if (!field) {
      *error = "unknown delay " + k;
      return false;
    }
    std::optional<Millis> ms;
    // Accepts whole numbers from 0 up as milliseconds. For -5 or 1.5 no branch applies, ms stays
    // empty and the call fails below.
    if (v.is_number_unsigned() || (v.is_number_integer() && v.get<long long>() >= 0)) {
      ms = Millis(v.get<long long>());
    } else if (v.is_string()) {
      // Text is left to ParseDuration, whose empty result is reported in the same way as a bad
      // number.
      ms = ParseDuration(v.get<std::string>());
    }
    if (!ms) {
      *error = "bad duration for " + k;
      return false;
    }
    out.*(field->member) = *ms;
  }
  *d = out;
  return true;
}

namespace {

// Nonce bounds as JSON ({"maxUses": 100, "lifetimeMs": 300000, "reuse": true}) and back;
// false with a message when invalid.
json NoncePolicyToJson(const NoncePolicy& p) {
  return {{"maxUses", p.max_uses}, {"lifetimeMs", p.lifetime.count()}, {"reuse", p.reuse}};
}

bool NoncePolicyFromJson(const json& j, NoncePolicy* p, std::string* error) {
  if (!j.is_object()) {
    *error = "the digest settings must be a JSON object";
    return false;
  }
  // A copy of the current policy, so a bad member later in the object undoes the ones before it.
  NoncePolicy out = *p;
  for (auto& [k, v] : j.items()) {
    // Each branch tests key and kind together, so an unknown key and a known key with a bad value
    // end in the same error. "maxUses": 0 is refused, while "lifetimeMs": 0 is accepted.
    if (k == "reuse" && v.is_boolean()) {
      out.reuse = v.get<bool>();
    } else if (k == "maxUses" && v.is_number_integer() && v.get<long long>() >= 1) {
      out.max_uses = v.get<long>();
    } else if (k == "lifetimeMs" && v.is_number_integer() && v.get<long long>() >= 0) {
      out.lifetime = Millis(v.get<long long>());
    } else if (k == "lifetimeMs" && v.is_string() && ParseDuration(v.get<std::string>())) {
      out.lifetime = *ParseDuration(v.get<std::string>());
    } else {
      *error = "bad digest setting " + k + " (maxUses >= 1, lifetimeMs >= 0, reuse true or false)";
      return false;
    }
  }
  *p = out;
  return true;
}

}  // namespace

bool ForceState(Store& s, const json& spec, std::string* error) {
  if (!spec.is_object()) {
    *error = "state must be a JSON object";
    return false;
  }
  std::string kind = Str(spec, "kind"), project = Str(spec, "projectId");
  // Runs before the lookups below, so the pointers they return are taken from the settled store
  // and the forced values are laid over it.
  s.SettleAll();
  Project* p = s.FindProject(project);
  if (!p) {
    *error = "no project " + project;
    return false;
  }
  json set = spec.contains("set") ? spec["set"] : json::object();
  if (!set.is_object()) {
    *error = "set must be a JSON object";
    return false;
  }
  // Returns false in every case, so callers can return it directly or after "||". The leading "no
  // " matters: HandleControl turns it into a 404.
  auto missing = [&](const std::string& what) {
    *error = "no " + kind + " " + what;
    return false;
  };
  if (kind == "project") {
    if (spec.value("remove", false)) {
      // Takes everything held inside the Project with it, and p is not used again.
      EraseAt(s.projects, p);
      return true;
    }
    // Overwrites or adds the named members and leaves the others alone.
    for (auto& [k, v] : set.items()) p->doc[k] = v;
    return true;
  }
  if (kind == "whitelist") {
    // Entries are named by their CIDR block or IP address ("entry"); only removal is offered.
    const std::string entry = Str(spec, "entry");
    for (auto& w : p->whitelist) {
      if (Str(w.doc, "cidrBlock") != entry && Str(w.doc, "ipAddress") != entry) continue;
      if (!spec.value("remove", false)) {
        *error = "whitelist entries can only be removed";
        return false;
      }
      // Erasing changes the list being looped over, so the function must return right after it.
      EraseAt(p->whitelist, &w);
      return true;
    }
    return missing("entry " + entry);
  }
  if (kind == "privateIpMode") {
    for (auto& [k, v] : set.items()) p->private_ip_mode[k] = v;
    return true;
  }
  if (kind == "encryptionAtRest") {
    for (auto& [k, v] : set.items()) p->encryption[k] = v;
    return true;
  }
  std::string id = Str(spec, "id");
  if (kind == "peer" || kind == "container" || kind == "databaseUser") {
    // All three lists hold Entity values, so one reference can stand for whichever the kind
    // selects.
    auto& list = kind == "peer" ? p->peers : kind == "container" ? p->containers : p->users;
    // Database users are named by "username", peers and containers by "id".
    std::string key = kind == "databaseUser" ? Str(spec, "username") : id;
    Entity* e = FindBy(list, kind == "databaseUser" ? "username" : "id", key);
    if (!e) return missing(key);
    if (!ForceIn(list, e, *e, spec)) return missing(key);
    return true;
  }
  std::string cluster_name = Str(spec, "clusterName");
  // The kinds from here on belong to a cluster, so the request must name an existing one.
  Cluster* c = s.FindCluster(*p, cluster_name);
  if (!c) {
    *error = "no cluster " + cluster_name;
    return false;
  }
  if (kind == "cluster") {
    // The list holds Cluster values while the forced state sits in the member e, which is why
    // ForceIn takes the element and its entity separately.
    return ForceIn(p->clusters, c, c->e, spec) || missing(cluster_name);
  }
  if (kind == "processArgs") {
    for (auto& [k, v] : set.items()) c->process_args[k] = v;
    return true;
  }
  if (kind == "snapshot" || kind == "restoreJob") {
    auto& list = kind == "snapshot" ? c->snapshots : c->restore_jobs;
    Entity* e = FindBy(list, "id", id);
    if (!e) return missing(id);
    return ForceIn(list, e, *e, spec) || missing(id);
  }
  *error = "unknown kind " + kind;
  return false;
}

ControlResult HandleControl(ControlContext& ctx, const std::string& method, const std::string& path,
                            const std::string& body) {
  // Stays null when the body is empty; calls that need an object then refuse it by its type.
  json in;
  if (!body.empty()) {
    in = json::parse(body, nullptr, false);
    // Parsing runs with exceptions turned off, so bad text shows up as a discarded value.
    if (in.is_discarded()) return Fail(400, "body is not JSON");
  }
  std::string error;
  if (path == "health" && method == "GET") return {200, {{"ok", true}}};
  if (path == "journal") {
    if (method == "GET") return {200, ctx.journal.Entries()};
    if (method == "DELETE") {
      ctx.journal.Clear();
      return {200, {{"ok", true}}};
    }
  }
  if (path == "faults") {
    if (method == "GET") return {200, {{"faults", ctx.faults.List()}}};
    if (method == "DELETE") {
      ctx.faults.Clear();
      return {200, {{"ok", true}}};
    }
    if (method == "POST") {
      // A single fault is wrapped in an array, so one loop serves both forms.
      json list = in.is_array() ? in : json::array({in});
      json ids = json::array();
      for (const auto& spec : list) {
        auto id = ctx.faults.Add(spec, &error);
        if (!id) return Fail(400, error);
        ids.push_back(*id);
      }
      return {201, {{"ids", ids}}};
    }
  }
  if (path == "reset" && method == "POST") {
    {
      // The inner block releases the store lock before faults and journal are cleared.
      std::lock_guard<std::mutex> lock(ctx.store.mu);
      ctx.store.Clear();
    }
    ctx.faults.Clear();
    ctx.journal.Clear();
    return {200, {{"ok", true}}};
  }
  if (path == "delays") {
    // Held for the whole branch, so the delays returned after a change are the ones just stored.
    std::lock_guard<std::mutex> lock(ctx.store.mu);
    if (method == "GET") return {200, DelaysToJson(ctx.store.delays)};
    if (method == "PUT" || method == "PATCH" || method == "POST") {
      if (!DelaysFromJson(in, &ctx.store.delays, &error)) return Fail(400, error);
      return {200, DelaysToJson(ctx.store.delays)};
    }
  }
  if (path == "paging") {
    std::lock_guard<std::mutex> lock(ctx.store.mu);
    if (method == "PUT" || method == "POST") {
      // A missing pageSize becomes null and so fails the integer test below.
      const json size = in.is_object() ? in.value("pageSize", json()) : json();
      // The type is tested first, because the range tests read the value as a number. Both 1 and
      // 500 are accepted.
      if (!size.is_number_integer() || size.get<long>() < 1 || size.get<long>() > 500)
        return Fail(400, "pageSize must be a whole number from 1 to 500");
      ctx.store.page_size = size.get<long>();
    }
    // After a change the same answer as for GET is given, showing the value now in force.
    if (method == "GET" || method == "PUT" || method == "POST")
      return {200, {{"pageSize", ctx.store.page_size}}};
  }
  if (path == "latency") {
    if (method == "PUT" || method == "POST") {
      const json ms = in.is_object() ? in.value("ms", json()) : json();
      if (!ms.is_number_integer() || ms.get<long long>() < 0 || ms.get<long long>() > 60000)
        return Fail(400, "ms must be a whole number from 0 to 60000");
      // Needs no store lock, since latency_ms is atomic.
      ctx.latency_ms = ms.get<long long>();
    }
    if (method == "GET" || method == "PUT" || method == "POST")
      return {200, {{"ms", ctx.latency_ms.load()}}};
  }
  if (path == "digest") {
    if (method == "PUT" || method == "PATCH" || method == "POST") {
      // Starts from the policy in force, so PUT, like PATCH, keeps settings the body does not
      // name.
      NoncePolicy p = ctx.auth.Policy();
      if (!NoncePolicyFromJson(in, &p, &error)) return Fail(400, error);
      ctx.auth.SetPolicy(p);
    }
    if (method == "GET" || method == "PUT" || method == "PATCH" || method == "POST")
      return {200, NoncePolicyToJson(ctx.auth.Policy())};
  }
  if (path == "state" && method == "POST") {
    std::lock_guard<std::mutex> lock(ctx.store.mu);
    if (!ForceState(ctx.store, in, &error)) {
      // rfind with position 0 matches only at the start: "no cluster c1" gives 404, "unknown kind
      // x" gives 400.
      return Fail(error.rfind("no ", 0) == 0 ? 404 : 400, error);
    }
    return {200, {{"ok", true}}};
  }
  if (path == "dump" && method == "GET") {
    std::lock_guard<std::mutex> lock(ctx.store.mu);
    ctx.store.SettleAll();
    json projects = json::array();
    for (const auto& p : ctx.store.projects) {
      json clusters = json::array();
      // Copies the document alone, so values kept in an entity's other fields, such as a forced
      // provisioned state, are not listed as such.
      for (const auto& c : p.clusters) clusters.push_back(c.e.doc);
      projects.push_back({{"project", p.doc}, {"clusters", clusters}});
    }
    return {200, {{"projects", projects}}};
  }
  // Also reached by a known path with a method its branch does not handle, so that case gives 404
  // too.
  return Fail(404, "no control call " + method + " " + path);
}

}  // namespace ko::emulator
